/*
 * Collects name, login and activation day for a new phonebook entry and checks them; creating the
 * entry is left to the caller. The setters supply presets and borrowed helpers before OnInitDialog
 * puts them into the controls. OnOK copies the controls back into the members, and after it
 * returns true the getters hand out the result. A fixed provider locks the login, the password box
 * and the activation day.
 */
#include "ui/core/DlgNewRasEntry.h"

#include "connection/ActiveProvider.h"
#include "connection/ControllerDialogs.h"
#include "platform/base/Clock.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/Prompter.h"
#include "rasdial/UT_RAS.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/TarifProvider.h"

#include <cmath>

using platform::ControlAction;

namespace
{
constexpr unsigned kTextCaption = 5104;
constexpr unsigned kHelpText = 5551;
constexpr const char* kTextNoEntryName = "Der Verbindungsname darf nicht leer sein !";
constexpr const char* kTextNoUserName = "Der Benutzername darf nicht leer sein !";
constexpr const char* kTextNameTaken =
    "Eine DF\xDC-Verbindung unter diesem Namen existiert bereits.\n"
    "Bitte w\xE4hlen Sie einen anderen Verbindungsnamen !";
// The assignments file could not keep the name, so the program would lose
// the entry it had just made.
constexpr const char* kTextNameUnfit =
    "Der Verbindungsname darf h\xF6"
    "chstens 114 Zeichen lang sein und keines der Zeichen ; = | enthalten !";
} // namespace

void CDlgNewRasEntry::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    // Rounding down drops the time of day, so 45000.75 becomes 45000.0, the start of that day.
    m_dateActivation = std::floor(platform::Now());
    if (!m_pView)
        return;
    m_pView->SetItemText(kEntryName, m_strEntryName);
    m_pView->SetItemText(kUserName, m_strUserName);
    m_pView->SetItemText(kPassword, m_strPassword);
    m_pView->SetDateTime(kActivation, m_dateActivation);
    if (m_bFixedProvider)
    {
        m_pView->EnableItem(kUserName, false);
        m_pView->EnableItem(kPassword, false);
        // The box is locked in this branch, so its state is decided here: the password is kept.
        // Otherwise it starts unticked and the user chooses.
        m_bSavePassword = true;
        m_pView->EnableItem(kSavePassword, false);
        m_pView->EnableItem(kActivation, false);
    }
    else
    {
        m_bSavePassword = false;
        m_pView->SetFocus(kUserName);
    }
    m_pView->SetCheck(kSavePassword, m_bSavePassword);
}

bool CDlgNewRasEntry::OnControl(const platform::ControlEvent& event)
{
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case platform::kIdOk:
        if (OnOK() && m_pView)
            m_pView->EndDialog(platform::kIdOk);
        return true;
    case kHelp:
        OnHelp();
        return true;
    default:
        return false;
    }
}

bool CDlgNewRasEntry::Refuse(const char* text, int focus)
{
    platform::AskUser(text, platform::ProgramString(kTextCaption), platform::PromptButtons::Ok,
                      platform::PromptIcon::Warning);
    if (m_pView)
        m_pView->SetFocus(focus);
    // False goes straight back through OnOK, which keeps the dialog open.
    return false;
}

bool CDlgNewRasEntry::OnOK()
{
    // Without a view there is nothing to read or check, and the presets stand as the result.
    if (!m_pView)
        return true;
    // The members take the input before the checks, so after a refusal the getters return the
    // refused values, not the presets.
    m_strEntryName = platform::Trim(m_pView->GetItemText(kEntryName));
    m_strUserName = platform::Trim(m_pView->GetItemText(kUserName));
    m_strPassword = platform::Trim(m_pView->GetItemText(kPassword));
    m_bSavePassword = m_pView->IsChecked(kSavePassword);
    m_dateActivation = m_pView->GetDateTime(kActivation);
    if (m_strEntryName.empty())
        return Refuse(kTextNoEntryName, kEntryName);
    if (m_strUserName.empty())
        return Refuse(kTextNoUserName, kUserName);
    // No name is accepted without a dial-up object to validate it.
    if (!m_pRasConnection || m_pRasConnection->ValidateEntryName(m_strEntryName.c_str()) != 0)
        return Refuse(kTextNameTaken, kEntryName);
    if (m_strEntryName.size() > CAssignmentStore::kMaxEntryName ||
        m_strEntryName.find_first_of(";=|") != std::string::npos)
        return Refuse(kTextNameUnfit, kEntryName);
    // Comes last because it opens a further dialog, which the user should see only once the input
    // has passed the other checks.
    if (m_pProvider && m_pProvider->HasFreeMinutes())
    {
        // not confirmed: the dialog stays open without a word
        CControllerDialogs* dialogs = m_pActiveProvider ? m_pActiveProvider->GetDialogs() : nullptr;
        // A missing controller or missing dialogs count as not confirmed, so a provider with free
        // minutes cannot pass without them.
        if (!dialogs || !dialogs->RunFreeMinutes(*m_pProvider))
            return false;
    }
    return true;
}

void CDlgNewRasEntry::OnHelp()
{
    // Without a controller there are no settings, and the built-in text goes to the help window
    // instead.
    CDialogHelp::Show(m_pActiveProvider ? m_pActiveProvider->GetSettings() : nullptr, kHelpTopic,
                      {kHelpText}, m_pHelpWindow);
}
