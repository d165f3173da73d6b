/*
 * Runs one dial from the user's request to its outcome. Connect() refuses when a line is already
 * up, chooses between the product's own phonebook entry and the provider's, and hands a finished
 * or cancelled dial to OnConnected(). Both routes set m_strEntryName before they meet in
 * RedialLoop(), which repeats DialOnce() while messages are pumped. CancelDial() can therefore
 * arrive in the middle of the loop, and the two communicate through m_bCancel. Progress goes to
 * the main dialog as MYWM_DIAL_STATUS, and ShowDialStatus() turns it into text.
 */
#include "connection/ActiveProvider.h"

#include "connection/ControllerDialogs.h"
#include "connection/ControllerMessages.h"
#include "connection/DialerProtectionCheck.h"
#include "platform/base/Clock.h"
#include "platform/base/StringTable.h"
#include "platform/base/WindowsVersion.h"
#include "platform/loop/MainWindowMessages.h"
#include "settings/Settings.h"
#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <string>

namespace
{
constexpr unsigned kTextConnectFailed = 146;
constexpr unsigned kTextOtherConnection = 147;
constexpr unsigned kTextAssignmentUnreadable = 5114;
constexpr unsigned kTextRefusedNumber = 5626;
constexpr const char* kWarningCaption = "Warnung";
constexpr const char* kTextNoDialog =
    "Das Fenster, das dieser Schritt braucht, steht nicht zur Verf\xFCgung.";
// The pause between two attempts is cut into slices, so a cancel ends it.
constexpr uint32_t kPauseSliceMs = 100;

// A refused number is as final as a success, since another attempt would meet the same refusal.
bool EndsRedial(int result)
{
    return result == RASR_SUCCESS || result == RASR_NUMBER_REFUSED;
}
} // namespace

bool CActiveProvider::Connect()
{
    m_session.SetProvider(nullptr);
    // Leaves before m_bDialling is touched and without a message, so a caller sees only the false.
    if (!m_pProvider)
        return false;
    if (m_session.EnumConnections() != 0)
    {
        // Without the list of connections nothing can be dialled safely.
        char error[400] = "";
        m_session.GetRASErrorString(m_session.GetLastRASError(), error);
        ShowConnectFailed(error);
        m_bDialling = false;
        return false;
    }
    // One existing connection is enough to stop here. The result is true because no dial failed,
    // but nothing was dialled and OnConnected() does not run.
    if (m_session.GetConnectionCount() >= 1)
    {
        m_bDialling = false;
        ShowBox(kTextOtherConnection, platform::PromptIcon::Warning);
        return true;
    }
    // Also makes SequenceInterrupted() true, which ends a connected sequence that is still
    // waiting. The failure paths below clear the flag; on the way into OnConnected() it is still
    // set.
    m_bDialling = true;
    const int result =
        m_pProvider->IsRegistrationRequired() ? DialProviderEntry() : DialViaOwnEntry();
    // A cancelled dial takes the same way as a successful one, so OnConnected() has to cope with a
    // line that never came up.
    if (result == RASR_SUCCESS || result == DIAL_CANCELLED)
    {
        OnConnected();
        return true;
    }
    if (result == RASR_NUMBER_REFUSED)
        platform::AskUser(platform::ProgramString(kTextRefusedNumber), kWarningCaption,
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning, m_pMainDlg,
                          true);
    else
    {
        char error[400] = "";
        m_session.GetRASDialErrorString(error);
        ShowConnectFailed(error);
    }
    m_bDialling = false;
    return false;
}

void CActiveProvider::ShowConnectFailed(const char* errorText)
{
    if (m_pMessageHelper)
        m_pMessageHelper->ShowMessage(platform::ProgramString(kTextConnectFailed) + " " + errorText,
                                      platform::PromptButtons::Ok, platform::PromptIcon::Warning);
}

// Callers must test the result: the message informs the user, but the pointer returned is still
// null.
CControllerDialogs* CActiveProvider::Dialogs()
{
    if (!m_pDialogs && m_pMessageHelper)
        m_pMessageHelper->ShowMessage(kTextNoDialog, platform::PromptButtons::Ok,
                                      platform::PromptIcon::Warning);
    return m_pDialogs;
}

