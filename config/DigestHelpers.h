#pragma once
#include "platform/base/Crypto.h"

#include <string>
#include <string_view>

// MD5 digest context; MD5Final clears it for the next MD5Init.
struct MD5Context
{
    platform::Md5 md;
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const unsigned char* input, unsigned int length);
void MD5Final(unsigned char digest[16], MD5Context* context);

// The RC4 key of a pass phrase: MD5 over its characters and its terminating zero.
void Rc4KeyFromPassphrase(unsigned char key[16], const char* passphrase);
// RC4 over count bytes with a fresh key schedule; enciphering and deciphering alike.
void Rc4Crypt(const unsigned char* input, unsigned char* output, int count, const char* passphrase);
// Enciphers the text's characters (no terminating zero); their count, or -1.
int Rc4EncryptString(const char* passphrase, const char* text, unsigned char* output);
// Deciphers count bytes and writes a zero byte after them; the count, or -1.
int Rc4DecryptBuffer(const char* passphrase, const unsigned char* input, char* output, int count);

// Base64 (RFC 4648 alphabet, no line breaks), zero-terminated; the number of characters.
int Base64Encode(const unsigned char* input, char* output, int count);
std::string Base64Encode(std::string_view input);

// Form encoding: blank to "+", the listed specials and control bytes to %XX.
// The output needs three bytes per input byte plus one; returns its length.
int UrlFormEncode(const char* text, char* output);
std::string UrlFormEncode(std::string_view text);

// Percent-encoding of everything but ASCII letters and digits, upper-case hex.
std::string UrlEncode(std::string_view text);
