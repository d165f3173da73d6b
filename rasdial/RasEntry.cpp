/*
 * Fills fixed-size service records from the caller's strings and passes them to a CUT_RAS. Adding
 * starts from a zeroed record, editing from the stored one; both write the entry first and its
 * login second, because the login step reads the entry's dial parameters back before changing
 * them. A failed step ends the work and its code is returned. The default connection takes another
 * path: it is a text value in the current user's registry and needs no CUT_RAS.
 */
#include "rasdial/RasEntry.h"

#include "platform/base/ProgramFiles.h"
#include "platform/base/WindowsVersion.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kDefaultConnectionKey = "RemoteAccess";
constexpr const char* kDefaultConnectionValue = "InternetProfile";
constexpr uint32_t kErrorInvalidParameter = DVRAS_ERROR_INVALID_PARAMETER;

// Cuts the text to N - 1 characters and ends it with a zero; null gives an empty field. In a field
// of 4 bytes "modem" becomes "mod". N comes from the array itself, so a plain pointer does not
// compile here.
template <size_t N> void Put(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}

// The library as the service loads it and as the user reads it in the entry.
std::string LibraryPath(const char* dllFolder)
{
    return platform::InstalledFilePath(dllFolder ? dllFolder : "", kRavikLibraryName);
}

// A null or empty type becomes "modem". The name has no such default: null leaves it empty, and it
// is then up to WriteWithDeviceRetry to put in a device if the service refuses the record.
void SetDevice(DvRasEntry& record, const char* deviceType, const char* deviceName)
{
    Put(record.deviceType, deviceType && *deviceType ? deviceType : "modem");
    Put(record.deviceName, deviceName);
}

// The device the service does not know is replaced once by its first one.
int WriteWithDeviceRetry(CUT_RAS* ras, const char* entry, DvRasEntry& record, uint32_t size)
{
    int rc = ras->SetEntryProperties(entry, &record, size);
    // Other errors go back at once, since another device would not cure them. The last error has
    // to be read before EnumDevices, which overwrites it.
    if (rc != 0 && ras->GetLastRASError() == kErrorInvalidParameter)
    {
        DvRasDevice device;
        // GetDevice leaves its target untouched when the list has no first device. The zeroed
        // record then yields empty texts instead of stray bytes.
        std::memset(&device, 0, sizeof device);
        ras->EnumDevices();
        ras->GetDevice(&device, 0);
        Put(record.deviceType, device.deviceType);
        Put(record.deviceName, device.deviceName);
        rc = ras->SetEntryProperties(entry, &record, size);
    }
    return rc;
}
} // namespace

bool TakesCustomDialLibrary(const char* entry)
{
    // The null test has to stand before strcmp, which may not be given a null pointer.
    return platform::GetWindowsVersion().major == 5 && entry &&
           std::strcmp(entry, kProductEntryName) == 0;
}

CRasEntry::~CRasEntry() = default;

// When the entry cannot be written, the login is not touched. When only the login fails, the entry
// stays in the phonebook and the login's error is returned.
int CRasEntry::AddEntry(char* entry, CUT_RAS* ras, char* phone, char* deviceType, char* deviceName,
                        char* dllFolder, char* user, char* password, bool savePassword)
{
    if (!ras)
        return RASR_NULL_ARGUMENT;
    DvRasEntry record;
    std::memset(&record, 0, sizeof record);
    // Set after the memset, which would wipe it.
    record.size = DVRAS_SIZE_ENTRY;
    record.options = 0x318;
    record.countryId = 49;
    record.countryCode = 0;
    Put(record.localNumber, phone);
    record.netProtocols = 4;
    record.framingProtocol = 1;
    const std::string library = LibraryPath(dllFolder);
    Put(record.autoDialDll, library.c_str());
    Put(record.autoDialFunction, "AutoDialFunc");
    SetDevice(record, deviceType, deviceName);
    if (TakesCustomDialLibrary(entry))
        Put(record.customDialDll, library.c_str());

    const int rc = WriteWithDeviceRetry(ras, entry, record, DVRAS_SIZE_ENTRY);
    if (rc != 0)
        return rc;
    return UpdateDialEntryProperties(entry, ras, user, password, savePassword);
}

