/*
 * Manages the phonebook entries that belong to providers, with their logins, and dials them. An
 * entry is tied to its provider by the assignment store and by the provider's registered flag, and
 * creating or deleting an entry updates both and refreshes the ranking. Dialling looks up the
 * assigned entry, asks for a missing login or creates the entry first, then goes on to
 * RedialLoop(). The login methods work on the active provider's entry, so m_pProvider must be set
 * before they have any effect.
 */
#include "connection/ActiveProvider.h"

#include "connection/ControllerDialogs.h"
#include "connection/ControllerMessages.h"
#include "connection/DialerProtectionCheck.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextFreenetNote = 201;
constexpr unsigned kTextAssignmentUnreadable = 5114;
constexpr unsigned kTextAssignmentNotDeleted = 5116;
constexpr unsigned kTextOwnEntryQuestion = 5119;
constexpr unsigned kTextRegistrationQuestion = 5508;
constexpr size_t kLoginBuffer = 100;
constexpr int kMaxNameSuffix = 99;

// The unsigned char parameter matters: names can hold characters such as \xFC, which are negative
// as plain char where that type is signed, and std::tolower is undefined for those.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A login whose password is not marked as saved counts as incomplete, so the user is asked again
// even when both texts are filled.
bool Complete(const std::string& user, const std::string& password, bool saved)
{
    return !user.empty() && !password.empty() && saved;
}
} // namespace

// With the dial-entry option set, the provider's own entry is not looked at. Otherwise a
// registered provider is dialled with the password read or entered here, and a new one with null,
// which leaves the password to the entry.
int CActiveProvider::DialProviderEntry()
{
    if (m_bBtx)
        return DialBtxEntry();
    m_bOwnEntryCustomDialOff = false;
    CTarifProvider* provider = m_pProvider;
    std::string password;
    bool passwordGiven = false;
    if (provider->IsRegistered())
    {
        if (!LookupAssignedEntry(*provider, m_strEntryName))
            return DIAL_CANCELLED;
        std::string user;
        bool saved = false;
        GetEntryLoginData(user, password, saved);
        // EditProviderLogin() both stores the new login in the entry and hands the password back
        // for this dial.
        if (!Complete(user, password, saved))
        {
            if (EditProviderLogin(password, false, false) == DIAL_CANCELLED)
                return DIAL_CANCELLED;
        }
        passwordGiven = true;
    }
    else
    {
        // The session holds the provider while the dialogs run, so that a
        // tariff reload meanwhile re-points it.
        m_session.SetProvider(provider);
        const int result = CreateProviderEntry(provider, m_strEntryName);
        // Takes back the pointer the session may have re-pointed. The local provider pointer can
        // be stale from here on and must not be used again.
        SetProvider(m_session.GetProvider());
        m_session.SetProvider(nullptr);
        if (result != 0)
            return result;
        // The provider may have vanished in the reload, and there is then nothing left to dial.
        if (!m_pProvider)
            return DIAL_CANCELLED;
        // The new entry keeps the password just stored with it.
    }
    return RedialLoop(nullptr, passwordGiven ? password.c_str() : nullptr, true);
}

int CActiveProvider::DialBtxEntry()
{
    m_strEntryName = m_strBtxEntry;
    // The text null is the initial value of m_strBtxEntry and means that no entry was named.
    if (m_strEntryName == "null")
    {
        ShowBox(kTextAssignmentUnreadable, platform::PromptIcon::Warning);
        return DIAL_CANCELLED;
    }
    CEntryNumber number;
    CDialerProtectionCheck::ReadEntryNumber(m_session, m_strEntryName, number);
    // Tested before the login is read or asked for, so a refused number costs the user no dialog.
    // Missing settings count as a refusal too, and Connect() shows the warning for it.
    if (!m_pSettings || !CDialerProtectionCheck::AllowsDial(
                            *m_pSettings, m_pSettings->GetProviderTyp(), m_strEntryName, number))
        return RASR_NUMBER_REFUSED;

    char user[kLoginBuffer] = "", password[kLoginBuffer] = "";
    bool saved = false;
    std::string entry = m_strEntryName;
    if (const int rc = m_rasEntry.GetSimpleDialEntryProperties(entry.data(), &m_session, user,
                                                               password, saved))
        return rc;
    std::string dialPassword = password;
    std::memset(password, 0, sizeof password);
    if (!Complete(user, dialPassword, saved))
    {
        CEntryLogin login{user, dialPassword, saved};
        const std::string name = m_pProvider ? m_pProvider->GetName() : std::string();
        if (!m_pDialogs || !m_pDialogs->RunUserData(*this, name, false, false, login))
            return DIAL_CANCELLED;
        // The entered login is stored before dialling; if that fails, its error code ends the
        // dial.
        if (const int rc = m_rasEntry.UpdateDialEntryProperties(
                entry.data(), &m_session, login.userName.data(), login.password.data(),
                login.savePassword))
            return rc;
        dialPassword = login.password;
    }
    // No user name and no dial prefix: the entry is dialled with its own values, apart from the
    // password.
    return RedialLoop(nullptr, dialPassword.c_str(), false);
}

