/*
 * Builds the web-mail token by enciphering, Base64 and form encoding in turn, and writes the
 * caller's token only when all steps succeeded.
 */
#include "mail/MakeMailLinkToken.h"

#include "config/DigestHelpers.h"

#include <utility>

int MakeMailLinkToken(const std::string& user, const std::string& password, std::string& token)
{
    if (user.empty() || password.empty())
        return -1;
    std::string cipher(password.size(), '\0');
    Rc4Crypt(reinterpret_cast<const unsigned char*>(password.data()),
             reinterpret_cast<unsigned char*>(cipher.data()), static_cast<int>(password.size()),
             user.c_str());
    const std::string base64 = Base64Encode(cipher);
    if (base64.empty())
        return -2;
    // Base64 can contain "+", "/" and "=", which have meanings of their own in a link.
    std::string encoded = UrlFormEncode(base64);
    if (encoded.empty())
        return -3;
    token = std::move(encoded);
    return static_cast<int>(token.size());
}
