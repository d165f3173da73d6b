// The windows the main window opens for the connection and the online
// tasks: the download dialog, the speed-test results, the free minutes and
// the information dialog.
#include "connection/ActiveProvider.h"
#include "costs/DlgFreeMinutes.h"
#include "online/DlgDownload.h"
#include "platform/base/Log.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/MainDialogView.h"

using namespace main_ids;

int CDalvano2xDlg::RunDownloadDialog(CDlgDownload& dialog)
{
    return m_pView ? m_pView->RunDownloadDialog(dialog) : kIdCancel;
}

void CDalvano2xDlg::SetConnectionStatus(const std::string& text)
{
    if (m_pView)
        m_pView->SetItemText(kStatusLine, text);
}

void CDalvano2xDlg::ShowProviderCheckResult(std::unique_ptr<CDlgProviderCheckResult> window)
{
    CloseProviderCheckResult();
    if (!window || !m_pView)
        return;
    m_pProviderCheckResult = std::move(window);
    m_pView->ShowProviderCheckResult(*m_pProviderCheckResult);
}

void CDalvano2xDlg::ShowProviderCheckResults()
{
    ShowProviderCheckResult(std::make_unique<CDlgProviderCheckResult>(&m_onlineJobs, std::string(),
                                                                      std::string(), this));
}

void CDalvano2xDlg::CloseProviderCheckResult()
{
    if (!m_pProviderCheckResult)
        return;
    if (m_pView)
        m_pView->CloseProviderCheckResult();
    m_pProviderCheckResult.reset();
}

bool CDalvano2xDlg::RunFreeMinutes(CTarifProvider& provider)
{
    if (!m_pView)
        return false;
    CDlgFreeMinutes dialog;
    dialog.SetProviderId(provider.GetId());
    dialog.SetConnection(&m_tarifModel, true);
    return m_pView->RunFreeMinutes(dialog) == kIdOk;
}

void CDalvano2xDlg::ShowRichInfo(const std::string& text)
{
    // a server information without the tip has nothing to show
    if (m_pView && !text.empty())
        m_pView->ShowInformation(text);
}

// The login dialogs have no windows in this program yet: the controller
// takes each as cancelled, as it did before it had dialogs.
bool CDalvano2xDlg::RunUserData(CActiveProvider&, const std::string&, bool, bool, CEntryLogin&)
{
    platform::LogLine("Dialog der Zugangsdaten nicht vorhanden");
    return false;
}

bool CDalvano2xDlg::RunNewRasEntry(CActiveProvider&, CTarifProvider&, bool, CNewEntryData&)
{
    platform::LogLine("Dialog der neuen DF\xC3\x9C-Verbindung nicht vorhanden");
    return false;
}