// Returns 0 when the entry exists and is assigned, DIAL_CANCELLED when the user declines or no
// dialog is available, and 1 when the phonebook refuses the entry. entryName is written only on
// success.
int CActiveProvider::CreateProviderEntry(CTarifProvider* provider, std::string& entryName)
{
    if (!provider)
        return DIAL_CANCELLED;
    const std::string caption = platform::ProgramString(kTextProgramTitle);
    // Matches the word anywhere in the name, in upper or lower case. The note is only shown; its
    // answer changes nothing.
    if (Lower(provider->GetName()).find("freenet") != std::string::npos)
        platform::AskUser(platform::ProgramString(kTextFreenetNote), caption,
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning, m_pMainDlg);
    std::string question;
    if (provider->IsRegistrationRequired())
    {
        question = platform::ProgramString(kTextRegistrationQuestion);
        // A provider without a monthly fee gets the plain question; a fee of 4.5 is added as 4.50
        // EUR.
        if (provider->GetBaseFee() > 0.0f)
            question += "\n(Monatliche Grundgeb\xFChr des Anbieters : " +
                        platform::FormatC("%.2f", static_cast<double>(provider->GetBaseFee())) +
                        " EUR)";
    }
    else
        question = platform::ProgramString(kTextOwnEntryQuestion);
    if (platform::AskUser(question, caption, platform::PromptButtons::YesNo,
                          platform::PromptIcon::Warning, m_pMainDlg) != platform::PromptAnswer::Yes)
        return DIAL_CANCELLED;

    // Filled with suggestions for the dialog. Everything after the dialog reads the entry name and
    // login from here, not from the provider.
    CNewEntryData data;
    data.entryName = MakeUniqueEntryName(provider->GetName());
    data.login.userName = provider->GetUserName();
    data.login.password = provider->GetPassword();
    if (!m_pDialogs ||
        !m_pDialogs->RunNewRasEntry(*this, *provider, !provider->IsRegistrationRequired(), data))
        return DIAL_CANCELLED;

    std::string number = provider->GetPhoneNumber();
    std::string type = m_pSettings ? m_pSettings->GetDefaultDFUDeviceTyp() : std::string();
    std::string device = m_pSettings ? m_pSettings->GetDefaultDFUDeviceName() : std::string();
    std::string folder = m_pSettings ? m_pSettings->GetPATH() : std::string();
    if (m_rasEntry.AddEntry(data.entryName.data(), &m_session, number.data(), type.data(),
                            device.data(), folder.data(), data.login.userName.data(),
                            data.login.password.data(), data.login.savePassword) != 0)
        return 1;
    // Comes after AddEntry() has succeeded, so a failure there leaves neither an assignment nor a
    // registered provider pointing at an entry that was not created.
    m_assignments.Add(provider->GetId(), data.entryName, data.activationDate);
    entryName = data.entryName;
    provider->SetRegistered(true);
    RefreshRanking(0);
    return 0;
}

// Tries the plain name, then name(1), name(2) and so on to name(99). If all are rejected the plain
// name comes back, so the result is not proof that the name is free.
std::string CActiveProvider::MakeUniqueEntryName(const std::string& name)
{
    if (m_session.ValidateEntryName(name.c_str()) == 0)
        return name;
    for (int n = 1; n <= kMaxNameSuffix; ++n)
    {
        const std::string candidate = name + platform::FormatC("(%d)", n);
        if (m_session.ValidateEntryName(candidate.c_str()) == 0)
            return candidate;
    }
    return name;
}

// Without a provider or an assignment both texts come back empty but saved is left as the caller
// set it, so callers should start it at false.
void CActiveProvider::GetEntryLoginData(std::string& user, std::string& password, bool& saved)
{
    std::string entry;
    if (!m_pProvider || !LookupAssignedEntry(*m_pProvider, entry))
    {
        user.clear();
        password.clear();
        return;
    }
    char userBuffer[kLoginBuffer] = "", passwordBuffer[kLoginBuffer] = "";
    m_rasEntry.GetSimpleDialEntryProperties(entry.data(), &m_session, userBuffer, passwordBuffer,
                                            saved);
    user = userBuffer;
    password = passwordBuffer;
    std::memset(passwordBuffer, 0, sizeof passwordBuffer);
}