// Changes an entry in place: number, AutoDial library and login are replaced, the device only
// without keepDevice. A null ras also ends in -1, because DoesEntryExist answers false for it.
int CRasEntry::EditEntry(char* entry, CUT_RAS* ras, char* phone, char* deviceType, char* deviceName,
                         char* dllFolder, char* user, char* password, bool keepDevice,
                         bool savePassword, bool noCustomDial)
{
    if (!DoesEntryExist(ras, entry))
        return -1;
    uint32_t size = 0;
    ras->GetEntryProperties(entry, nullptr, &size);
    DvRasEntry record;
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_ENTRY;
    size = sizeof record;
    // What is not set below, such as options and country, keeps the value read here. The size left
    // by this call is the one the record is written back with.
    if (const int rc = ras->GetEntryProperties(entry, &record, &size))
        return rc;
    if (!keepDevice)
        SetDevice(record, deviceType, deviceName);
    Put(record.localNumber, phone);
    const std::string library = LibraryPath(dllFolder);
    Put(record.autoDialDll, library.c_str());
    Put(record.autoDialFunction, "AutoDialFunc");
    // For the product's entry noCustomDial empties the field; other entries keep the custom-dial
    // library they had.
    if (TakesCustomDialLibrary(entry))
        Put(record.customDialDll, noCustomDial ? "" : library.c_str());

    if (const int rc = WriteWithDeviceRetry(ras, entry, record, size))
        return rc;
    return UpdateDialEntryProperties(entry, ras, user, password, savePassword);
}

bool CRasEntry::DoesEntryExist(CUT_RAS* ras, char* entry)
{
    // The CUT_RAS method of the same name answers 0 for an entry that exists, so its result is
    // turned round here.
    return ras && ras->DoesEntryExist(entry) == 0;
}

int CRasEntry::UpdateDialEntryProperties(char* entry, CUT_RAS* ras, char* user, char* password,
                                         bool savePassword)
{
    if (!ras)
        return RASR_NULL_ARGUMENT;
    DvRasDialParams record;
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_DIAL_PARAMS;
    // Read first, so that fields not set below go back as they were stored.
    if (const int rc = ras->GetDialEntryParams(entry, &record, nullptr))
        return rc;
    Put(record.entryName, entry);
    Put(record.userName, user);
    Put(record.password, password);
    record.domain[0] = '\0';
    // The last argument is 1 when the password is not to be saved.
    const int rc = ras->SetDialEntryParams(entry, &record, savePassword ? 0 : 1);
    // Wipes the copy on the stack on success and failure alike; the caller's own string is left as
    // it is.
    std::memset(record.password, 0, sizeof record.password);
    return rc;
}

int CRasEntry::GetSimpleDialEntryProperties(char* entry, CUT_RAS* ras, char* user, char* password,
                                            bool& saved)
{
    if (!ras)
        return RASR_NULL_ARGUMENT;
    // The limit of 50 leaves one of the 51 bytes for the terminating zero. The code returned is
    // that of the user name; the password's is not passed on.
    ras->GetEntryPassword(entry, password, 50, saved);
    return ras->GetEntryUserName(entry, user, 50);
}

int CRasEntry::SetDefaultConnection(char* entry)
{
    platform::RegistryKey key;
    if (platform::RegistryKey::Create(platform::RegRoot::CurrentUser, kDefaultConnectionKey, key) !=
        platform::RegResult::Success)
        return 1;
    // Null is stored as an empty text of one byte, "abc" as four bytes.
    const std::string text = entry ? entry : "";
    // Stored with its terminating zero, as the system keeps its texts.
    const platform::RegResult rc = key.SetValue(kDefaultConnectionValue, platform::RegType::Text,
                                                text.c_str(), text.size() + 1);
    return rc == platform::RegResult::Success ? 0 : 1;
}

// A missing key or value is no error: the result is 0 and out is empty. The caller tells the cases
// apart by out[0], not by the return value.
int CRasEntry::GetDefaultConnection(char* out)
{
    if (!out)
        return 1;
    out[0] = '\0';
    platform::RegistryKey key;
    if (platform::RegistryKey::Open(platform::RegRoot::CurrentUser, kDefaultConnectionKey,
                                    platform::RegAccess::Read, key) != platform::RegResult::Success)
        return 0;
    char buffer[100];
    size_t size = sizeof buffer;
    platform::RegType type = platform::RegType::None;
    if (key.QueryValue(kDefaultConnectionValue, &type, buffer, &size) !=
            platform::RegResult::Success ||
        size == 0)
        return 0;
    // The stored text may lack its zero, so the search is bounded: 3 bytes "abc" give length 3, a
    // full buffer of 100 at most 99, which leaves room for the zero in out.
    const size_t length = strnlen(buffer, size < sizeof buffer ? size : sizeof buffer - 1);
    std::memcpy(out, buffer, length);
    out[length] = '\0';
    return 0;
}
