/*
 * Checks a module list's Ed25519 signature and keeps the version of the last accepted list in the
 * machine registry. PublicKeyHex supplies the key text that VerifySignature decodes and checks
 * against the exact bytes of the list. CompareListVersions orders two version texts, and
 * LastListVersion gives the stored one to compare with. None of these functions calls another, so
 * the order of verifying, comparing and storing rests with the caller.
 */
#include "updater/core/ListTrust.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "updater/core/UpdaterRegistry.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace list_trust
{
namespace
{
// The maker's module-list signing key (public half).
constexpr const char* kDefaultKey =
    "a82183116958ea39605756e6d87d67a21e984cbebbbef3149d2f76139ad2fd8d";

// Each pair of digits gives one byte, the high digit first: "a8" becomes 10 * 16 + 8 = 168. An odd
// length fails before out is touched; a bad digit fails midway and leaves the bytes decoded so far
// in out.
bool FromHex(const std::string& hex, std::vector<unsigned char>& out)
{
    if (hex.size() % 2 != 0)
        return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        const auto digit = [](char c) -> int
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// The numeric parts of a version; "3.0.10" -> 3, 0, 10.
std::vector<long long> Parts(const std::string& version)
{
    std::vector<long long> parts;
    size_t start = 0;
    for (;;)
    {
        // At the last part dot is npos, and substr cuts the oversized count at the end of the
        // text. An empty version still yields one part, so the result is never empty.
        const size_t dot = version.find_first_of(".,", start);
        parts.push_back(platform::ParseInt64(platform::Trim(version.substr(start, dot - start))));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}
} // namespace

std::string PublicKeyHex()
{
    const std::string value = platform::Trim(
        CUpdaterRegistry::ReadString(platform::RegRoot::LocalMachine, kTrustKey, kKeyValue, ""));
    // Only a blank setting falls back to the default. A malformed one is returned as it stands,
    // and VerifySignature then refuses every list.
    return value.empty() ? kDefaultKey : value;
}

bool VerifySignature(const std::string& data, const std::string& signature,
                     const std::string& publicKeyHex)
{
    std::vector<unsigned char> key;
    // The key arrives as hex but the signature as its 64 raw bytes.
    if (!FromHex(publicKeyHex, key) || key.size() != 32 || signature.size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
        EVP_PKEY_free);
    if (!pkey)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                      EVP_MD_CTX_free);
    // Ed25519 hashes internally, so no digest is named and the data must go through the one-shot
    // EVP_DigestVerify.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // Only 1 means a valid signature; errors can be negative, which a plain truth test would take
    // for success.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size()) == 1;
}

int CompareListVersions(const std::string& a, const std::string& b)
{
    const std::vector<long long> pa = Parts(a);
    const std::vector<long long> pb = Parts(b);
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i)
    {
        // Missing parts count as 0, so "3.0" equals "3", while "3.0.10" comes after "3.0.9"
        // because 10 > 9 as numbers.
        const long long x = i < pa.size() ? pa[i] : 0;
        const long long y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::string LastListVersion()
{
    return platform::Trim(CUpdaterRegistry::ReadString(platform::RegRoot::LocalMachine, kTrustKey,
                                                       kVersionValue, ""));
}

void StoreListVersion(const std::string& version)
{
    CUpdaterRegistry::WriteString(platform::RegRoot::LocalMachine, kTrustKey, kVersionValue,
                                  version);
}

void ForgetListVersion()
{
    (void)CUpdaterRegistry::DeleteValue(platform::RegRoot::LocalMachine, kTrustKey, kVersionValue);
    // The key also holds the public key setting, so it goes only when nothing else is left in it.
    CUpdaterRegistry::DeleteKeyIfEmpty(platform::RegRoot::LocalMachine, kTrustKey);
}
} // namespace list_trust
