/*
 * Fills an attached view with the stored log lines, one row each, and on a click on Save asks for
 * a path and has the application write its log there.
 */
#include "updater/core/ReportDlg.h"

#include "platform/loop/Prompter.h"
#include "updater/core/UpdaterApp.h"

void CReportDlg::OnInitDialog()
{
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kIdList);
    for (const std::string& line : m_log)
        m_pView->AddRow(kIdList, {line});
}

void CReportDlg::OnSave()
{
    if (!m_askFile)
        return;
    const std::string path = m_askFile();
    // The application saves its own log, not the rows in m_log; a cancelled question ends
    // silently.
    if (path.empty() || m_app.SaveLogFile(path))
        return;
    platform::AskUser("Der Bericht konnte nicht in der Datei \"" + path + "\" gespeichert werden.",
                      "Update Report", platform::PromptButtons::Ok, platform::PromptIcon::Stop);
}

bool CReportDlg::OnControl(const platform::ControlEvent& event)
{
    if (event.id == kIdSave && event.action == platform::ControlAction::Click)
    {
        OnSave();
        return true;
    }
    return false;
}
