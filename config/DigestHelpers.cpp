/*
 * Offers MD5, RC4, Base64 and two URL encodings as plain functions over caller-supplied buffers,
 * with string versions for most of the encodings. The RC4 functions for texts and buffers check
 * their arguments and pass on to Rc4Crypt, which makes the key from the MD5 of the pass phrase.
 * The buffer versions do not check for room, so the caller must provide the largest size the
 * result can take. The string versions of Base64Encode and UrlFormEncode do that and then call the
 * buffer versions.
 */
#include "config/DigestHelpers.h"

#include <cstring>
#include <vector>

namespace
{
const char kHex[] = "0123456789ABCDEF";

// The parameter must be unsigned: as a signed char, bytes from 0x80 up would be negative and count
// as control bytes. Of those bytes only the listed ones are escaped, so the form output is not
// always ASCII. The blank is missing because UrlFormEncode deals with it first.
bool NeedsFormEscape(unsigned char c)
{
    // control bytes would break the form's fields and lines
    if (c < 0x20 || c == 0x7F)
        return true;
    switch (c)
    {
    case '%':
    case '<':
    case '>':
    case '?':
    case '&':
    case '+':
    case '=':
    case '"':
    case '|':
    case '#':
    case 0xE4:
    case 0xC4:
    case 0xF6:
    case 0xD6:
    case 0xFC:
    case 0xDC:
    case 0xDF:
        return true;
    default:
        return false;
    }
}
} // namespace

void MD5Init(MD5Context* context)
{
    context->md.Reset();
}

void MD5Update(MD5Context* context, const unsigned char* input, unsigned int length)
{
    context->md.Update(input, length);
}

void MD5Final(unsigned char digest[16], MD5Context* context)
{
    const platform::Md5Digest d = context->md.Final();
    std::memcpy(digest, d.data(), d.size());
}

void Rc4KeyFromPassphrase(unsigned char key[16], const char* passphrase)
{
    MD5Context ctx;
    MD5Init(&ctx);
    // The added 1 takes in the terminating zero, so a phrase of 8 characters hashes 9 bytes.
    // Without it the key would differ, and data enciphered earlier could not be read.
    MD5Update(&ctx, reinterpret_cast<const unsigned char*>(passphrase),
              static_cast<unsigned>(std::strlen(passphrase) + 1));
    MD5Final(key, &ctx);
}

// The key stream starts afresh on each call, so data enciphered in one call cannot be deciphered
// in several pieces.
void Rc4Crypt(const unsigned char* input, unsigned char* output, int count, const char* passphrase)
{
    // A negative count would become a huge size in the cast below.
    if (count <= 0)
        return;
    unsigned char key[16];
    Rc4KeyFromPassphrase(key, passphrase);
    platform::Rc4(key, sizeof key, input, output, static_cast<size_t>(count));
}

int Rc4EncryptString(const char* passphrase, const char* text, unsigned char* output)
{
    // An empty text or pass phrase counts as an error, so a result of 0 never occurs.
    if (!passphrase || !*passphrase || !text || !*text || !output)
        return -1;
    const int n = static_cast<int>(std::strlen(text));
    // The result may contain zero bytes, so the caller has to keep the returned length and cannot
    // measure it later.
    Rc4Crypt(reinterpret_cast<const unsigned char*>(text), output, n, passphrase);
    return n;
}

int Rc4DecryptBuffer(const char* passphrase, const unsigned char* input, char* output, int count)
{
    if (!passphrase || !*passphrase || count <= 0 || !output || !input)
        return -1;
    Rc4Crypt(input, reinterpret_cast<unsigned char*>(output), count, passphrase);
    // The output needs count + 1 bytes because of this zero.
    output[count] = '\0';
    return count;
}

int Base64Encode(const unsigned char* input, char* output, int count)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    int o = 0;
    int i = 0;
    for (; i + 2 < count; i += 3)
    {
        // Three bytes form 24 bits, which are read as four groups of six. "Man" is 4D 61 6E and
        // gives "TWFu".
        const unsigned v = (input[i] << 16) | (input[i + 1] << 8) | input[i + 2];
        output[o++] = alphabet[(v >> 18) & 63];
        output[o++] = alphabet[(v >> 12) & 63];
        output[o++] = alphabet[(v >> 6) & 63];
        output[o++] = alphabet[v & 63];
    }
    // One byte left over gives two characters and two pads: "M" becomes "TQ==". With a count of 0
    // neither branch runs and the result is an empty string.
    if (count - i == 1)
    {
        const unsigned v = input[i] << 16;
        output[o++] = alphabet[(v >> 18) & 63];
        output[o++] = alphabet[(v >> 12) & 63];
        output[o++] = '=';
        output[o++] = '=';
    }
    else if (count - i == 2)
    {
        // Two bytes left over give three characters and one pad: "Ma" becomes "TWE=".
        const unsigned v = (input[i] << 16) | (input[i + 1] << 8);
        output[o++] = alphabet[(v >> 18) & 63];
        output[o++] = alphabet[(v >> 12) & 63];
        output[o++] = alphabet[(v >> 6) & 63];
        output[o++] = '=';
    }
    output[o] = '\0';
    return o;
}

std::string Base64Encode(std::string_view input)
{
    // Rounds up to whole groups of three before multiplying, plus one for the final zero: 4 bytes
    // need 2 * 4 + 1 = 9.
    std::vector<char> out((input.size() + 2) / 3 * 4 + 1);
    const int n = Base64Encode(reinterpret_cast<const unsigned char*>(input.data()), out.data(),
                               static_cast<int>(input.size()));
    return std::string(out.data(), static_cast<size_t>(n));
}

// A real plus sign comes out as %2B, so a "+" in the result stands for a blank and nothing else.
int UrlFormEncode(const char* text, char* output)
{
    int o = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    {
        if (*p == ' ')
            output[o++] = '+';
        else if (NeedsFormEscape(*p))
        {
            output[o++] = '%';
            output[o++] = kHex[*p >> 4];
            output[o++] = kHex[*p & 15];
        }
        else
            output[o++] = static_cast<char>(*p);
    }
    output[o] = '\0';
    return o;
}

std::string UrlFormEncode(std::string_view text)
{
    // an embedded zero ends the text, as it would for the zero-terminated form
    const std::string s(text.substr(0, text.find('\0')));
    // The largest case, in which each byte becomes %XX, plus the final zero.
    std::vector<char> out(s.size() * 3 + 1);
    const int n = UrlFormEncode(s.c_str(), out.data());
    return std::string(out.data(), static_cast<size_t>(n));
}

// Unlike the form encoding, a blank becomes %20 here and a zero byte becomes %00 without ending
// the text.
std::string UrlEncode(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 3 + 1);
    for (unsigned char c : text)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
