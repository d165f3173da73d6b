/*
 * Converts between Windows-1252 and UTF-8 and offers ASCII-only case and trimming helpers. Both
 * directions share kHigh, which covers the 32 bytes where Windows-1252 differs from Latin-1; the
 * other bytes equal their code points. Decoding checks each UTF-8 sequence in full before ToCp1252
 * looks for its byte.
 */
#include "platform/base/Text.h"

#include <cstdint>

namespace platform
{
namespace
{
// code points of 0x80..0x9F; 0 where Windows-1252 leaves the byte undefined
const char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Picks the shortest form by range and spreads the bits six at a time: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Returns the byte as 0..255, or -1 when there is none; the int keeps -1 apart from byte 0xFF.
// 0x20AC is entry 0 of kHigh and gives 0x80.
int ToCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    // undefined bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to their C1 control points
    if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D)
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp && cp != 0)
            return 0x80 + i;
    return -1;
}
} // namespace

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (unsigned char c : text)
    {
        // An undefined byte such as 0x81 has a 0 in kHigh and is written as code point 0x81, which
        // ToCp1252 turns back, so every byte survives the round trip.
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            AppendUtf8(out, kHigh[c - 0x80] ? kHigh[c - 0x80] : c);
        else
            AppendUtf8(out, c);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char replacement)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
        {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the length. Continuation bytes and 0xC0, 0xC1, which could only
        // start overlong forms, get 0; the 0xE0 branch also catches 0xF5 and above, hence the
        // correction below.
        int len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        if (c >= 0xF5)
            len = 0;
        char32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        // The length is checked before the loop, so a sequence cut off by the end of the text is
        // never read past it.
        bool ok = len != 0 && i + len <= text.size();
        for (int k = 1; ok && k < len; ++k)
        {
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cc & 0x3F);
        }
        // overlong and surrogate forms are refused
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok)
        {
            out += replacement;
            ++i;
            continue;
        }
        const int b = ToCp1252(cp);
        // A well-formed character with no Windows-1252 byte costs one replacement for its whole
        // sequence, not one per byte.
        out += b < 0 ? replacement : static_cast<char>(b);
        i += len;
    }
    return out;
}

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Bytes from 0x80 up must be identical, so accented letters in different case are not equal.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string Trim(std::string_view text)
{
    const char* ws = " \t\r\n";
    const size_t b = text.find_first_not_of(ws);
    if (b == std::string_view::npos)
        return {};
    const size_t e = text.find_last_not_of(ws);
    // A non-blank character exists here, so e is at least b: " ab " has b = 1 and e = 2, which
    // takes 2 characters.
    return std::string(text.substr(b, e - b + 1));
}
} // namespace platform
