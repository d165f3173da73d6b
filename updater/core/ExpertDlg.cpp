/*
 * Shows the module list as rows with check marks and passes the user's clicks on to the updater.
 * Fill builds the rows and stores each module's index as row data; the other methods find a module
 * again through that index, so the rows must be refilled when the list changes. The view and the
 * module list are set from outside before use, and methods that need one return without effect
 * while it is null. Events come in through OnControl, which hands clicks to the handler methods.
 */
#include "updater/core/ExpertDlg.h"

#include "platform/base/Text.h"
#include "platform/loop/MainWindowMessages.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterWindows.h"

void CExpertDlg::OnInitDialog()
{
    if (!m_pView)
        return;
    platform::DialogView& view = *m_pView;
    view.SetItemText(kIdProduct, std::string(kProductLabel) + "Korvex Dalvano AutoUpdate " +
                                     m_app.m_strListVersion);
    using platform::ColumnAlign;
    view.InsertColumn(kIdList, 0, "Komponente", 185, ColumnAlign::Left);
    view.InsertColumn(kIdList, 1, "Lokal", 70, ColumnAlign::Right);
    view.InsertColumn(kIdList, 2, "Remote", 70, ColumnAlign::Right);
    view.InsertColumn(kIdList, 3, "Start", 50, ColumnAlign::Right);
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow: "\xDFe" would be read as one character.
    view.InsertColumn(kIdList, 4,
                      "Gr\xF6\xDF"
                      "e",
                      60, ColumnAlign::Right);
    Fill();
}

std::string CExpertDlg::InfoTip(const CUpdateModule& module)
{
    if (module.m_bObsolete)
        return "This file is obsolete.";
    std::string tip = module.GetTargetPath();
    if (module.m_bExist)
        tip += "\nComponent update only if already existing.";
    if (module.m_bQueue)
        tip += "\nComponent uses queued copy.";
    if (!module.m_strInstall.empty())
        tip += "\nInstall: " + module.m_strInstall;
    if (!module.m_strUninstall.empty())
        tip += "\nUninstall: " + module.m_strUninstall;
    return tip;
}

void CExpertDlg::Fill()
{
    if (!m_pView || !m_pModuleList)
        return;
    platform::DialogView& view = *m_pView;
    view.DeleteAllRows(kIdList);
    for (size_t i = 0; i < m_pModuleList->GetSize(); ++i)
    {
        const CUpdateModule& module = (*m_pModuleList)[i];
        // A plain run wins over a conditional one when both are set.
        const char* start = module.m_bRun ? "run" : (module.m_bRunCond ? "cond" : "");
        const int row = view.AddRow(kIdList, {module.m_strId, module.m_strLocalVersion,
                                              module.m_strRemoteVersion, start,
                                              KiloByteText(module.m_nFileSize)});
        view.SetRowData(kIdList, row, static_cast<int64_t>(i));
        // Checked from the start when an update is needed, except for a module that is updated
        // only where it exists and has no local version.
        view.SetRowChecked(kIdList, row,
                           module.NeedsUpdate(m_app.m_nOsClass) &&
                               (!module.m_bExist || !module.m_strLocalVersion.empty()));
        std::optional<platform::Rgb> text;
        std::optional<platform::Rgb> background;
        // Both colours can apply to one row: the light red background marks a module in use, the
        // red text an obsolete one.
        if (module.m_nPid != 0 || module.m_bDllInUse)
            background = platform::Rgb{255, 200, 200};
        if (module.m_bObsolete)
            text = platform::Rgb{255, 0, 0};
        view.SetRowColours(kIdList, row, text, background);
        view.SetRowTip(kIdList, row, InfoTip(module));
    }
    UpdateSizeText();
}

