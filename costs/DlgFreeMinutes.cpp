/*
 * Loads one provider's usage counters into a dialog, checks what the user typed and writes the
 * counters back as a fresh record. OnInitDialog copies the stored record into the members and from
 * there into the view. OnOK takes the opposite path: text to members through TakeInteger, then a
 * new record into the model's store. The view, the provider id and the model have to be set before
 * OnInitDialog, since it looks the record up by that id. A refused input goes through Refuse,
 * whose false travels up as the result of OnOK.
 */
#include "costs/DlgFreeMinutes.h"

#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifSettings.h"

#include <climits>
#include <cstdint>

namespace
{
constexpr unsigned kCaption = 5104;
constexpr unsigned kHelpText = 5550;

// An integer as the class library's data exchange reads one: blanks around
// it, an optional sign, digits, nothing else, within the int range.
bool ParseWholeNumber(const std::string& text, int& value)
{
    const std::string t = platform::Trim(text);
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        ++i;
    // Reached with nothing left for empty text and for a lone sign, neither of which is a number.
    if (i == t.size())
        return false;
    int64_t v = 0;
    for (; i < t.size(); ++i)
    {
        if (t[i] < '0' || t[i] > '9')
            return false;
        v = v * 10 + (t[i] - '0');
        // Checked after every digit, so v cannot overflow however long the text is. The bound is
        // one above INT_MAX because -2147483648 has to pass here; the same digits without the
        // minus fail in the check after the loop.
        if (v > static_cast<int64_t>(INT_MAX) + 1)
            return false;
    }
    v = negative ? -v : v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}
} // namespace

void CDlgFreeMinutes::SetConnection(CTarifModel* model, bool withController)
{
    m_pModel = model;
    m_bController = withController;
}

void CDlgFreeMinutes::OnInitDialog()
{
    CTarifProtocol* record = nullptr;
    const bool found = m_pModel && m_pModel->GetProtocolStore().Lookup(m_strProviderId, record);
    CTarifProvider* provider = m_pModel ? m_pModel->FindProvider(m_strProviderId) : nullptr;
    m_nResetDay = 1;
    if (found)
    {
        // The store keeps one total in minutes, the dialog shows two fields: 135 minutes become 2
        // hours and 15 minutes.
        m_nMinutes = record->GetOnlineMinutes() % 60;
        m_nHours = record->GetOnlineMinutes() / 60;
        // A record with reset day 0 is shown as day 1, since the field accepts 1 to 31 only.
        m_nResetDay = record->GetResetDay() == 0 ? 1 : record->GetResetDay();
        m_nCalls = record->GetCalls();
    }
    if (!m_pView)
        return;
    m_pView->SetFieldText(kMinutes, std::to_string(m_nMinutes));
    m_pView->SetFieldText(kResetDay, std::to_string(m_nResetDay));
    m_pView->SetFieldText(kCalls, std::to_string(m_nCalls));
    m_pView->SetFieldText(kHours, std::to_string(m_nHours));
    m_pView->SetSpinRange(kHoursSpin, kHours, 0, 750);
    m_pView->SetSpinRange(kMinutesSpin, kMinutes, 0, 59);
    m_pView->SetSpinRange(kResetDaySpin, kResetDay, 1, 31);
    m_pView->SetSpinRange(kCallsSpin, kCalls, 0, 999999);
    if (provider && !provider->CountsCalls())
    {
        m_pView->ShowControl(kCallsLabel, false);
        m_pView->ShowControl(kCalls, false);
        m_pView->ShowControl(kCallsSpin, false);
    }
}

bool CDlgFreeMinutes::Refuse(int id, const std::string& text)
{
    platform::AskUser(text, platform::ProgramString(kCaption), platform::PromptButtons::Ok,
                      platform::PromptIcon::Warning);
    if (m_pView)
        m_pView->FocusField(id);
    return false;
}

bool CDlgFreeMinutes::TakeInteger(int id, int& value, bool dayRange)
{
    // Without a view the member keeps its value and counts as valid, so OnOK then works with what
    // the members hold.
    if (!m_pView)
        return true;
    int v = 0;
    if (!ParseWholeNumber(m_pView->GetFieldText(id), v))
        return Refuse(id, "Geben Sie bitte eine ganze Zahl ein.");
    if (dayRange && (v < 1 || v > 31))
        return Refuse(id, "Geben Sie bitte eine ganze Zahl zwischen 1 und 31 ein.");
    // Written only after all checks, so a refused text leaves the member as it was.
    value = v;
    return true;
}

bool CDlgFreeMinutes::OnOK()
{
    // The fields are read in this order and the first bad one ends the chain, so the user gets one
    // message at a time. Fields read before it have already changed their members.
    if (!TakeInteger(kMinutes, m_nMinutes, false) || !TakeInteger(kResetDay, m_nResetDay, true) ||
        !TakeInteger(kCalls, m_nCalls, false) || !TakeInteger(kHours, m_nHours, false))
        return false;
    if (m_nMinutes < 0)
        return Refuse(kMinutes, "Verbrauchte Freiminuten d\xFCrfen nicht negativ sein.");
    if (m_nHours < 0)
        return Refuse(kHours, "Verbrauchte Freistunden d\xFCrfen nicht negativ sein.");
    if (m_nCalls < 0)
        return Refuse(kCalls, "Aufgebaute Verbindungen d\xFCrfen nicht negativ sein.");
    if (!m_pModel)
        return true;

    // Computed in 64 bits because hours near INT_MAX times 60 do not fit an int; the total is
    // capped at INT_MAX below. Minutes above 59 are simply added: 1 hour and 75 minutes give 135.
    const int64_t minutes = static_cast<int64_t>(m_nHours) * 60 + m_nMinutes;
    CTarifProtocol record;
    record.SetResetDay(m_nResetDay);
    record.SetCalls(m_nCalls);
    record.SetOnlineMinutes(minutes > INT_MAX ? INT_MAX : static_cast<int>(minutes));
    record.SetPeriodDate(0.0); // the next ranking sets the end of the period

    // Setting the counters anew is no new registration: the provider keeps
    // the date on which the user registered.
    CTarifProvider* provider = m_pModel->FindProvider(m_strProviderId);
    // Read before RemoveProvider and set again after it, so that the removal cannot change the
    // date.
    const double registered = provider ? provider->GetRegistrationDate() : 0.0;
    CTarifProtocolStore& store = m_pModel->GetProtocolStore();
    store.RemoveProvider(m_strProviderId);
    if (provider)
        provider->SetRegistrationDate(registered);
    store.Add(m_strProviderId, record);
    return true;
}

void CDlgFreeMinutes::OnHelp()
{
    if (m_bController)
    {
        const std::string folder =
            m_pModel && m_pModel->GetSettings() ? m_pModel->GetSettings()->GetPATH() : "";
        if (!folder.empty())
            platform::OpenHelpTopic(platform::JoinPath(folder, "help"), kHelpTopic);
        return;
    }
    if (m_pView)
        m_pView->ShowRichInfo(platform::ProgramString(kHelpText), true);
}
