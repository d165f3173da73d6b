// RC4 is only in OpenSSL's low-level API (the EVP cipher needs the legacy provider)
#define OPENSSL_SUPPRESS_DEPRECATED
#include "platform/base/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rc4.h>

#include <stdexcept>

namespace platform
{
namespace
{
// One running digest of an OpenSSL algorithm.
struct DigestContext
{
    explicit DigestContext(const EVP_MD* algorithm) : md(algorithm), ctx(EVP_MD_CTX_new())
    {
        if (!ctx)
            throw std::bad_alloc();
        Reset();
    }
    ~DigestContext() { EVP_MD_CTX_free(ctx); }
    DigestContext(const DigestContext&) = delete;
    DigestContext& operator=(const DigestContext&) = delete;

    void Reset() { EVP_DigestInit_ex(ctx, md, nullptr); }
    void Update(const void* data, size_t size)
    {
        if (size)
            EVP_DigestUpdate(ctx, data, size);
    }
    template <size_t N> std::array<uint8_t, N> Final()
    {
        std::array<uint8_t, N> d{};
        unsigned len = 0;
        EVP_DigestFinal_ex(ctx, d.data(), &len);
        Reset();
        return d;
    }

    const EVP_MD* md;
    EVP_MD_CTX* ctx;
};
} // namespace

struct Md5::Impl : DigestContext
{
    Impl() : DigestContext(EVP_md5()) {}
};

Md5::Md5() : m_impl(std::make_unique<Impl>()) {}

Md5::~Md5() = default;

void Md5::Reset()
{
    m_impl->Reset();
}

void Md5::Update(const void* data, size_t size)
{
    m_impl->Update(data, size);
}

Md5Digest Md5::Final()
{
    return m_impl->Final<16>();
}

struct Sha256::Impl : DigestContext
{
    Impl() : DigestContext(EVP_sha256()) {}
};

Sha256::Sha256() : m_impl(std::make_unique<Impl>()) {}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size)
{
    m_impl->Update(data, size);
}

Sha256Digest Sha256::Final()
{
    return m_impl->Final<32>();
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
    Sha256 sha;
    sha.Update(data.data(), data.size());
    return sha.Final();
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
