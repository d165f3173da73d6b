/*
 * Builds a small cipher service on MD5 and RC4. Control runs from an acquired context to a created
 * hash, then to a key derived from the hash's value, and a step taken too early returns false.
 */
#include "platform/crypt/Crypt.h"

#include <cstring>
#include <string>
#include <vector>

namespace platform
{
bool CryptContext::Acquire()
{
    // RFC 1321 and the common RC4 test vector
    static const uint8_t kRc4Expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
    const bool md5Ok = HexLower(Md5Of("abc")) == "900150983cd24fb0d6963f7d28e17f72";
    uint8_t out[9];
    Rc4(reinterpret_cast<const uint8_t*>("Key"), 3, reinterpret_cast<const uint8_t*>("Plaintext"),
        out, sizeof out);
    m_acquired = md5Ok && std::memcmp(out, kRc4Expected, sizeof out) == 0;
    return m_acquired;
}

bool CryptHash::Create(const CryptContext& context)
{
    // Clearing first means that a refused Create also drops the earlier hash.
    Destroy();
    if (!context.IsAcquired())
        return false;
    m_created = true;
    return true;
}

bool CryptHash::HashData(const void* data, size_t size)
{
    if (!m_created || m_finished)
        return false;
    m_md5.Update(data, size);
    return true;
}

bool CryptHash::GetValue(Md5Digest& digest) const
{
    if (!m_created)
        return false;
    // The digest is finalised once and kept, so repeated reads agree; from then on HashData
    // refuses more input.
    if (!m_finished)
    {
        auto* self = const_cast<CryptHash*>(this);
        self->m_value = self->m_md5.Final();
        self->m_finished = true;
    }
    digest = m_value;
    return true;
}

void CryptHash::Destroy()
{
    m_md5.Reset();
    m_value.fill(0);
    m_created = false;
    m_finished = false;
}

bool CryptKey::Derive(const CryptContext& context, const CryptHash& hash)
{
    Destroy();
    if (!context.IsAcquired() || !hash.GetValue(m_key))
        return false;
    m_valid = true;
    return true;
}

bool CryptKey::Encrypt(uint8_t* data, size_t size, bool final)
{
    if (!m_valid || (size && !data))
        return false;
    if (size)
    {
        // a fresh schedule each call: run the stream up to where the message stands
        std::vector<uint8_t> stream(m_offset + size, 0);
        Rc4(m_key.data(), m_key.size(), stream.data(), stream.data(), stream.size());
        for (size_t i = 0; i < size; ++i)
            data[i] ^= stream[m_offset + i];
        std::memset(stream.data(), 0, stream.size());
    }
    // A final call of size 0 still rewinds the stream.
    m_offset = final ? 0 : m_offset + size;
    return true;
}

void CryptKey::Destroy()
{
    m_key.fill(0);
    m_offset = 0;
    m_valid = false;
}
} // namespace platform
