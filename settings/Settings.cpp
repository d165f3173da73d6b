/*
 * Reads and writes the program's settings and keeps the dialer-protection items in memory and in
 * the registry. A protected item is a text, a separator and the digest of the text.
 * StoreProtectedItem builds it, takes it into memory through ParseItem and writes it enciphered;
 * LoadProtectedItem and ReadStoredList read it back and check it with VerifyItem. The passphrase
 * set in the constructor enciphers the texts and also yields the names of their registry values,
 * so storing and loading need the same one. Plain text reads share the buffer m_strValue.
 */
#include "settings/Settings.h"

#include "platform/base/Crypto.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"
#include "platform/shell/VersionNote.h"
#include "settings/ProtectedRecords.h"
#include "settings/ShellHelpers.h"
#include "tariffs/TarifValues.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <utility>

namespace
{
// Configuration values of the build.
constexpr const char* kFallbackId = "id-10034";
constexpr float kFallbackPrice = 1.48f;
constexpr const char* kFallbackName = "Morvena Call";
constexpr const char* kFallbackNumber = "01925555";
constexpr const char* kFallbackLogin = "mov";

// The built-in key text of the protected items and of the report signature;
// the machine-wide setting "ProtectionKey" replaces it.
constexpr const char* kDefaultProtectionKey =
    "895747542690d408428ed48b7fdbda3b8e4ee5965b8be88c4f776b42dec0d174fe85d8b6b47f611b"
    "a59653752d1ea20493d982fb10aa4ff7691c548d68d7b79d6bd1ace221096efca19d4413b5699c91"
    "b43bfed1b941a540742fb2b86177e6c1134bc94982b1050382ad591339ccfc844e90088a77bd5fd8"
    "4ee6cf601f5430492f16d004941d87f037a0ea71d703b4eb4b79284453140ebcfd2e8ac36ac2fd90"
    "ecdf128604a96d9062342c6a5055117d5d2f431b152d9d9789d98632513847933fe31d4f7fab30f2"
    "38e0d4047b4dd0bbab63455d1d3fd64c0ccadc927c51ee3e41607d1f8d1b6ec5e6dc1cc76d6110ec"
    "c4e2ffe201f5730d6ef1d168f44405295f";

constexpr const char* kClientIdValue = "DefaultKey";
constexpr const char* kReportIdValue = "DefaultKeyR";
// Exact length of the client id: digits are added until it is reached, and the surplus is cut.
constexpr size_t kClientIdLength = 15;
// Upper bound only; a report id may be shorter.
constexpr size_t kReportIdLength = 64;
// Size of the buffer for the enciphered password, the same for reading and writing, so what was
// written also fits when it is read.
constexpr size_t kStoredPasswordBytes = 100;

// The product's own shortcut in the user's startup folder.
constexpr const char* kLinkName = "Dalvano";
constexpr const char* kMainProgram = "Dalvano.exe";

// The main autostart list, not owned here. It is null until SetMainAutostartList is called, and
// whoever registers a list must register null before that list ends, as AddOwnAutostartEntry
// writes into it.
CAutostartList* g_mainAutostart = nullptr;
} // namespace

// Same form as a stored prefix list: each line is a prefix, a comma and an empty description. The
// blank after the last line feed belongs to no record and is dropped by SplitRecords.
const char* const CSettings::kBuiltInPreselection =
    "0190,\n0900,\n0180,\n0137,\n0088,\n0191,\n0192,\n0193,\n0194,\n0195,\n012,\n0700,\n118,\n ";

CSettings::CSettings()
{
    m_strUrlOfDay = GetServer(platform::servers::kMakerPages).Url();
    m_strAutoUpdaterUrl = GetServer(platform::servers::kUpdate).Url();
    const std::string configuredKey = ReadMachineSetting(kProtectionKeyValue);
    // Must be set before an item is loaded or stored, since the value names depend on it as well.
    // Under another key, items stored earlier are looked for under other names.
    m_strProtectionPassphrase = configuredKey.empty() ? kDefaultProtectionKey : configuredKey;
    // The built-in prefixes are in force from the start, so the list is filled even if no stored
    // one is ever loaded.
    m_arrDialerPreselection = CProtectedRecords::ParsePreselectionList(kBuiltInPreselection);

    m_DefaultProvider.SetId(kFallbackId);
    m_DefaultProvider.SetName(kFallbackName);
    m_DefaultProvider.SetPhoneNumber(kFallbackNumber);
    const std::string user = ReadMachineSetting(kFallbackUserNameValue);
    const std::string password = ReadMachineSetting(kFallbackPasswordValue);
    // User name and password fall back separately: with only a user name configured, the password
    // is still the built-in one.
    m_DefaultProvider.SetUserName(user.empty() ? kFallbackLogin : user);
    m_DefaultProvider.SetPassword(password.empty() ? kFallbackLogin : password);
    m_DefaultProvider.SetPrice(kFallbackPrice);
    auto values = std::make_unique<CTarifValues>();
    values->SetPrice(kFallbackPrice);
    m_DefaultProvider.SetValues(std::move(values));

    m_arrIgnoredAutostart = {
        "Synchronization Manager", "internat.exe",    "ScanRegistry", "TaskMonitor", "SystemTray",
        "LoadPowerProfile",        "SchedulingAgent", "Dalvano",      "CTFMON.EXE"};
}

