#pragma once
#include "updater/core/UpdaterWindows.h"

namespace platform
{
class WxPrompter;
}

// The updater's windows on the toolkit: each dialog modal over the logic
// the run made, the agent's icon in the desktop's tray.
class CUpdaterWxWindows : public CUpdaterWindows
{
  public:
    // The message boxes of the dialogs come over their windows.
    explicit CUpdaterWxWindows(platform::WxPrompter* prompter) : m_prompter(prompter) {}

    int DoModal(CUpdateDlg& dialog) override;
    int DoModal(CExpertDlg& dialog) override;
    int DoModal(CReportDlg& dialog) override;
    int DoModal(CUpdaterSettingsDlg& dialog) override;
    std::unique_ptr<CAgentTray> NewTrayIcon() override;

  private:
    platform::WxPrompter* m_prompter;
};
