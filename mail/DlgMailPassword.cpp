/*
 * Shows the password prompt through the installed runner and exchanges the login between the
 * members and the controls. The caller fills the members, calls DoModal, and reads them back after
 * Ok; Cancel leaves them unchanged.
 */
#include "mail/DlgMailPassword.h"

namespace
{
CDlgMailPassword::Runner* g_runner = nullptr;
}

void CDlgMailPassword::SetRunner(Runner* runner)
{
    g_runner = runner;
}

platform::PromptAnswer CDlgMailPassword::DoModal()
{
    if (!g_runner)
        return platform::PromptAnswer::Cancel;
    const platform::PromptAnswer result = g_runner->Run(*this);
    // Any answer other than Ok becomes Cancel, so callers have two outcomes to handle.
    return result == platform::PromptAnswer::Ok ? result : platform::PromptAnswer::Cancel;
}

void CDlgMailPassword::OnInitDialog(CMailDialogView& view)
{
    view.SetItemText(kUserEdit, m_strUser);
    view.SetItemText(kPasswordEdit, m_strPassword);
    view.SetCheck(kSavePassword, m_bSavePassword);
}

void CDlgMailPassword::OnOK(CMailDialogView& view)
{
    m_strUser = view.GetItemText(kUserEdit);
    m_strPassword = view.GetItemText(kPasswordEdit);
    m_bSavePassword = view.IsChecked(kSavePassword);
    view.EndDialog(platform::PromptAnswer::Ok);
}

void CDlgMailPassword::OnCancel(CMailDialogView& view)
{
    view.EndDialog(platform::PromptAnswer::Cancel);
}
