/*
 * Reads and writes the program's settings in the user and machine parts of the registry, and
 * enciphers texts that are to be stored. User writes go through WriteUserValue, which creates the
 * key path, opens the three key members, writes and closes them again. Text reads look up the
 * whole path at once without those members, and ReadString leaves its result in m_strValue. An
 * empty text is stored as one blank and turned back on reading, so the text paths in both
 * directions must keep to that. The crypt functions derive their key anew on each call from the
 * configured pass phrase or the default one.
 */
#include "config/Registry.h"

#include "config/DigestHelpers.h"
#include "platform/crypt/Crypt.h"

#include <cstring>
#include <vector>

using platform::RegAccess;
using platform::RegistryKey;
using platform::RegResult;
using platform::RegRoot;

namespace
{
// Longer texts (long filter lists, the pending report) are read whole, up to
// the store's bound, which is also the longest text a write takes.
constexpr size_t kMaxTextBytes = platform::kMaxTextBytes;
// Longer texts are cut to this many characters before they are enciphered.
constexpr size_t kCryptTextChars = 50;
// The most that is deciphered of a stored value; bytes beyond it are ignored.
constexpr size_t kCryptStoredBytes = 100;

// Builds the default pass phrase of the mailbox password at run time.
std::string DefaultCryptPassphrase()
{
    std::string p = "Z";
    for (char c : {'e', 't', '7', 'q', 'L', 'w', '4'})
        p += c;
    return p;
}

// The blank convention: an empty text is stored as one blank.
std::string_view StoredText(const std::string& text)
{
    // The view points into the caller's string, which must live until the write is done. A text of
    // exactly one blank is stored the same way as an empty one and reads back as empty.
    return text.empty() ? std::string_view(" ") : std::string_view(text);
}

// Passes on the platform's own result number, whereas OpenKeys reduces the result to 0 or 1.
int Code(RegResult r)
{
    return static_cast<int>(r);
}

// The context and the key belong to the caller, so both are still there when the key is used. The
// hash serves the derivation alone and goes at the end.
bool DeriveKey(const std::string& passphrase, platform::CryptContext& context,
               platform::CryptKey& key)
{
    if (!context.Acquire())
        return false;
    platform::CryptHash hash;
    // Hashes the characters without a terminating zero, unlike Rc4KeyFromPassphrase, so the two
    // must not be exchanged.
    return hash.Create(context) && hash.HashData(passphrase.data(), passphrase.size()) &&
           key.Derive(context, hash);
}
} // namespace

CRegistry::CRegistry() : m_strCryptPassphrase(DefaultCryptPassphrase()) {}

CRegistry::~CRegistry() = default;

int CRegistry::OpenKeys(RegRoot root, const char* product, RegAccess access)
{
    return OpenKeysResult(root, product, access) == RegResult::Success ? 0 : 1;
}

// Opens the path level by level, each key from the one above and all with the same access.
// Afterwards either all three members are open or none is, so callers need no cleanup after a
// failure.
RegResult CRegistry::OpenKeysResult(RegRoot root, const char* product, RegAccess access)
{
    CloseKeys();
    RegResult r = RegistryKey::Open(root, "Software", access, m_hKeySoftware);
    if (r == RegResult::Success)
        r = m_hKeySoftware.OpenSubKey("KORVX", access, m_hKeyMaker);
    if (r == RegResult::Success)
        r = m_hKeyMaker.OpenSubKey(product, access, m_hKeyProduct);
    if (r != RegResult::Success)
        CloseKeys();
    return r;
}

int CRegistry::OpenUserKeys(RegAccess access)
{
    return OpenKeys(RegRoot::CurrentUser, "Dalvano", access);
}

int CRegistry::OpenMachineKeys(RegAccess access)
{
    return OpenKeys(RegRoot::LocalMachine, "Dalvano2.0", access);
}

void CRegistry::CloseKeys()
{
    m_hKeyProduct.Close();
    m_hKeyMaker.Close();
    m_hKeySoftware.Close();
}

void CRegistry::CreateKeys()
{
    // nothing to report: a key that cannot be made fails the next read or write
    RegistryKey key;
    (void)RegistryKey::Create(RegRoot::CurrentUser, kUserKeyPath, key);
    (void)RegistryKey::Create(RegRoot::LocalMachine, kMachineKeyPath, key);
}

