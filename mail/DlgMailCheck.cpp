/*
 * Carries the mailbox poll's options between the settings object and the dialog's controls, with
 * the public members as the stage in between. OnInitDialog loads the settings into the members and
 * shows them; the click handlers and OnOK first read the controls back through UpdateData, and
 * only OnOK stores anything. Without a settings object the dialog shows the members as they stand,
 * and OK closes it without storing.
 */
#include "mail/DlgMailCheck.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/registry/ServerAddress.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

namespace
{
// Replaces an empty user name both when the dialog opens and when it is stored.
constexpr const char* kDefaultUser = "Benutzer";
}

void CDlgMailCheck::OnInitDialog(CMailDialogView& view)
{
    bool openMailboxEnabled = false;
    if (m_pSettings)
    {
        // "3" stands for "2" wherever the mode is read
        const int mode = platform::ParseInt(m_pSettings->GetPOP3());
        // A stored "3" ticks both boxes just as "2" does, and OnOK then writes it back as "2".
        m_bCheckEachDialIn = mode == 1 || mode == 2 || mode == 3;
        m_bOpenMailbox = mode == 2 || mode == 3;
        openMailboxEnabled = m_bCheckEachDialIn;
        m_bSavePassword = platform::ParseInt(m_pSettings->GetPOPSpeichern()) != 0;
        m_strUser = m_pSettings->GetPOP3Postfach();
        if (m_strUser.empty())
            m_strUser = kDefaultUser;
        m_strPassword = m_pSettings->GetDefaultBit();
        m_bSslLogin = m_pSettings->GetSSLLogin() != 0;
    }
    UpdateData(view, false);
    view.EnableItem(kOpenMailbox, openMailboxEnabled);
}

void CDlgMailCheck::OnCheckEachDialIn(CMailDialogView& view)
{
    UpdateData(view, true);
    // Disabling leaves the tick of the mailbox box alone, so it is still there when the poll is
    // switched on again.
    view.EnableItem(kOpenMailbox, m_bCheckEachDialIn);
}

void CDlgMailCheck::OnOpenMailbox(CMailDialogView& view)
{
    UpdateData(view, true);
}

void CDlgMailCheck::OnOK(CMailDialogView& view)
{
    UpdateData(view, true);
    if (m_strUser.empty())
        m_strUser = kDefaultUser;
    if (m_pSettings)
    {
        m_pSettings->SetPOP3Postfach(m_strUser);
        // The poll box decides first: without it the mode is "0" even if the disabled mailbox box
        // is ticked.
        m_pSettings->SetPOP3(!m_bCheckEachDialIn ? "0" : m_bOpenMailbox ? "2" : "1");
        // Without "save password" an empty text overwrites a password stored earlier.
        m_pSettings->SetDefaultBit(m_bSavePassword ? m_strPassword : std::string());
        m_pSettings->SetPOPSpeichern(m_bSavePassword ? "1" : "0");
        m_pSettings->SetSSLLogin(m_bSslLogin ? 1 : 0);
    }
    view.EndDialog(platform::PromptAnswer::Ok);
}

void CDlgMailCheck::OnCancel(CMailDialogView& view)
{
    // The settings stay as they were, though members read by a click handler keep their new
    // values.
    view.EndDialog(platform::PromptAnswer::Cancel);
}

void CDlgMailCheck::OnHelp(CMailDialogView& view)
{
    if (m_pSettings)
        platform::OpenHelpTopic(
            platform::JoinPath(platform::NativePath(m_pSettings->GetPATH()), "help"), kHelpTopic);
    else
        view.ShowHelpText(HelpText());
}

std::string CDlgMailCheck::HelpText()
{
    std::string text = "\\bPostfach-Abfrage bei Mailvork:\\b\n\n";
    for (const unsigned id : {5136u, 5137u, 5602u, 5620u, 5140u})
        text += platform::ProgramString(id);
    return text + CSettings::GetServer(platform::servers::kHelpPages).Url();
}

void CDlgMailCheck::UpdateData(CMailDialogView& view, bool fromView)
{
    if (fromView)
    {
        m_bCheckEachDialIn = view.IsChecked(kCheckEachDialIn);
        m_bOpenMailbox = view.IsChecked(kOpenMailbox);
        m_bSavePassword = view.IsChecked(kSavePassword);
        m_bSslLogin = view.IsChecked(kSslLogin);
        m_strUser = view.GetItemText(kUserEdit);
        m_strPassword = view.GetItemText(kPasswordEdit);
        return;
    }
    view.SetCheck(kCheckEachDialIn, m_bCheckEachDialIn);
    view.SetCheck(kOpenMailbox, m_bOpenMailbox);
    view.SetCheck(kSavePassword, m_bSavePassword);
    view.SetCheck(kSslLogin, m_bSslLogin);
    view.SetItemText(kUserEdit, m_strUser);
    view.SetItemText(kPasswordEdit, m_strPassword);
}
