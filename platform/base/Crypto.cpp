// RC4 is only in OpenSSL's low-level API (the EVP cipher needs the legacy provider)
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/base/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rc4.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace platform
{
struct Md5::Impl
{
    EVP_MD_CTX* ctx = nullptr;
};

Md5::Md5() : m_impl(std::make_unique<Impl>())
{
    m_impl->ctx = EVP_MD_CTX_new();
    if (!m_impl->ctx)
        throw std::bad_alloc();
    Reset();
}

Md5::~Md5()
{
    EVP_MD_CTX_free(m_impl->ctx);
}

void Md5::Reset()
{
    EVP_DigestInit_ex(m_impl->ctx, EVP_md5(), nullptr);
}

void Md5::Update(const void* data, size_t size)
{
    if (size)
        EVP_DigestUpdate(m_impl->ctx, data, size);
}

Md5Digest Md5::Final()
{
    Md5Digest d{};
    unsigned len = 0;
    EVP_DigestFinal_ex(m_impl->ctx, d.data(), &len);
    Reset();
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
    unsigned len = 0;
    if (EVP_Digest(data, size, d.data(), &len, EVP_sha1(), nullptr) != 1 || len != d.size())
        throw std::runtime_error("SHA-1 is not available");
    return d;
}

std::array<uint8_t, 32> Sha256Of(std::string_view data)
{
    std::array<uint8_t, 32> d{};
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d.data());
    return d;
}

std::array<uint8_t, 16> HmacMd5(std::string_view key, std::string_view data)
{
    std::array<uint8_t, 16> d{};
    unsigned len = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), d.data(), &len);
    return d;
}

void Rc4(const uint8_t* key, size_t keyLength, const uint8_t* in, uint8_t* out, size_t size)
{
    RC4_KEY schedule;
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
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}
} // namespace platform
