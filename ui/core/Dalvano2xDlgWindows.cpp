// The windows the main window opens for the connection and the online
// tasks: the download dialog, the speed-test results, the free minutes, the
// login dialogs and the information dialog.
#include "connection/ActiveProvider.h"
#include "costs/DlgFreeMinutes.h"
#include "online/DlgDownload.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/core/DlgUserData.h"
#include "ui/core/MainDialogView.h"

using namespace main_ids;

// Without a view the result is kIdCancel, so a caller sees the same outcome as when the user
// cancels and needs no separate check.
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
    // The old window goes first, so two result windows are not open together. Because this runs
    // before the null test, passing an empty pointer simply closes the current window.
    CloseProviderCheckResult();
    if (!window || !m_pView)
        return;
    // The member takes ownership before the view gets its reference, so the dialog object outlives
    // this call and stays valid until CloseProviderCheckResult().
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
    // The view closes its window while the object still exists, since it was handed a reference to
    // it. Resetting first would leave the view with a dangling reference.
    if (m_pView)
        m_pView->CloseProviderCheckResult();
    m_pProviderCheckResult.reset();
}

bool CDalvano2xDlg::RunFreeMinutes(CTarifProvider& provider)
{
    if (!m_pView)
        return false;
    // The dialog is a local object, so the view must have finished with it when its run method
    // returns. The same holds for the login dialogs below.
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

bool CDalvano2xDlg::RunUserData(CActiveProvider& controller, const std::string& providerName,
                                bool allowDelete, bool showActivation, CEntryLogin& login)
{
    if (!m_pView)
        return false;
    CDlgUserData dialog(&controller, allowDelete, showActivation);
    dialog.SetProviderName(providerName);
    dialog.SetUserName(login.userName);
    dialog.SetPassword(login.password);
    dialog.SetSavePassword(login.savePassword);
    // Any other ending returns before login is touched, so a cancelled dialog leaves the caller's
    // name, password and save flag as they were.
    if (m_pView->RunUserData(dialog) != kIdOk)
        return false;
    login = {dialog.GetUserName(), dialog.GetPassword(), dialog.GetSavePassword()};
    return true;
}

bool CDalvano2xDlg::RunNewRasEntry(CActiveProvider& controller, CTarifProvider& provider,
                                   bool fixedProvider, CNewEntryData& data)
{
    if (!m_pView)
        return false;
    CDlgNewRasEntry dialog;
    dialog.SetProvider(&provider);
    dialog.SetActiveProvider(&controller);
    dialog.SetRasConnection(&controller.GetSession());
    dialog.SetFixedProvider(fixedProvider);
    dialog.SetEntryName(data.entryName);
    dialog.SetUserName(data.login.userName);
    dialog.SetPassword(data.login.password);
    if (m_pView->RunNewRasEntry(dialog) != kIdOk)
        return false;
    // Results are copied back only after OK. The activation date travels outward only; the dialog
    // is not prefilled with it.
    data.entryName = dialog.GetEntryName();
    data.login = {dialog.GetUserName(), dialog.GetPassword(), dialog.GetSavePassword()};
    data.activationDate = dialog.GetActivationDate();
    return true;
}
