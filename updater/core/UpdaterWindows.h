#pragma once
#include <memory>

class CAgentDlg;
class CAgentTray;
class CExpertDlg;
class CReportDlg;
class CUpdateDlg;
class CUpdaterSettingsDlg;

// The updater's windows, which the windows layer supplies over the dialogs'
// logic: each DoModal builds the dialog's window around the logic, runs it
// modally and answers the code it ended with (1 OK, 2 cancelled).
class CUpdaterWindows
{
  public:
    virtual ~CUpdaterWindows();
    virtual int DoModal(CUpdateDlg& dialog) = 0;
    virtual int DoModal(CExpertDlg& dialog) = 0;
    virtual int DoModal(CReportDlg& dialog) = 0;
    virtual int DoModal(CUpdaterSettingsDlg& dialog) = 0;
    // A new icon for the agent in the desktop's notification area, not shown
    // until its Create.
    virtual std::unique_ptr<CAgentTray> NewTrayIcon() = 0;
};
