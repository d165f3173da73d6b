#pragma once
#include "platform/base/BaseExport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform
{
using Md5Digest = std::array<uint8_t, 16>;
using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;

// Incremental MD5 over OpenSSL.
class PLATFORM_BASE_API Md5
{
  public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void Reset();
    void Update(const void* data, size_t size);
    Md5Digest Final(); // also resets

  private:
    struct DALVANO_HIDDEN Impl;
    std::unique_ptr<Impl> m_impl;
};

// Incremental SHA-256 over OpenSSL, for data read piece by piece.
class PLATFORM_BASE_API Sha256
{
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Update(const void* data, size_t size);
    Sha256Digest Final(); // also resets

  private:
    struct DALVANO_HIDDEN Impl;
    std::unique_ptr<Impl> m_impl;
};

PLATFORM_BASE_API Md5Digest Md5Of(std::string_view data);
// SHA-1 stays for what names a thing by it (a certificate's fingerprint); it
// is no longer a safe digest to check data with.
PLATFORM_BASE_API Sha1Digest Sha1Of(const void* data, size_t size);
inline Sha1Digest Sha1Of(std::string_view data)
{
    return Sha1Of(data.data(), data.size());
}
PLATFORM_BASE_API std::array<uint8_t, 32> Sha256Of(std::string_view data);
PLATFORM_BASE_API std::array<uint8_t, 16> HmacMd5(std::string_view key, std::string_view data);
// RC4 over the bytes with a fresh key schedule each call; in and out may be the same.
PLATFORM_BASE_API void Rc4(const uint8_t* key, size_t keyLength, const uint8_t* in, uint8_t* out,
                           size_t size);

PLATFORM_BASE_API std::string HexLower(const uint8_t* data, size_t size);
template <size_t N> std::string HexLower(const std::array<uint8_t, N>& a)
{
    return HexLower(a.data(), N);
}
} // namespace platform
