#pragma once
#include "platform/base/Crypto.h"
#include "platform/crypt/CryptExport.h"

#include <cstddef>
#include <cstdint>

namespace platform
{
// The cipher service the settings use for the stored mailbox password: a
// context, an MD5 hash object over a pass phrase, and an RC4 stream key
// derived from that hash (its 16 digest bytes are the RC4 key).

class PLATFORM_CRYPT_API CryptContext
{
  public:
    // Makes the service ready; false when the digest or the cipher does not
    // give its known answers, so a broken crypto library is never trusted.
    bool Acquire();
    void Release() { m_acquired = false; }
    bool IsAcquired() const { return m_acquired; }

  private:
    bool m_acquired = false;
};

class PLATFORM_CRYPT_API CryptHash
{
  public:
    // An MD5 hash object; false without an acquired context.
    bool Create(const CryptContext& context);
    bool HashData(const void* data, size_t size);
    // False when the hash was not created.
    bool GetValue(Md5Digest& digest) const;
    void Destroy();

  private:
    Md5 m_md5;
    Md5Digest m_value{};
    bool m_created = false;
    bool m_finished = false;
};

class PLATFORM_CRYPT_API CryptKey
{
  public:
    ~CryptKey() { Destroy(); }
    // An RC4 key from the hash's value; false without a context or a hash.
    bool Derive(const CryptContext& context, const CryptHash& hash);
    // Enciphers or deciphers in place (RC4 is its own inverse). The keystream
    // runs on across calls until a call with `final` ends the message.
    bool Encrypt(uint8_t* data, size_t size, bool final);
    bool Decrypt(uint8_t* data, size_t size, bool final) { return Encrypt(data, size, final); }
    void Destroy();

  private:
    Md5Digest m_key{};
    uint64_t m_offset = 0;
    bool m_valid = false;
};
} // namespace platform