// The date the store returns is dropped here; only the entry name matters for dialling. On false
// the user has already been told, so callers just give up.
bool CActiveProvider::LookupAssignedEntry(const CTarifProvider& provider, std::string& entry)
{
    double date = 0.0;
    if (m_assignments.Lookup(provider.GetId(), entry, date))
        return true;
    ShowBox(kTextAssignmentUnreadable, platform::PromptIcon::Warning);
    return false;
}

// Takes the number from m_strOwnEntryNumber and not from the provider, so the second call after
// the dial writes the same number even if the active provider changed meanwhile. The local copies
// exist because EditEntry() takes writable character pointers.
int CActiveProvider::RewriteOwnEntry(bool noCustomDial)
{
    std::string entry = kProductEntryName;
    std::string number = m_strOwnEntryNumber;
    std::string type = m_pSettings ? m_pSettings->GetDefaultDFUDeviceTyp() : std::string();
    std::string device = m_pSettings ? m_pSettings->GetDefaultDFUDeviceName() : std::string();
    std::string folder = m_pSettings ? m_pSettings->GetPATH() : std::string();
    std::string user, password;
    return m_rasEntry.EditEntry(entry.data(), &m_session, number.data(), type.data(), device.data(),
                                folder.data(), user.data(), password.data(), true, false,
                                noCustomDial);
}

int CActiveProvider::DialViaOwnEntry()
{
    m_bOwnEntryCustomDialOff = false;
    CTarifProvider& provider = *m_pProvider;
    if (provider.IsRegistered())
    {
        // The user's own entry for this provider is dialled as it is.
        if (!LookupAssignedEntry(provider, m_strEntryName))
            return DIAL_CANCELLED;
        const std::string user = provider.GetUserName(), password = provider.GetPassword();
        return RedialLoop(user.c_str(), password.c_str(), true);
    }

    m_strEntryName = kProductEntryName;
    // Only before the first counted call: once GetCalls() is above 0 the dialog is no longer
    // shown. Declining it cancels the dial before the entry is rewritten.
    if (provider.HasFreeMinutes() && provider.GetCalls() == 0)
    {
        CControllerDialogs* dialogs = Dialogs();
        if (!dialogs || !dialogs->RunFreeMinutes(provider))
            return DIAL_CANCELLED;
    }
    std::string entry = kProductEntryName;
    m_rasEntry.SetDefaultConnection(entry.data());
    m_strOwnEntryNumber = provider.GetPhoneNumber();
    // Major version 5 covers Windows 2000 and XP; on other versions the dial-up library stays in
    // the entry and the second rewrite below is skipped.
    m_bOwnEntryCustomDialOff = platform::GetWindowsVersion().major == 5;
    int result = RewriteOwnEntry(m_bOwnEntryCustomDialOff);
    // Dialling after a failed rewrite would use whatever number the entry held before, so the
    // error is returned instead.
    if (result == 0)
    {
        const std::string user = provider.GetUserName(), password = provider.GetPassword();
        result = RedialLoop(user.c_str(), password.c_str(), true);
    }
    // The entry names the dial-up library again however the dial ended.
    if (m_bOwnEntryCustomDialOff)
        RewriteOwnEntry(false);
    return result;
}

// Checks for a cancel before each slice, so the wait ends at most about one slice late. For 250 ms
// the slices are 100, 100 and 50.
void CActiveProvider::PauseBetweenAttempts(uint32_t ms)
{
    for (uint32_t waited = 0; waited < ms && !m_bCancel; waited += kPauseSliceMs)
        Wait(std::min(kPauseSliceMs, ms - waited));
}

