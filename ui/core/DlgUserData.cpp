/*
 * Runs the logic of a login dialog over a borrowed view. The setters supply the starting values,
 * OnInitDialog shows them, and OnOK reads the controls back into the same fields for the getters.
 * The activation day takes another path: it comes from the controller's assignment store and goes
 * straight back there. OnInitDialog also fetches the provider, so it has to run before OnOK can
 * store a day or OnDelete can remove an entry.
 */
#include "ui/core/DlgUserData.h"

#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/Prompter.h"
#include "tariffs/TarifProvider.h"

#include <cmath>

using platform::ControlAction;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextCaption = 5104;
constexpr unsigned kTextDeleteQuestion = 5121;
constexpr const char* kTextNoUserName = "Der Benutzername darf nicht leer sein !";
} // namespace

CDlgUserData::CDlgUserData(CActiveProvider* controller, bool allowDelete, bool showActivation)
    : m_bAllowDelete(allowDelete), m_pActiveProvider(controller), m_bShowActivation(showActivation)
{
}

void CDlgUserData::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    m_pProvider = m_pActiveProvider ? m_pActiveProvider->GetProvider() : nullptr;
    if (!m_pView)
        return;
    m_pView->SetCaption("Anmeldungsdaten '" + m_strProviderName + "'");
    m_pView->SetItemText(kUserName, m_strUserName);
    m_pView->SetItemText(kPassword, m_strPassword);
    if (m_bShowActivation)
    {
        double date = 0.0;
        // m_strAssignedEntry is set nowhere else, and while it is empty OnOK stores no day.
        if (m_pActiveProvider && m_pProvider)
            m_pActiveProvider->GetAssignmentStore().Lookup(m_pProvider->GetId(), m_strAssignedEntry,
                                                           date);
        // Kept so that OnOK can tell whether the user picked another day.
        m_dateAssigned = date;
        m_pView->SetDateTime(kActivation, date);
    }
    m_pView->ShowItem(kActivationLabel, m_bShowActivation);
    m_pView->ShowItem(kActivation, m_bShowActivation);
    m_pView->EnableItem(kDelete, m_bAllowDelete);
    m_pView->SetCheck(kSavePassword, m_bSavePassword);
}

bool CDlgUserData::OnControl(const platform::ControlEvent& event)
{
    if (event.action != ControlAction::Click)
        return false;
    switch (event.id)
    {
    case platform::kIdOk:
        // Refused input leaves the dialog open, yet the click still counts as handled.
        if (OnOK() && m_pView)
            m_pView->EndDialog(platform::kIdOk);
        return true;
    case kDelete:
        // Ends as cancelled, so a caller that stores the login after OK does not store one for the
        // deleted entry.
        if (OnDelete() && m_pView)
            m_pView->EndDialog(platform::kIdCancel);
        return true;
    default:
        return false;
    }
}

bool CDlgUserData::OnOK()
{
    if (!m_pView)
        return true;
    // Blanks around the input are dropped, from the password too; a name made only of blanks
    // becomes empty and is refused below.
    m_strUserName = platform::Trim(m_pView->GetItemText(kUserName));
    m_strPassword = platform::Trim(m_pView->GetItemText(kPassword));
    m_bSavePassword = m_pView->IsChecked(kSavePassword);
    if (m_strUserName.empty())
    {
        platform::AskUser(kTextNoUserName, platform::ProgramString(kTextCaption),
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning);
        m_pView->SetFocus(kUserName);
        return false;
    }
    if (m_bShowActivation && m_pActiveProvider && m_pProvider && !m_strAssignedEntry.empty())
    {
        // the field shows the day; the store keeps only the day
        const double date = m_pView->GetDateTime(kActivation);
        // Only whole days are compared: 45000.25 and 45000.75 both give 45000 and write nothing,
        // while 45001.0 is stored.
        if (std::floor(date) != std::floor(m_dateAssigned))
            m_pActiveProvider->GetAssignmentStore().SetDate(m_pProvider->GetId(), date);
    }
    return true;
}

bool CDlgUserData::OnDelete()
{
    if (platform::AskUser(platform::ProgramString(kTextDeleteQuestion),
                          platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo, platform::PromptIcon::Question,
                          nullptr) != platform::PromptAnswer::Yes)
        return false;
    if (m_pActiveProvider && m_pProvider)
        m_pActiveProvider->DeleteProviderEntry(m_pProvider);
    return true;
}