CSettings::~CSettings()
{
    ClearValidRasEntries();
    ClearValidRasNumbers();
    m_arrDialerPreselection.clear();
}

// ---- value helpers ----

std::string CSettings::ReadText(const char* name, const char* fallback)
{
    // ReadUserString leaves its text in m_strValue, which the next read overwrites; the caller
    // gets a copy.
    return ReadUserString(name) ? m_strValue : std::string(fallback);
}

int CSettings::ReadInt(const char* name, int fallback, int lowest, int highest)
{
    // A number outside what its options page lets the user enter (one
    // written by another program, or thirty nines) counts as not there.
    bool ok = false;
    // For a missing value ok stays false, so the last line returns the fallback without testing it
    // against the range. With the range 1 to 10 and the fallback 2, a stored "11" gives 2, not 10:
    // numbers are not clamped.
    const int value = ReadUserString(name) ? platform::ParseInt(m_strValue, &ok) : fallback;
    return ok && value >= lowest && value <= highest ? value : fallback;
}

bool CSettings::ReadFlag(const char* name, bool fallback)
{
    // The fallback applies to a missing value only. A stored text other than "1", even an empty
    // one, is false.
    return ReadUserString(name) ? m_strValue == "1" : fallback;
}

void CSettings::WriteInt(const char* name, int value)
{
    WriteUserString(name, platform::FormatC("%d", value));
}

void CSettings::WriteFlag(const char* name, bool value)
{
    WriteUserString(name, value ? "1" : "0");
}

// ---- stored values ----

// The macros below define these accessors (named here, so that a search for
// one finds its definition):
//   DALVANO_KEPT_TEXT_VALUE (texts that keep a copy):
//       GetDefaultDFUDeviceName/SetDefaultDFUDeviceName,
//       GetDefaultDFUDeviceTyp/SetDefaultDFUDeviceTyp, GetDefaultDialString/SetDefaultDialString
//   DALVANO_TEXT_VALUE (texts): GetCurrentTarif/SetCurrentTarif, GetCheckTarif/SetCheckTarif,
//       GetCurrentDialer/SetCurrentDialer, GetMessageOfDay/SetMessageOfDay,
//       GetDefaultConnection/SetDefaultConnection,
//       GetAutomatic/SetAutomatic, GetFilterProvider/SetFilterProvider,
//       GetNotInFilterProvider/SetNotInFilterProvider, GetPOP3/SetPOP3,
//       GetPOP3Postfach/SetPOP3Postfach, GetPOPSpeichern/SetPOPSpeichern,
//       GetBannerTime/SetBannerTime, GetRechnungsTyp/SetRechnungsTyp
//   DALVANO_INT_VALUE (numbers): GetSSLLogin/SetSSLLogin, GetMaxDialAttempts/SetMaxDialAttempts,
//       GetWaitingTimeForDialAttempts/SetWaitingTimeForDialAttempts,
//       GetServerInfoTimeout/SetServerInfoTimeout, GetTarifDownloadTimeout/SetTarifDownloadTimeout
//   DALVANO_FLAG_VALUE (flags): GetShowQuickTestInfo/SetShowQuickTestInfo,
//       GetProviderTyp/SetProviderTyp

