#pragma once
#include "platform/base/Crypto.h"
#include "platform/net/NetExport.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform
{
// Why a server's certificate failed the standard check.
enum class TlsCertificateProblem
{
    None,
    Untrusted, // no chain to a trusted root (self-signed, unknown issuer)
    Expired,
    NotYetValid,
    WrongHost, // issued for another host name or address
    Other
};

// The certificate data a TLS layer hands up when it asks whether to go on:
// whoever takes the record from the layer owns it.
struct PLATFORM_NET_API TlsCertificate
{
    // short field names ("CN", "O") with their UTF-8 values, in the
    // certificate's order
    using Fields = std::vector<std::pair<std::string, std::string>>;
    Fields subject;
    Fields issuer;
    int64_t validFrom = 0; // seconds since 1970, UTC
    int64_t validUntil = 0;
    Sha1Digest fingerprint{}; // over the certificate's DER form
    TlsCertificateProblem problem = TlsCertificateProblem::None;
    std::string problemText; // the TLS library's words, for the log
    int requestId = 0;       // the layer's reference for the answer
};

// "CN=mail.example, O=Example"
PLATFORM_NET_API std::string FieldsText(const TlsCertificate::Fields& fields);
// "AB:CD:...", 20 pairs of upper-case hexadecimal digits
PLATFORM_NET_API std::string FingerprintText(const Sha1Digest& fingerprint);
} // namespace platform