void CActiveProvider::SetEntryLoginData(const std::string& user, const std::string& password,
                                        bool save)
{
    std::string entry;
    if (!m_pProvider || !LookupAssignedEntry(*m_pProvider, entry))
        return;
    std::string userText = user, passwordText = password;
    m_rasEntry.UpdateDialEntryProperties(entry.data(), &m_session, userText.data(),
                                         passwordText.data(), save);
}

// A registered provider that requires registration has its stored login edited, and password
// receives the accepted text. In all other cases a new entry is offered and password stays
// unchanged.
int CActiveProvider::EditProviderLogin(std::string& password, bool allowDelete, bool showActivation)
{
    if (!m_pProvider)
        return DIAL_CANCELLED;
    if (m_pProvider->IsRegistered() && m_pProvider->IsRegistrationRequired())
    {
        CEntryLogin login;
        GetEntryLoginData(login.userName, login.password, login.savePassword);
        if (!m_pDialogs || !m_pDialogs->RunUserData(*this, m_pProvider->GetName(), allowDelete,
                                                    showActivation, login))
            return DIAL_CANCELLED;
        SetEntryLoginData(login.userName, login.password, login.savePassword);
        password = login.password;
        return 0;
    }
    std::string entry;
    const int result = CreateProviderEntry(m_pProvider, entry);
    // A cancel is the user's own choice and needs no message.
    if (result != 0 && result != DIAL_CANCELLED)
        ShowBox(kTextAssignmentUnreadable, platform::PromptIcon::Warning);
    return 0;
}

void CActiveProvider::DeleteProviderEntry(CTarifProvider* provider)
{
    if (!provider)
        return;
    // Must come before the lookup, so that the lookup and the removal work on the reloaded
    // assignments.
    m_assignments.Reload();
    std::string entry;
    if (!LookupAssignedEntry(*provider, entry))
        return;
    // The entry name has to be looked up before this, as the assignment is what links the provider
    // to it. If deleting the phonebook entry then fails, the user is warned, but the provider
    // stays unregistered.
    m_assignments.Remove(provider->GetId());
    provider->SetRegistered(false);
    if (m_session.DeleteEntry(entry.c_str()) != 0)
        ShowBox(kTextAssignmentNotDeleted, platform::PromptIcon::Warning);
    RefreshRanking(0);
}

// Fills the product's entry from the settings' default provider, not the active one. The last
// argument is false, so the dial-up library stays in the entry.
int CActiveProvider::ResetOwnEntry()
{
    if (!m_pSettings)
        return RASR_NULL_ARGUMENT;
    const CTarifProvider* fallback = m_pSettings->GetDefaultProvider();
    std::string entry = kProductEntryName;
    std::string number = fallback->GetPhoneNumber();
    std::string type = m_pSettings->GetDefaultDFUDeviceTyp();
    std::string device = m_pSettings->GetDefaultDFUDeviceName();
    std::string folder = m_pSettings->GetPATH();
    std::string user = fallback->GetUserName(), password = fallback->GetPassword();
    return m_rasEntry.EditEntry(entry.data(), &m_session, number.data(), type.data(), device.data(),
                                folder.data(), user.data(), password.data(), false, true, false);
}

// Each name sits at its device's index, the same index GetDevice() takes. When enumeration fails,
// the list from the last successful call is returned.
const std::vector<std::string>& CActiveProvider::GetDeviceList()
{
    if (m_session.EnumDevices() == 0)
    {
        const uint32_t count = m_session.GetDeviceCount();
        if (count != 0xFFFFFFFFu && m_strDevices.size() < count)
            m_strDevices.resize(count);
        for (uint32_t i = 0; count != 0xFFFFFFFFu && i < count; ++i)
        {
            DvRasDevice device;
            if (m_session.GetDevice(&device, i) == 0)
                m_strDevices[i] = device.deviceName;
        }
    }
    return m_strDevices;
}

void CActiveProvider::GetDevice(std::string& name, std::string& type, int index)
{
    DvRasDevice device;
    // The sign is tested before the cast, since -1 would turn into 4294967295. A bad index gives
    // two empty texts and no error.
    if (index < 0 || m_session.GetDevice(&device, static_cast<uint32_t>(index)) != 0)
    {
        name.clear();
        type.clear();
        return;
    }
    name = device.deviceName;
    type = device.deviceType;
}
