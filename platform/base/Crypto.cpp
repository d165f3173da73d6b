// RC4 is only in OpenSSL's low-level API (the EVP cipher needs the legacy
// provider). The digests use it too: the first EVP digest loads OpenSSL's
// configuration and providers, a millisecond and 2 MB at every start for the
// one MD5 that the settings need.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/base/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

namespace platform
{
// Keeps OpenSSL's context out of the header. The constructor initialises it, so Update may follow
// at once.
struct Md5::Impl
{
    Impl() { MD5_Init(&ctx); }
    MD5_CTX ctx;
};

Md5::Md5() : m_impl(std::make_unique<Impl>()) {}

Md5::~Md5() = default;

void Md5::Reset()
{
    MD5_Init(&m_impl->ctx);
}

void Md5::Update(const void* data, size_t size)
{
    // An empty piece may come with a null pointer, as from a default string_view, and changes
    // nothing in the digest.
    if (size)
        MD5_Update(&m_impl->ctx, data, size);
}

Md5Digest Md5::Final()
{
    Md5Digest d{};
    MD5_Final(d.data(), &m_impl->ctx);
    // MD5_Final uses the context up; starting it anew lets the same object digest another message.
    Reset();
    return d;
}

struct Sha256::Impl
{
    Impl() { SHA256_Init(&ctx); }
    SHA256_CTX ctx;
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size)
{
    if (size)
        SHA256_Update(&m_impl->ctx, data, size);
}

Sha256Digest Sha256::Final()
{
    Sha256Digest d{};
    SHA256_Final(d.data(), &m_impl->ctx);
    // As in Md5, the finished context is started again for the next message.
    SHA256_Init(&m_impl->ctx);
    return d;
}

Md5Digest Md5Of(std::string_view data)
{
    Md5 md;
    md.Update(data.data(), data.size());
    return md.Final();
}

Sha1Digest Sha1Of(const void* data, size_t size)
{
    Sha1Digest d{};
    SHA1(static_cast<const unsigned char*>(data), size, d.data());
    return d;
}

std::array<uint8_t, 32> Sha256Of(std::string_view data)
{
    Sha256 sha;
    sha.Update(data.data(), data.size());
    return sha.Final();
}

std::array<uint8_t, 16> HmacMd5(std::string_view key, std::string_view data)
{
    std::array<uint8_t, 16> d{};
    unsigned len = 0;
    // MD5 yields 16 bytes, which fill the array exactly, so the length written to len is not
    // needed.
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), d.data(), &len);
    return d;
}

void Rc4(const uint8_t* key, size_t keyLength, const uint8_t* in, uint8_t* out, size_t size)
{
    RC4_KEY schedule;
    // The key stream begins anew here, so data split over two calls does not give the bytes of one
    // call over the whole. Applying the same key a second time restores the input.
    RC4_set_key(&schedule, static_cast<int>(keyLength), key);
    if (size)
        RC4(&schedule, size, in, out);
}

std::string HexLower(const uint8_t* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i)
    {
        // The high half comes first: 0xA7 becomes "a7".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}
} // namespace platform
