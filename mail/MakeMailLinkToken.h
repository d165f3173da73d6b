#pragma once
#include <string>

// The login token of the web-mail link: the password's bytes RC4-enciphered
// with the MD5 digest of the user name and its terminating zero as key, in
// Base64, form-encoded. Returns the token's length (> 0) and the token; -1
// without user name or password, -2 or -3 when the Base64 text or its
// encoding came out empty.
int MakeMailLinkToken(const std::string& user, const std::string& password, std::string& token);