// Returns the last attempt's result, or DIAL_CANCELLED after a cancel. With three attempts allowed
// and all failing, it pauses after the first and second, and the fourth pass breaks out before
// dialling. A null user or password is passed on as null, which differs from an empty text.
int CActiveProvider::RedialLoop(const char* user, const char* password, bool usePrefix)
{
    std::string prefix =
        usePrefix && m_pSettings
            ? CDialerProtectionCheck::DialPrefixOf(m_pSettings->GetDefaultDialString())
            : std::string();
    const int maxAttempts = m_pSettings ? m_pSettings->GetMaxDialAttempts() : 1;
    const int waitSeconds = m_pSettings ? m_pSettings->GetWaitingTimeForDialAttempts() : 0;
    // Neither success nor refusal, so the loop is entered; it is also the result when the settings
    // allow no attempt at all.
    int result = -1;
    m_bCancel = false;
    m_session.SetDialStatusCallback(m_pMainDlg, MYWM_DIAL_STATUS);

    // whole, as the connection watch compares it with the entry's number
    CEntryNumber number;
    CDialerProtectionCheck::ReadEntryNumber(m_session, m_strEntryName, number);
    m_session.SetDialledNumber(number.Joined());

    std::string userText = user ? user : "", passwordText = password ? password : "";
    for (int attempt = 1; !EndsRedial(result); ++attempt)
    {
        // A cancel reaches this test on the next pass, because DIAL_CANCELLED is not among the
        // results that end the loop by themselves.
        if (attempt > maxAttempts || result == RASR_RAS_NOT_AVAILABLE || m_bCancel)
            break;
        if (m_pMessageHelper)
            m_pMessageHelper->SendToParent(MYWM_DIAL_STATUS, kDialStatusAttempt, attempt);
        result = DialOnce(prefix.data(), user ? userText.data() : nullptr,
                          password ? passwordText.data() : nullptr);
        // No pause before giving up: refused, RAS missing, or the last attempt.
        if (!m_bCancel && attempt < maxAttempts && result != RASR_SUCCESS &&
            result != RASR_NUMBER_REFUSED && result != RASR_RAS_NOT_AVAILABLE && waitSeconds > 0)
            PauseBetweenAttempts(static_cast<uint32_t>(waitSeconds) * 1000u);
        // The cancel outranks the attempt's own result, even a success that arrived at the same
        // moment.
        if (m_bCancel)
            result = DIAL_CANCELLED;
    }
    std::fill(passwordText.begin(), passwordText.end(), '\0');
    return result;
}

int CActiveProvider::DialOnce(char* prefix, char* user, char* password)
{
    return m_session.Dial(m_pMainDlg, m_strEntryName.c_str(), prefix, user, password, nullptr, 0);
}

void CActiveProvider::CancelDial()
{
    // Set before the session is called, so a redial loop waiting further up the stack starts no
    // new attempt.
    m_bCancel = true;
    m_session.CancelDial();
    // the line the meter runs on ends here (or where it went down before),
    // not when HangUp() closes the meter after its own pause
    const uint64_t endTick = m_session.IsMetering() ? LineEndTick(platform::TickMs()) : 0;
    // Recorded only if the hang-up worked while the meter still runs, and only once: a second
    // cancel must not move the end of the billed time. The tick was taken before hanging up, while
    // the line's state could still be asked.
    if (m_session.HangUp() == 0 && m_session.IsMetering() && m_nLineEndTickMs == 0)
        m_nLineEndTickMs = endTick;
}

void CActiveProvider::ShowDialStatus(uint64_t wParam, int64_t lParam, std::string& attemptLine,
                                     std::string& statusLine)
{
    // Only the low 16 bits select the text. A state without a case leaves both lines as they were.
    switch (wParam & 0xFFFF)
    {
    case 0:
        statusLine = "Initialisiere DF\xDC-Device .";
        break;
    case 1:
        statusLine = "DF\xDC-Device initialisiert ...";
        break;
    case 2:
        statusLine =
            m_bCancel ? std::string() : "W\xE4hle - " + m_session.GetDialledNumber() + " ........";
        break;
    case 3:
        statusLine = "Verbindung hergestellt ...";
        break;
    case 5:
    case 19:
        // The literal is split because a hex escape takes in every following hex digit: the b and
        // f after \xFC would otherwise become part of the character code.
        statusLine = "Passwort\xFC"
                     "berpr\xFC"
                     "fung .......";
        break;
    case 14:
        statusLine = "Passwort\xFC"
                     "berpr\xFC"
                     "fung erfolgreich .......";
        break;
    case kDialStatusAttempt:
        attemptLine = "Verbindungsaufbau Versuch-Nr.  " + std::to_string(lParam & 0xFFFF) +
                      " mit '" + (m_pProvider ? m_pProvider->GetName() : std::string()) + "'";
        break;
    case kDialStatusMailRequest:
        statusLine = "Sende POP3 Request ..... ";
        break;
    default:
        break;
    }
}
