#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CUpdaterSettingsDlg;

// "Einstellungen" of the agent: the box "AutoUpdater automatisch starten",
// OK and "Abbrechen".
class CUpdaterSettingsDlgView : public wxDialog
{
  public:
    explicit CUpdaterSettingsDlgView(CUpdaterSettingsDlg& dialog);

    platform::WxDialogView& View() { return m_view; }

  private:
    platform::WxDialogView m_view;
};
