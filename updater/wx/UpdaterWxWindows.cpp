/*
 * Runs each dialog's logic with a toolkit window made for that one call, and makes the agent's
 * tray icon. Each DoModal builds its window on the stack and gives it to RunModal, which returns
 * the result code of the closed window.
 */
#include "updater/wx/UpdaterWxWindows.h"

#include "updater/core/ExpertDlg.h"
#include "updater/core/ReportDlg.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterSettingsDlg.h"
#include "updater/wx/ExpertDlgView.h"
#include "updater/wx/ReportDlgView.h"
#include "updater/wx/SystemTray.h"
#include "updater/wx/UpdateDlgView.h"
#include "updater/wx/UpdaterSettingsDlgView.h"

namespace
{
// The logic prepares the window before it shows, and lets go of it after.
template <class Dialog, class Window> int RunModal(Dialog& dialog, Window& window)
{
    dialog.SetView(&window.View());
    dialog.OnInitDialog();
    // Initialising may change texts and show or hide controls, so the size is computed afterwards,
    // and centring needs the final size.
    window.Fit();
    window.Centre();
    const int code = window.ShowModal();
    // The window is destroyed when DoModal returns, so the logic must not keep its view.
    dialog.SetView(nullptr);
    return code;
}
} // namespace

int CUpdaterWxWindows::DoModal(CUpdateDlg& dialog)
{
    CUpdateDlgView window(dialog, m_prompter);
    return RunModal(dialog, window);
}

int CUpdaterWxWindows::DoModal(CExpertDlg& dialog)
{
    CExpertDlgView window(dialog);
    return RunModal(dialog, window);
}

int CUpdaterWxWindows::DoModal(CReportDlg& dialog)
{
    CReportDlgView window(dialog);
    return RunModal(dialog, window);
}

int CUpdaterWxWindows::DoModal(CUpdaterSettingsDlg& dialog)
{
    CUpdaterSettingsDlgView window(dialog);
    return RunModal(dialog, window);
}

std::unique_ptr<CAgentTray> CUpdaterWxWindows::NewTrayIcon()
{
    return std::make_unique<CSystemTray>();
}
