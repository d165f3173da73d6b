/*
 * Translates the stored mailbox mode into two check boxes and back. OnInitPage reads the settings
 * into the members and the view, and OnKillActive takes the view's state back into the members.
 * Store writes from the members alone, so it sees an edit only once the page has been left.
 */
#include "ui/core/WzdPageOption3.h"

#include "platform/base/Numbers.h"
#include "settings/Settings.h"

void CWzdPageOption3::OnInitPage()
{
    bool openMailboxEnabled = false;
    if (m_pSettings)
    {
        // "3" stands for "2" wherever the mode is read
        const int mode = platform::ParseInt(m_pSettings->GetPOP3());
        m_bCheckEachDialIn = mode != 0;
        openMailboxEnabled = mode == 1 || mode == 2 || mode == 3;
        m_bOpenMailbox = mode == 2 || mode == 3;
        m_bSavePassword = platform::ParseInt(m_pSettings->GetPOPSpeichern()) != 0;
        m_strUser = m_pSettings->GetPOP3Postfach();
        // The password lies in the item named DefaultBit, the same one Store writes.
        m_strPassword = m_pSettings->GetDefaultBit();
    }
    if (m_strUser.empty())
        m_strUser = kDefaultUser;
    if (!m_pView)
        return;
    m_pView->SetCheck(kCheckEachDialIn, m_bCheckEachDialIn);
    m_pView->SetCheck(kOpenMailbox, m_bOpenMailbox);
    m_pView->EnableItem(kOpenMailbox, openMailboxEnabled);
    m_pView->SetCheck(kSavePassword, m_bSavePassword);
    m_pView->SetItemText(kUser, m_strUser);
    m_pView->SetItemText(kPassword, m_strPassword);
    m_pView->ShowItem(kPasswordAgain, m_bUpdateMode);
}

void CWzdPageOption3::OnSetActive()
{
    ShowFinish(false, !m_bUpdateMode);
}

bool CWzdPageOption3::OnKillActive()
{
    if (!m_pView)
        return true;
    m_bCheckEachDialIn = m_pView->IsChecked(kCheckEachDialIn);
    m_bOpenMailbox = m_pView->IsChecked(kOpenMailbox);
    m_bSavePassword = m_pView->IsChecked(kSavePassword);
    m_strUser = m_pView->GetItemText(kUser);
    m_strPassword = m_pView->GetItemText(kPassword);
    return true;
}

bool CWzdPageOption3::OnControl(const platform::ControlEvent& event)
{
    if (event.id != kCheckEachDialIn || event.action != platform::ControlAction::Click)
        return false;
    OnCheckEachDialIn();
    return true;
}

void CWzdPageOption3::OnCheckEachDialIn()
{
    if (!m_pView)
        return;
    // The second box depends on the first, so switching the check off also clears it; otherwise it
    // would stay ticked while disabled.
    const bool on = m_pView->IsChecked(kCheckEachDialIn);
    m_pView->EnableItem(kOpenMailbox, on);
    if (!on)
        m_pView->SetCheck(kOpenMailbox, false);
}

void CWzdPageOption3::Store(CSettings& settings) const
{
    settings.SetPOP3Postfach(m_strUser.empty() ? kDefaultUser : m_strUser);
    // The check alone gives "1", both boxes give "2", and without the check it is "0" whatever the
    // second box says. A stored "3" therefore comes back as "2".
    settings.SetPOP3(!m_bCheckEachDialIn ? "0" : m_bOpenMailbox ? "2" : "1");
    // When the password is not to be kept, an empty one replaces what was stored.
    settings.SetDefaultBit(m_bSavePassword ? m_strPassword : std::string());
    settings.SetPOPSpeichern(m_bSavePassword ? "1" : "0");
}