void CExpertDlg::UpdateSizeText()
{
    if (!m_pView || !m_pModuleList)
        return;
    int64_t bytes = 0;
    for (int row = 0; row < m_pView->GetRowCount(kIdList); ++row)
    {
        const int64_t index = m_pView->GetRowData(kIdList, row);
        // An index outside the list is left out, by the same test as in OnStartUpdate, so the size
        // shown matches the modules passed on there.
        if (m_pView->IsRowChecked(kIdList, row) && index >= 0 &&
            static_cast<size_t>(index) < m_pModuleList->GetSize())
            bytes += (*m_pModuleList)[static_cast<size_t>(index)].m_nFileSize;
    }
    m_pView->SetItemText(kIdSize, KiloByteText(bytes));
}

CUpdateModule* CExpertDlg::SelectedModule()
{
    if (!m_pView || !m_pModuleList)
        return nullptr;
    const int row = m_pView->GetSelectedRow(kIdList);
    if (row < 0)
        return nullptr;
    const int64_t index = m_pView->GetRowData(kIdList, row);
    if (index < 0 || static_cast<size_t>(index) >= m_pModuleList->GetSize())
        return nullptr;
    // The pointer leads into the module list and holds only as long as that list is not changed.
    return &(*m_pModuleList)[static_cast<size_t>(index)];
}

void CExpertDlg::OnStartUpdate()
{
    if (!m_pView || !m_pModuleList || !m_app.m_pWindows)
        return;
    CModuleList work;
    for (int row = 0; row < m_pView->GetRowCount(kIdList); ++row)
    {
        const int64_t index = m_pView->GetRowData(kIdList, row);
        if (m_pView->IsRowChecked(kIdList, row) && index >= 0 &&
            static_cast<size_t>(index) < m_pModuleList->GetSize())
            work.Add((*m_pModuleList)[static_cast<size_t>(index)]);
    }
    if (work.IsEmpty())
        return;
    CUpdateDlg dialog(m_app, m_loop, true);
    dialog.SetInstallMode(true);
    dialog.SetModuleList(m_pModuleList);
    // The dialog gets the address of the local work list, so DoModal must have ended before this
    // method returns.
    dialog.SetWorkList(&work);
    // A named object, so that it lives until DoModal is through; a temporary would be gone at the
    // end of its own statement.
    const CUpdaterApp::OpenDialog open(m_app, dialog);
    m_app.m_pWindows->DoModal(dialog);
}

void CExpertDlg::OnKillExe()
{
    if (CUpdateModule* module = SelectedModule(); module && module->m_nPid != 0)
        CProcessControl(m_app).KillProcess(module->m_nPid);
}

void CExpertDlg::OnRefresh()
{
    if (!m_pModuleList)
        return;
    // Versions and use are determined first, as Fill only shows what the modules hold. Filling
    // again also resets check marks the user has changed.
    m_app.ScanLocalVersions();
    std::vector<std::string> programs;
    m_app.FindModulesInUse(*m_pModuleList, &programs);
    Fill();
}

void CExpertDlg::OnSendClose()
{
    CUpdateModule* module = SelectedModule();
    if (!module || module->m_nPid == 0)
        return;
    // The main program gets its own exit message, other programs the ordinary close message.
    const bool main = platform::EqualsNoCase(module->GetWindowsName(), "Dalvano.exe");
    CProcessControl(m_app).SendCloseToProcess(module->m_nPid,
                                              main ? MYWM_EXIT : platform::kMsgClose);
}

bool CExpertDlg::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (event.id == kIdList)
    {
        // a check mark or a selection changed
        if (event.action == ControlAction::RowCheck ||
            event.action == ControlAction::SelectionChange)
            UpdateSizeText();
        // List events are only watched here, so they are reported as not handled.
        return false;
    }
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kIdStart:
        OnStartUpdate();
        return true;
    case kIdKill:
        OnKillExe();
        return true;
    case kIdRefresh:
        OnRefresh();
        return true;
    case kIdSendClose:
        OnSendClose();
        return true;
    case kIdClose:
        if (m_pView)
            m_pView->EndDialog(kIdClose);
        return true;
    default:
        return false;
    }
}