int CRegistry::WriteUserString(std::string_view name, const std::string& text)
{
    const std::string_view stored = StoredText(text);
    return WriteUserValue(name, platform::RegType::Text, stored.data(), stored.size(), false);
}

// The limit goes through WriteUserValue unchanged to CreateValue, which decides about an existing
// value in the same call as the write.
int CRegistry::CreateUserString(std::string_view name, const std::string& text, size_t keepLonger)
{
    const std::string_view stored = StoredText(text);
    return WriteUserValue(name, platform::RegType::Text, stored.data(), stored.size(), false,
                          keepLonger + 1);
}

int CRegistry::WriteUserValue(std::string_view name, platform::RegType type, const void* data,
                              size_t size, bool protectedKey, size_t keepFrom)
{
    // Makes sure that the path exists, since opening for writing does not create it.
    CreateKeys();
    RegResult r = OpenKeysResult(RegRoot::CurrentUser, "Dalvano", RegAccess::Write);
    if (r != RegResult::Success)
        return Code(r);
    RegistryKey sub;
    RegistryKey* key = &m_hKeyProduct;
    if (protectedKey)
    {
        // The product key stays open while its sub key is in use. If the sub key cannot be made,
        // the write below is skipped and this result is returned.
        r = m_hKeyProduct.CreateSubKey(kProtectedSubKey, sub);
        key = &sub;
    }
    if (r == RegResult::Success)
        r = key->CreateValue(name, type, data, size, keepFrom);
    CloseKeys();
    return Code(r);
}

bool CRegistry::ReadString(RegRoot root, const char* product, std::string_view name)
{
    // the whole key path in one look-up: every ranking reads the filter
    std::string text;
    if (platform::Registry::ReadText(root, std::string("Software\\KORVX\\") + product, name, text,
                                     kMaxTextBytes) != RegResult::Success)
        return false;
    // Assigned after a successful read only. After a failure m_strValue still holds the previous
    // text, so the caller must look at the return value.
    m_strValue = text == " " ? std::string() : std::move(text);
    return true;
}

bool CRegistry::ReadUserString(std::string_view name)
{
    return ReadString(RegRoot::CurrentUser, "Dalvano", name);
}

bool CRegistry::ReadMachineString(std::string_view name)
{
    return ReadString(RegRoot::LocalMachine, "Dalvano2.0", name);
}

// Returns false both when the key path cannot be opened and when the deletion itself fails.
bool CRegistry::DeleteUserValue(std::string_view name)
{
    if (OpenUserKeys(RegAccess::Write) != 0)
        return false;
    RegResult r = m_hKeyProduct.DeleteValue(name);
    CloseKeys();
    return r == RegResult::Success;
}

void CRegistry::ReadUserBinary(unsigned char* buffer, unsigned long* count, std::string_view name)
{
    ReadBinary(buffer, count, name, false);
}

int CRegistry::WriteUserBinary(const unsigned char* data, unsigned long count,
                               std::string_view name)
{
    return WriteUserValue(name, platform::RegType::Binary, data, count, false);
}

void CRegistry::ReadProtectedBinary(unsigned char* buffer, unsigned long* count,
                                    std::string_view name)
{
    ReadBinary(buffer, count, name, true);
}

// On entry count holds the size of the buffer, on return the number of bytes read.
void CRegistry::ReadBinary(unsigned char* buffer, unsigned long* count, std::string_view name,
                           bool protectedKey)
{
    if (!count)
        return;
    // The size is saved and count set to 0 before the first way out, so any failure from here on
    // reads as no data.
    size_t size = *count;
    *count = 0;
    if (!buffer || OpenUserKeys(RegAccess::Read) != 0)
        return;
    RegistryKey sub;
    const RegistryKey* key = &m_hKeyProduct;
    if (protectedKey)
    {
        if (m_hKeyProduct.OpenSubKey(kProtectedSubKey, RegAccess::Read, sub) != RegResult::Success)
        {
            // the reader creates the sub key, as the writers expect it to be there;
            // this read fails either way
            RegistryKey product;
            // m_hKeyProduct was opened for reading, so creating the sub key takes a second handle
            // with write access.
            if (m_hKeyMaker.OpenSubKey("Dalvano", RegAccess::Write, product) == RegResult::Success)
                (void)product.CreateSubKey(kProtectedSubKey, sub);
            CloseKeys();
            return;
        }
        key = &sub;
    }
    if (key->QueryValue(name, nullptr, buffer, &size) == RegResult::Success)
        *count = static_cast<unsigned long>(size);
    CloseKeys();
}