// The device values keep a copy of what was last read or written.
#define DALVANO_KEPT_TEXT_VALUE(Name, Default, Copy)                                               \
    std::string CSettings::Get##Name()                                                             \
    {                                                                                              \
        Copy = ReadText(#Name, Default);                                                           \
        return Copy;                                                                               \
    }                                                                                              \
    void CSettings::Set##Name(const std::string& text)                                             \
    {                                                                                              \
        Copy = text;                                                                               \
        WriteUserString(#Name, text);                                                              \
    }

// The macro makes the registry value's name from the accessor's name, so renaming an accessor
// would also lose the values already stored. The setter updates the copy first, so the copy has
// the new text whatever becomes of the write.
DALVANO_KEPT_TEXT_VALUE(DefaultDFUDeviceName, "DEFAULT", m_strDeviceName)
DALVANO_KEPT_TEXT_VALUE(DefaultDFUDeviceTyp, "modem", m_strDeviceType)
DALVANO_KEPT_TEXT_VALUE(DefaultDialString, "", m_strDialString)
#undef DALVANO_KEPT_TEXT_VALUE

#define DALVANO_TEXT_VALUE(Name, Default)                                                          \
    std::string CSettings::Get##Name()                                                             \
    {                                                                                              \
        return ReadText(#Name, Default);                                                           \
    }                                                                                              \
    void CSettings::Set##Name(const std::string& text)                                             \
    {                                                                                              \
        WriteUserString(#Name, text);                                                              \
    }

DALVANO_TEXT_VALUE(CurrentTarif, "")
DALVANO_TEXT_VALUE(CheckTarif, "")
DALVANO_TEXT_VALUE(CurrentDialer, "")
DALVANO_TEXT_VALUE(MessageOfDay, "")
DALVANO_TEXT_VALUE(DefaultConnection, "")
DALVANO_TEXT_VALUE(Automatic, "")
DALVANO_TEXT_VALUE(FilterProvider, "")
DALVANO_TEXT_VALUE(NotInFilterProvider, "")
DALVANO_TEXT_VALUE(POP3, "0")
DALVANO_TEXT_VALUE(POP3Postfach, "")
DALVANO_TEXT_VALUE(POPSpeichern, "")
DALVANO_TEXT_VALUE(BannerTime, "")
DALVANO_TEXT_VALUE(RechnungsTyp, "0")
#undef DALVANO_TEXT_VALUE

#define DALVANO_INT_VALUE(Name, Default, Lowest, Highest)                                          \
    int CSettings::Get##Name()                                                                     \
    {                                                                                              \
        return ReadInt(#Name, Default, Lowest, Highest);                                           \
    }                                                                                              \
    void CSettings::Set##Name(int value)                                                           \
    {                                                                                              \
        WriteInt(#Name, value);                                                                    \
    }

// the ranges the options pages take: a check box; up to 9999 redials after
// the first attempt; up to 9999 seconds between two attempts; the time
// bounds of the downloads in seconds, up to a day
DALVANO_INT_VALUE(SSLLogin, 1, 0, 1)
DALVANO_INT_VALUE(MaxDialAttempts, 2, 1, kMaxRedials + 1)
DALVANO_INT_VALUE(WaitingTimeForDialAttempts, 1, 0, kMaxDialPauseSeconds)
DALVANO_INT_VALUE(ServerInfoTimeout, 300, 1, kMaxDownloadSeconds)
DALVANO_INT_VALUE(TarifDownloadTimeout, 600, 1, kMaxDownloadSeconds)
#undef DALVANO_INT_VALUE

#define DALVANO_FLAG_VALUE(Name, Default)                                                          \
    bool CSettings::Get##Name()                                                                    \
    {                                                                                              \
        return ReadFlag(#Name, Default);                                                           \
    }                                                                                              \
    void CSettings::Set##Name(bool value)                                                          \
    {                                                                                              \
        WriteFlag(#Name, value);                                                                   \
    }

DALVANO_FLAG_VALUE(ShowQuickTestInfo, true)
DALVANO_FLAG_VALUE(ProviderTyp, true)
#undef DALVANO_FLAG_VALUE

std::string CSettings::GetUpdateFrequence()
{
    // the index of the options page's choice: 0 daily, 1 only by hand
    bool ok = false;
    // The stored text itself is returned, not the number. An empty result therefore covers a
    // missing value, one that is no number and one outside 0 to 1.
    const std::string text = ReadText("UpdateFrequence", "");
    const int choice = platform::ParseInt(text, &ok);
    return ok && choice >= 0 && choice <= 1 ? text : std::string();
}

void CSettings::SetUpdateFrequence(const std::string& text)
{
    // Stored unchecked; the range is tested when the value is read.
    WriteUserString("UpdateFrequence", text);
}

CSettings::FilterFlags CSettings::GetFilter()
{
    return ParseFilter(ReadText("Filter", ""));
}

CSettings::FilterFlags CSettings::ParseFilter(const std::string& text)
{
    FilterFlags flags{};
    // Position in the text is the flag's index. "101" sets the flags 0 and 2; positions the text
    // does not reach are off, and characters beyond the last flag are ignored.
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i] = i < text.size() && text[i] == '1';
    return flags;
}

void CSettings::SetFilter(const FilterFlags& flags)
{
    std::string text;
    for (bool f : flags)
        text += f ? '1' : '0';
    WriteUserString("Filter", text);
}

std::string CSettings::GetDefaultBit()
{
    unsigned char buffer[kStoredPasswordBytes];
    // Goes in as the room in the buffer and is then used as the number of stored bytes; 0 counts
    // as no password.
    unsigned long count = sizeof buffer;
    ReadUserBinary(buffer, &count, "DefaultBit");
    std::string password;
    if (count == 0 || !CryptDecryptText(buffer, password, count))
        return {};
    return password;
}

void CSettings::SetDefaultBit(const std::string& password)
{
    unsigned char buffer[kStoredPasswordBytes];
    unsigned long count = sizeof buffer;
    // If the enciphering fails, nothing is written and the password stored before remains.
    if (CryptEncryptText(password, buffer, &count))
        WriteUserBinary(buffer, count, "DefaultBit");
}

int CSettings::GetProviderCheck()
{
    return ParseProviderCheck(ReadText("ProviderCheck", ""));
}

int CSettings::ParseProviderCheck(const std::string& text)
{
    // Whole texts are compared, so "1 " or "01" give 0, as does a missing value.
    if (text == "1")
        return 1;
    if (text == "2")
        return 2;
    if (text == "X")
        return -1;
    return 0;
}

void CSettings::SetProviderCheck(int mode)
{
    // Modes other than 1 and 2 are stored as "0", -1 among them.
    WriteUserString("ProviderCheck", mode == 1 ? "1" : mode == 2 ? "2" : "0");
}

std::string CSettings::MakeIdOnce(const char* valueName, const std::function<std::string()>& make)
{
    // An id of one character or none counts as not made yet. Once a longer one is stored it is
    // returned unchanged, and make is not called again.
    if (ReadUserString(valueName) && m_strValue.size() > 1)
        return m_strValue;
    const std::string made = make();
    // another process may make its id at the same moment: the first one
    // stored is everybody's
    CreateUserString(valueName, made, 1);
    // Read again rather than returning made, because another process's id may be the stored one by
    // now. The made id is used just when no usable one can be read, and then the next call makes
    // another.
    return ReadUserString(valueName) && m_strValue.size() > 1 ? m_strValue : made;
}

std::string CSettings::GetDefaultKey()
{
    // The "time=" belongs to the returned text only; the stored value is the bare id.
    return "time=" +
           MakeIdOnce(kClientIdValue,
                      []
                      {
                          platform::DiskSpace space;
                          // The free blocks give the first digits; without them the id consists of
                          // random digits alone.
                          std::string id = platform::GetDiskSpace(platform::RootDir(), space)
                                               ? std::to_string(space.blocksFree)
                                               : "";
                          std::random_device device;
                          std::mt19937 random(device() ^ static_cast<unsigned>(std::time(nullptr)));
                          std::string filler;
                          // Each round adds one to five digits, as the numbers run from 0 to
                          // 32767. With "123456" from the disk, "20000" and "31000" bring the
                          // length to 16, and the cut below takes the last digit off again.
                          while (id.size() + filler.size() < kClientIdLength)
                              filler += std::to_string(random() % 32768);
                          id += filler;
                          id.resize(std::min(id.size(), kClientIdLength));
                          return id;
                      });
}

std::string CSettings::GetDefaultKeyR()
{
    return MakeIdOnce(kReportIdValue,
                      [this]
                      {
                          std::string id = GetDiskFreeText();
                          platform::Guid guid;
                          // The GUID adds 32 digits to the free bytes: twelve digits of free space
                          // make an id of 44 characters. If no GUID can be made, the id is the
                          // free space alone.
                          if (id.size() < kReportIdLength && platform::CreateGuid(guid))
                              id += MakeGuidText(guid);
                          id.resize(std::min(id.size(), kReportIdLength));
                          return id;
                      });
}

CSettings::Rect CSettings::GetProviderGroesse()
{
    return ParseProviderGroesse(ReadText("ProviderGroesse", ""));
}

// Reads up to four numbers in the order bottom, left, right, top: "400,10,600,20" gives bottom
// 400, left 10, right 600 and top 20. Fields the text does not reach stay 0, and anything after
// the fourth is ignored.
CSettings::Rect CSettings::ParseProviderGroesse(const std::string& text)
{
    int fields[4] = {0, 0, 0, 0}; // bottom, left, right, top
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); ++i)
    {
        size_t comma = text.find(',', start);
        fields[i] = platform::ParseInt(std::string_view(text).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    Rect rect;
    rect.bottom = fields[0];
    rect.left = fields[1];
    rect.right = fields[2];
    rect.top = fields[3];
    return rect;
}

void CSettings::SetProviderGroesse(const Rect& rect)
{
    WriteUserString("ProviderGroesse", FormatProviderGroesse(rect));
}

std::string CSettings::FormatProviderGroesse(const Rect& rect)
{
    // The order must match ParseProviderGroesse, or a saved window would come back with its sides
    // exchanged.
    return platform::FormatC("%d,%d,%d,%d", rect.bottom, rect.left, rect.right, rect.top);
}

void CSettings::SetLastNtpConnect(int time)
{
    WriteInt("LastNtpConnect", time);
}

std::string CSettings::GetPATH() const
{
    std::string path = ReadMachineSetting("PATH");
    // One backslash at the end is taken off, so that callers can add their own separator.
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    // Keeps the folder as last read, also when it is empty; this method changes the member
    // although it is const.
    m_strInstallFolder = path;
    return path;
}

// ---- servers ----

platform::ServerEndpoint CSettings::GetServer(const platform::ServerAddress& address)
{
    return platform::ResolveServer(address, kMachineKeyPath);
}

// ---- further operations ----

std::string CSettings::GetAppDataFolder() const
{
    const std::string folder = GetUserShellFolder("AppData");
    // The product's name is added to the application data folder only. The install folder used in
    // its place is the product's own already.
    return folder.empty() ? GetPATH() : folder + "\\Dalvano";
}

std::string CSettings::ForceHttps(const std::string& url)
{
    static constexpr std::string_view kHttp = "http://";
    if (url.compare(0, kHttp.size(), kHttp) == 0)
        return "https://" + url.substr(kHttp.size());
    return url;
}

// ---- dialer-protection items ----

namespace
{
// The names ProtectedValueName compares with one another. An item kept under the same subkey has
// to be listed here, or its value name could coincide with another's unnoticed.
const char* const kProtectedItems[] = {CSettings::kConnectionWatch, CSettings::kRasEntryWatch,
                                       CSettings::kAutoStartWatch,  CSettings::kDialerPreselection,
                                       CSettings::kValidRasNumbers, CSettings::kValidRasEntries,
                                       CSettings::kRasEntries,      CSettings::kMyAutostart};

std::string CutAtZero(std::string name)
{
    // Without a zero byte find gives npos, the largest size, and the minimum leaves the name
    // whole.
    name.resize(std::min(name.size(), name.find('\0')));
    return name;
}

std::string HexOf(const std::string& bytes)
{
    std::string hex;
    // The unsigned type matters: a signed byte such as 0x80 would be widened to a negative number
    // and printed as "ffffff80" instead of "80".
    for (unsigned char b : bytes)
        hex += platform::FormatC("%02x", b);
    return hex;
}
} // namespace

std::string CSettings::EncipheredName(const std::string& itemName, const std::string& key)
{
    // RC4 gives as many bytes as it takes, so the buffer has the length of the name. The same name
    // and key give the same bytes each time, which is what lets a value be found again.
    std::string name(itemName.size(), '\0');
    if (!Rc4EncryptText(key.c_str(), itemName.c_str(),
                        reinterpret_cast<unsigned char*>(name.data())))
        return {};
    return name;
}

std::string CSettings::ProtectedValueName(const std::string& itemName, const std::string& key)
{
    // The name is worked out anew for reading and for writing and rests on the item name, the key
    // and the list of items alone, so both sides arrive at the same value.
    const std::string name = EncipheredName(itemName, key);
    const std::string cut = CutAtZero(name);
    if (name.empty())
        return {};
    // With most keys every item's cut name is a name of its own. With some, a
    // zero byte cuts a name to nothing, or two names come out the same as the
    // store compares them (ASCII case folded); such an item goes under its
    // whole enciphered name in hexadecimal, which, from item names of ten
    // characters and more, is longer than any cut name and so meets none.
    bool shared = cut.empty();
    // Stops comparing after the first match. Both items of a clashing pair find the clash when
    // their turn comes, so both move to hexadecimal names and neither keeps the shared one.
    for (const char* other : kProtectedItems)
        if (!shared && itemName != other)
            shared = platform::ToLowerAscii(CutAtZero(EncipheredName(other, key))) ==
                     platform::ToLowerAscii(cut);
    return shared ? HexOf(name) : cut;
}

void CSettings::LogProtectedItem(const std::string& itemName, const std::string& why)
{
    platform::LogLine("Dialer protection: the stored item " + itemName + " " + why);
}

void CSettings::WriteProtectedItem(const std::string& itemName, const std::string& key,
                                   const std::string& itemText)
{
    // ReadProtectedItem takes no more than this limit either, so a longer text could be written
    // but never read back.
    if (itemText.size() > kMaxProtectedBytes)
    {
        LogProtectedItem(itemName, platform::FormatC("is not written: %zu bytes are more than the "
                                                     "%zu it may hold; the stored one stays",
                                                     itemText.size(), kMaxProtectedBytes));
        return;
    }
    const std::string valueName = ProtectedValueName(itemName, key);
    // The enciphered text is as long as the plain one. The text goes in as a C string and must
    // hold no zero byte: EscapeField writes those of a field as two characters, and MakeDigest
    // cuts the digest before its first one.
    std::vector<unsigned char> data(itemText.size());
    if (valueName.empty() || !Rc4EncryptText(key.c_str(), itemText.c_str(), data.data()))
        return;
    // 0 is success here.
    if (WriteProtectedBinary(data.data(), static_cast<unsigned long>(data.size()), valueName) != 0)
        LogProtectedItem(itemName, "could not be written; the stored one stays");
}

// Fetches and deciphers an item without checking its digest; that is left to the caller. A false
// result has two meanings: with unreadable false no item was found, with unreadable true there is
// one that cannot be used. In both cases itemText keeps what it held.
bool CSettings::ReadProtectedItem(const std::string& itemName, const std::string& key,
                                  std::string& itemText, bool* unreadable)
{
    if (unreadable)
        *unreadable = false;
    const std::string valueName = ProtectedValueName(itemName, key);
    if (valueName.empty())
        return false;
    std::string data;
    const platform::RegResult result = platform::Registry::ReadBinary(
        platform::RegRoot::CurrentUser, std::string(kUserKeyPath) + "\\" + kProtectedSubKey,
        valueName, data, kMaxProtectedBytes);
    // Not logged and not marked unreadable: whether a missing item is normal depends on the
    // caller, as ReadStoredList shows.
    if (result == platform::RegResult::NotFound)
        return false;
    // Every item this program writes holds at least its separator: an empty
    // value was emptied by someone else.
    std::string why;
    if (result == platform::RegResult::Success && data.empty())
        why = "is empty";
    else if (result == platform::RegResult::MoreData)
        why = platform::FormatC("is larger than %zu bytes", kMaxProtectedBytes);
    else if (result != platform::RegResult::Success)
        why = "cannot be read from the registry";
    else
    {
        // Ends the text for the conversion below. The size handed to the deciphering leaves this
        // byte out, or it would be changed along with the data.
        data.push_back('\0');
        auto* bytes = reinterpret_cast<unsigned char*>(data.data());
        if (!Rc4DecryptText(key.c_str(), bytes, static_cast<int>(data.size() - 1)))
            why = "cannot be deciphered";
        else
            itemText = data.c_str();
    }
    if (why.empty())
        return true;
    LogProtectedItem(itemName, why + "; what the program has stays in force");
    if (unreadable)
        *unreadable = true;
    return false;
}

// The raw MD5 bytes up to the first zero byte, so 0 to 16 of them: with a zero as the fifth byte,
// four remain. The item passes through C strings, where a zero would end it, and since storing and
// checking both cut the same way, the results can be compared.
std::string CSettings::MakeDigest(const std::string& valueText)
{
    const platform::Md5Digest digest = platform::Md5Of(valueText);
    const auto zero = std::find(digest.begin(), digest.end(), 0);
    return std::string(digest.begin(), zero);
}

// Cuts the item down to its text in place and tells whether the digest fits. The text is cut
// whether the check succeeds or not, so callers that still need the whole item pass a copy.
bool CSettings::VerifyItem(std::string& itemText)
{
    // Compared when there is no separator. An empty text would equal the digest of a text whose
    // MD5 starts with a zero byte.
    std::string tail = "xxxx";
    // The first separator is the right one, because EscapeField breaks up those inside names.
    // "2*###*" with its digest leaves "2" as the text and the bytes after the separator as the
    // tail.
    const size_t pos = itemText.find(CProtectedRecords::kItemSeparator);
    if (pos != std::string::npos)
    {
        tail = itemText.substr(pos + CProtectedRecords::kItemSeparator.size());
        itemText.resize(pos);
    }
    return MakeDigest(itemText) == tail;
}

void CSettings::StoreProtectedItem(const std::string& itemName, const std::string& valueText)
{
    const std::string itemText =
        valueText + std::string(CProtectedRecords::kItemSeparator) + MakeDigest(valueText);
    // Memory takes the new value before the registry does, so it is in force for this run even if
    // the write below fails or the item is too large.
    ParseItem(itemName, itemText);
    WriteProtectedItem(itemName, m_strProtectionPassphrase, itemText);
}

bool CSettings::LoadProtectedItem(const std::string& itemName, bool* unreadable)
{
    std::string itemText;
    if (!ReadProtectedItem(itemName, m_strProtectionPassphrase, itemText, unreadable))
        return false;
    // VerifyItem cuts its argument, while ParseItem needs the item with its digest, as the parsers
    // check it themselves.
    std::string checked = itemText;
    if (!VerifyItem(checked))
        LogProtectedItem(itemName, "fails its check; what the program has stays in force");
    ParseItem(itemName, itemText);
    // True says that an item was read, not that it passed its check; a failed check shows in the
    // log only.
    return true;
}

// Tells a list never stored from one that was lost. A missing item is FirstStart as long as the
// setup has not finished; after that it is Damaged, like an unreadable item or one that fails its
// check. On Read, itemText still carries its digest, for ParseRasEntries or ParseMyAutostart to
// check.
CSettings::StoredList CSettings::ReadStoredList(const std::string& itemName, bool setupFinished,
                                                std::string& itemText)
{
    bool unreadable = false;
    if (ReadProtectedItem(itemName, m_strProtectionPassphrase, itemText, &unreadable))
    {
        std::string checked = itemText;
        if (VerifyItem(checked))
            return StoredList::Read;
        LogProtectedItem(itemName, "fails its check; nothing of it counts as known or allowed");
    }
    else if (!unreadable && !setupFinished)
        return StoredList::FirstStart;
    else if (!unreadable)
        LogProtectedItem(itemName, "is gone, though the setup has finished; nothing of it counts "
                                   "as known or allowed");
    // A text that failed its check is still in here and must not reach the caller.
    itemText.clear();
    // Each list is noted once, however often it is read, so the message does not name it twice.
    if (std::find(m_damagedLists.begin(), m_damagedLists.end(), itemName) == m_damagedLists.end())
        m_damagedLists.push_back(itemName);
    return StoredList::Damaged;
}

bool CSettings::HasFinishedSetup()
{
    // "DEFAULT" is also what a missing device name reads as, so the setup counts as finished once
    // another name is stored. The call refreshes the kept copy of the device name as well.
    return GetDefaultDFUDeviceName() != "DEFAULT";
}

std::vector<std::string> CSettings::TakeDamagedLists()
{
    // Hands the names over and empties the member, so a second call reports nothing until another
    // list is found damaged.
    return std::exchange(m_damagedLists, {});
}

std::string CSettings::DamagedListsText(const std::vector<std::string>& itemNames)
{
    std::string lists;
    for (const std::string& name : itemNames)
    {
        // The umlauts are single bytes of the Windows code page, 0xDC being the capital U umlaut,
        // so the text must not be treated as UTF-8.
        if (name == kRasEntries)
            lists += "- die bekannten DF\xDC-Verbindungen\n";
        else if (name == kMyAutostart)
            lists += "- die bekannten Autostart-Eintr\xE4ge\n";
        else if (name == kValidRasEntries)
            lists += "- die zugelassenen DF\xDC-Verbindungen\n";
        else
            lists += "- " + name + "\n";
    }
    // octal escapes where a hexadecimal one would take the next letter
    // broken into lines, as the message box does not wrap
    return "Der Dialerschutz hat beim Start festgestellt,\n"
           "dass diese Listen besch\344digt oder entfernt wurden:\n\n" +
           lists +
           "\nM\xF6glicherweise hat ein Dialer sie ver\xE4ndert, w\xE4hrend Dalvano nicht lief.\n"
           "Nichts daraus gilt mehr als bekannt oder zugelassen: Der Dialerschutz\n"
           "meldet Ihnen alles, was er jetzt findet, als neu. Bitte pr\374fen Sie\n"
           "jede Meldung und lassen Sie nur zu, was Sie kennen.";
}

void CSettings::ParseItem(const std::string& itemName, const std::string& itemText)
{
    // The item is passed on with its digest: each parser runs the check and decides what a failure
    // means for its value.
    if (itemName == kConnectionWatch)
        ParseConnectionWatch(itemText);
    else if (itemName == kRasEntryWatch)
        ParseRasEntryWatch(itemText);
    else if (itemName == kAutoStartWatch)
        ParseAutoStartWatch(itemText);
    else if (itemName == kDialerPreselection)
        ParseDialerPreselection(itemText);
    else if (itemName == kValidRasNumbers)
        ParseValidRasNumbers(itemText);
    else if (itemName == kValidRasEntries)
        ParseValidRasEntries(itemText);
    // the known entries and autostart items live in the main dialog, which
    // parses them itself
}

namespace
{
void ParseLevel(const std::string& itemText, int& level)
{
    std::string text = itemText;
    // On a failed check the level keeps the value it had.
    if (CSettings::VerifyItem(text))
        level = platform::ParseInt(text);
}
} // namespace

void CSettings::ParseConnectionWatch(const std::string& itemText)
{
    ParseLevel(itemText, m_nConnectionWatch);
}

void CSettings::ParseRasEntryWatch(const std::string& itemText)
{
    ParseLevel(itemText, m_nRasEntryWatch);
}

void CSettings::ParseAutoStartWatch(const std::string& itemText)
{
    ParseLevel(itemText, m_nAutoStartWatch);
}

void CSettings::ParseDialerPreselection(const std::string& itemText)
{
    std::string text = itemText;
    // Unlike the lists of allowed entries and numbers, this one does not stay as it is after a
    // failed check: the built-in prefixes replace it, so no changed or shortened list remains in
    // force.
    if (!VerifyItem(text))
        text = kBuiltInPreselection;
    m_arrDialerPreselection.clear();
    // A prefix without a digit would stand at the start of every number.
    for (std::string& line : CProtectedRecords::ParsePreselectionList(text))
    {
        std::string prefix = line, description;
        SplitAtLastComma(line, prefix, description);
        // "0190," is kept and ",Info" is dropped. The whole line goes into the list, with the
        // description still escaped, for SplitPreselectionLine to take apart later.
        if (!KeepDigits(prefix).empty())
            m_arrDialerPreselection.push_back(std::move(line));
    }
}

void CSettings::ParseValidRasNumbers(const std::string& itemText)
{
    std::string text = itemText;
    // Checked before the clearing below, so a damaged item leaves the present list in force.
    if (!VerifyItem(text))
        return;
    ClearValidRasNumbers();
    CProtectedRecords::ParseNameNumberList(text, m_arrValidRasNumbers);
}

void CSettings::ParseValidRasEntries(const std::string& itemText)
{
    std::string text = itemText;
    if (!VerifyItem(text))
        return;
    ClearValidRasEntries();
    // Entries stored with flag 0 are left out here, so the list holds the allowed ones alone.
    CProtectedRecords::ParseAllowedEntryList(text, m_arrValidRasEntries);
}

// Fills a list of the caller. True means the list was replaced, possibly by an empty one; false
// means the check failed and the list is unchanged.
bool CSettings::ParseRasEntries(const std::string& itemText, CRasEntryList& list)
{
    std::string text = itemText;
    if (!VerifyItem(text))
        return false;
    list.clear();
    CProtectedRecords::ParseNameNumberList(text, list);
    return true;
}

bool CSettings::ParseMyAutostart(const std::string& itemText, CAutostartList& list)
{
    std::string text = itemText;
    if (!VerifyItem(text))
        return false;
    list.clear();
    CProtectedRecords::ParseAutostartList(text, list);
    return true;
}

void CSettings::StoreMyAutostart(const CAutostartList& items)
{
    // An empty list leaves this text empty, but the stored item still holds the separator and is
    // not taken for an emptied value by ReadProtectedItem.
    std::string records;
    for (const auto& item : items)
        records += CProtectedRecords::MakeRecord(
            {item->GetName(), item->GetPath(), std::to_string(item->GetType())});
    // ParseItem passes over this item, so the call writes it without changing a list in memory.
    StoreProtectedItem(kMyAutostart, records);
}

bool CSettings::IsAutostartIgnored(const std::string& name) const
{
    // Whole names with exact case: "CTFMON.EXE" is ignored, "ctfmon.exe" is not.
    return std::find(m_arrIgnoredAutostart.begin(), m_arrIgnoredAutostart.end(), name) !=
           m_arrIgnoredAutostart.end();
}

// ---- shell and system ----

std::string CSettings::AutostartLinkPath()
{
    const std::string folder = GetUserShellFolder("Startup");
    // An empty folder must give an empty path; otherwise the link would be looked for as
    // "\Dalvano.lnk", outside the startup folder.
    return folder.empty() ? std::string() : folder + "\\" + kLinkName + ".lnk";
}

bool CSettings::HasAutostartLink()
{
    const std::string link = AutostartLinkPath();
    return !link.empty() && platform::ShortcutExists(link);
}

void CSettings::SetAutostartLink(bool on)
{
    const std::string link = AutostartLinkPath();
    if (link.empty())
        return;
    if (!on)
    {
        platform::RemoveShortcut(link); // a file error is ignored
        return;
    }
    // A link that is already there is neither rewritten nor added to the known items.
    if (HasAutostartLink())
        return;
    // 0 means the link was made; only then is it recorded as known.
    if (CreateShellLink(platform::InstalledFilePath(GetPATH(), kMainProgram), link, kLinkName,
                        "-m") == 0)
        AddOwnAutostartEntry(kLinkName, link);
}

std::unique_ptr<CAutostartItem> CSettings::OwnAutostartItem()
{
    if (!HasAutostartLink())
        return nullptr;
    // Name, file and type 7, the user's startup folder, are the same as in AddOwnAutostartEntry,
    // so this item equals the recorded one.
    return std::make_unique<CAutostartItem>(kLinkName, platform::ShortcutFile(AutostartLinkPath()),
                                            7);
}

void CSettings::AddOwnAutostartEntry(const std::string& name, const std::string& linkPath)
{
    // Without a registered list nothing is recorded and nothing is stored.
    if (!g_mainAutostart)
        return;
    // the autostart watch sees the file the shortcut is kept in
    const std::string path = platform::ShortcutFile(linkPath);
    // Name and path must both match; an item of the same name with another file does not count as
    // ours.
    for (const auto& item : *g_mainAutostart)
        if (item->GetName() == name && item->GetPath() == path)
            return;
    g_mainAutostart->push_back(std::make_unique<CAutostartItem>(name, path, 7));
    // stored now: a run that never ends normally would leave our own shortcut
    // to be reported as new at the next start
    StoreMyAutostart(*g_mainAutostart);
}

void CSettings::SetMainAutostartList(CAutostartList* list)
{
    g_mainAutostart = list;
}

std::string CSettings::GetProductVersion()
{
    const std::string folder = GetPATH();
    std::map<std::string, std::string> strings;
    std::string version;
    // The order matters: without a folder no file is opened, and the text is looked up only in
    // strings that were read. Each failure gives an empty version.
    if (folder.empty() ||
        !platform::ReadVersionStrings(platform::InstalledFilePath(folder, kMainProgram), strings) ||
        !platform::LookupVersionText(strings, "ProductVersion", version))
        return {};
    return version;
}

std::string CSettings::GetDiskFreeText()
{
    platform::DiskSpace space;
    // An empty text, not "0", says that the space could not be read; GetDefaultKeyR then builds
    // its id from the GUID alone.
    if (!platform::GetDiskSpace(platform::RootDir(), space))
        return {};
    return std::to_string(space.bytesFree);
}

std::string CSettings::MakeGuidText(const platform::Guid& guid)
{
    // Fixed widths keep leading zeros, so the text always has 8 + 4 + 4 + 16 = 32 digits, without
    // braces or hyphens; a first part of 1 is written as "00000001".
    std::string text = platform::FormatC("%08X%04X%04X", guid.data1, guid.data2, guid.data3);
    for (uint8_t b : guid.data4)
        text += platform::FormatC("%02X", b);
    return text;
}
