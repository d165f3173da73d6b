/*
 * Runs a dialog of two edits whose texts live in the members before and after it is shown.
 * OnInitDialog must come first, because it supplies the view that the other steps work on. Only
 * OnOK writes the members, so after a cancel they still hold the start texts.
 */
#include "ui/core/TwoTextDlg.h"

CTwoTextDlg::CTwoTextDlg(std::string first, std::string second, int focusId)
    : m_strFirst(std::move(first)), m_strSecond(std::move(second)), m_nFocusId(focusId)
{
}

void CTwoTextDlg::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    if (!m_pView)
        return;
    m_pView->SetItemText(kFirstEdit, m_strFirst);
    m_pView->SetItemText(kSecondEdit, m_strSecond);
    m_pView->SetFocus(m_nFocusId);
}

bool CTwoTextDlg::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click)
        return false;
    if (event.id == platform::kIdOk)
        OnOK();
    else if (event.id == platform::kIdCancel)
        OnCancel();
    else
        return false;
    return true;
}

void CTwoTextDlg::OnOK()
{
    if (!m_pView)
        return;
    // Both texts are read while the dialog is still open.
    m_strFirst = m_pView->GetItemText(kFirstEdit);
    m_strSecond = m_pView->GetItemText(kSecondEdit);
    m_pView->EndDialog(platform::kIdOk);
}

void CTwoTextDlg::OnCancel()
{
    if (m_pView)
        m_pView->EndDialog(platform::kIdCancel);
}