int CRegistry::WriteProtectedBinary(const unsigned char* data, unsigned long count,
                                    std::string_view name)
{
    return WriteUserValue(name, platform::RegType::Binary, data, count, true);
}

// Leaves m_strValue alone, unlike ReadMachineString. A missing value and a stored blank both come
// back as an empty string, so the caller cannot tell them apart.
std::string CRegistry::ReadMachineSetting(std::string_view name)
{
    std::string text;
    if (platform::Registry::ReadText(RegRoot::LocalMachine, kMachineKeyPath, name, text) !=
        RegResult::Success)
        return {};
    return text == " " ? std::string() : text;
}

// The setting is read on each call, so a change takes effect at once. Texts enciphered under the
// earlier phrase can then no longer be read.
std::string CRegistry::CryptPassphrase() const
{
    std::string configured = ReadMachineSetting(kCryptPassphraseValue);
    return configured.empty() ? m_strCryptPassphrase : configured;
}

void CRegistry::InitCryptContainer()
{
    // Set before the attempt, so the container is tried once per object even if that fails.
    // DeriveKey acquires a context of its own and reports a failure there.
    m_bCryptReady = true;
    platform::CryptContext context;
    if (context.Acquire())
        context.Release();
}

bool CRegistry::CryptEncryptText(const std::string& text, unsigned char* output,
                                 unsigned long* count)
{
    if (!m_bCryptReady)
        InitCryptContainer();
    if (!output || !count)
        return false;
    // A text of 60 characters loses its last 10 here, and the call still succeeds.
    std::vector<uint8_t> work(text.begin(), text.begin() + std::min(text.size(), kCryptTextChars));
    // On entry count is the room in output, compared with the shortened length. It is changed on
    // success only.
    if (*count < work.size())
        return false;
    platform::CryptContext context;
    platform::CryptKey key;
    // Enciphers in place with no spare room in work, so the cipher must not lengthen the data.
    if (!DeriveKey(CryptPassphrase(), context, key) || !key.Encrypt(work.data(), work.size(), true))
        return false;
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (!work.empty())
        std::memcpy(output, work.data(), work.size());
    *count = static_cast<unsigned long>(work.size());
    return true;
}

bool CRegistry::CryptDecryptText(const unsigned char* data, std::string& output,
                                 unsigned long count)
{
    output.clear();
    if (!m_bCryptReady)
        InitCryptContainer();
    // Null data is accepted together with a count of 0 and is then treated as an empty value.
    if (!data && count)
        return false;
    const size_t n = std::min<size_t>(count, kCryptStoredBytes);
    // One byte longer than the most that is copied and filled with zeros, so the text is
    // terminated even when all 100 bytes are used.
    uint8_t work[kCryptStoredBytes + 1] = {};
    if (n)
        std::memcpy(work, data, n);
    platform::CryptContext context;
    platform::CryptKey key;
    if (!DeriveKey(CryptPassphrase(), context, key) || !key.Decrypt(work, n, true))
        return false;
    // Takes the text up to its first zero byte. Any failure before this leaves output empty.
    output = reinterpret_cast<const char*>(work);
    return true;
}

// An empty text gives false, as Rc4EncryptString reports it with -1. No terminating zero is
// written, so the caller must remember the length.
bool CRegistry::Rc4EncryptText(const char* passphrase, const char* text, unsigned char* output)
{
    return Rc4EncryptString(passphrase, text, output) >= 0;
}

bool CRegistry::Rc4DecryptText(const char* passphrase, unsigned char* buffer, int count)
{
    if (!buffer)
        return false;
    // Deciphers in place and then writes a zero behind the data, so the buffer needs room for
    // count + 1 bytes.
    if (Rc4DecryptBuffer(passphrase, buffer, reinterpret_cast<char*>(buffer), count) < 0)
    {
        // Leaves an empty string behind, so that a caller who ignores the result does not take the
        // enciphered bytes for text. This also happens with a count of 0.
        buffer[0] = 0;
        return false;
    }
    return true;
}
