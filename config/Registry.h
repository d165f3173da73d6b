#pragma once
#include "platform/registry/Registry.h"

#include <cstdint>
#include <string>
#include <string_view>

// The main program's door to its stored configuration: text values under the
// per-user product key, the installation folder under the machine key, binary
// values under the per-user key and its protected sub key, the enciphered
// mailbox password and the RC4 text cipher. Every call opens the keys it
// needs and closes them again, so short-lived instances are cheap. No lock:
// two calls on one object must not overlap.
class CRegistry
{
  public:
    CRegistry();
    virtual ~CRegistry();

    // 0 when "Software", "KORVX" and the product key are open, 1 otherwise
    // (whatever was opened is closed again).
    int OpenUserKeys(platform::RegAccess access = platform::RegAccess::Read);
    int OpenMachineKeys(platform::RegAccess access = platform::RegAccess::Read);
    void CloseKeys();
    // Creates the maker and product keys under both roots where missing.
    void CreateKeys();

    // Writes a text; an empty text is stored as one blank. 0 on success; a
    // text over 64 KiB is refused (the value stays as it was).
    int WriteUserString(std::string_view name, const std::string& text);
    // Writes the text unless the value holds one of more than keepLonger
    // bytes; of several processes that do this at once, one writes and the
    // others keep its text. 0 when the value holds a text that long now.
    int CreateUserString(std::string_view name, const std::string& text, size_t keepLonger);
    // True and m_strValue set (a lone blank reads as empty) when the value
    // exists and holds at most 64 KiB.
    bool ReadUserString(std::string_view name);
    bool ReadMachineString(std::string_view name);
    bool DeleteUserValue(std::string_view name);
    const std::string& GetValue() const { return m_strValue; }

    // Reads into the caller's buffer of *count bytes; *count is the value's
    // size, or 0 when it is missing or does not fit.
    void ReadUserBinary(unsigned char* buffer, unsigned long* count, std::string_view name);
    int WriteUserBinary(const unsigned char* data, unsigned long count, std::string_view name);
    // The same in the sub key "SecurityDialerprotectionSettings", which a read
    // creates when it is missing; the write answers the result of the write.
    void ReadProtectedBinary(unsigned char* buffer, unsigned long* count, std::string_view name);
    int WriteProtectedBinary(const unsigned char* data, unsigned long count, std::string_view name);

    // Enciphers the first 50 characters into the caller's buffer of *count
    // bytes; false (buffer and count untouched) on any failure.
    bool CryptEncryptText(const std::string& text, unsigned char* output, unsigned long* count);
    // Deciphers up to 100 bytes; the text ends at its first zero byte. False
    // and an empty text on failure.
    bool CryptDecryptText(const unsigned char* data, std::string& output, unsigned long count);

    // The RC4 text cipher: the output gets as many bytes as the text has.
    bool Rc4EncryptText(const char* passphrase, const char* text, unsigned char* output);
    // Deciphers in place; the buffer holds count + 1 bytes, a zero goes after
    // the text. On failure the first byte becomes zero.
    bool Rc4DecryptText(const char* passphrase, unsigned char* buffer, int count);

    // Prepares the cipher service once per object; sets m_bCryptReady first.
    void InitCryptContainer();

    static constexpr const char* kUserKeyPath = "Software\\KORVX\\Dalvano";
    static constexpr const char* kMachineKeyPath = "Software\\KORVX\\Dalvano2.0";
    static constexpr const char* kProtectedSubKey = "SecurityDialerprotectionSettings";
    // Machine-wide settings that replace the built-in pass phrases when present.
    static constexpr const char* kCryptPassphraseValue = "CryptPassphrase";
    static constexpr const char* kProtectionKeyValue = "ProtectionKey";

  protected:
    // The pass phrase of the stored mailbox password: the machine-wide
    // setting when present, else the built-in one.
    std::string CryptPassphrase() const;
    // A machine-wide text without touching m_strValue; empty when missing.
    static std::string ReadMachineSetting(std::string_view name);

    platform::RegistryKey m_hKeySoftware;
    platform::RegistryKey m_hKeyMaker;
    platform::RegistryKey m_hKeyProduct;
    bool m_bCryptReady = false;
    std::string m_strValue;
    std::string m_strCryptPassphrase;

  private:
    int OpenKeys(platform::RegRoot root, const char* product, platform::RegAccess access);
    platform::RegResult OpenKeysResult(platform::RegRoot root, const char* product,
                                       platform::RegAccess access);
    bool ReadString(platform::RegRoot root, const char* product, std::string_view name);
    // keepFrom as platform::RegistryKey::CreateValue; SIZE_MAX replaces any value
    int WriteUserValue(std::string_view name, platform::RegType type, const void* data, size_t size,
                       bool protectedKey, size_t keepFrom = SIZE_MAX);
    void ReadBinary(unsigned char* buffer, unsigned long* count, std::string_view name,
                    bool protectedKey);
};
