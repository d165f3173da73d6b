/*
 * Turns certificate names and fingerprints into text for people; values are not escaped, so the
 * result is not meant to be parsed back.
 */
#include "platform/net/TlsCertificate.h"

namespace platform
{
std::string FieldsText(const TlsCertificate::Fields& fields)
{
    std::string text;
    for (const auto& [name, value] : fields)
    {
        if (!text.empty())
            text += ", ";
        text += name + "=" + value;
    }
    return text;
}

std::string FingerprintText(const Sha1Digest& fingerprint)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t b : fingerprint)
    {
        if (!text.empty())
            text += ':';
        // High half first: 0xA7 gives 'A', then '7'.
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}
} // namespace platform
