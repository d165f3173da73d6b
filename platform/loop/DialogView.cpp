#include "platform/loop/DialogView.h"

#include <algorithm>

namespace platform
{
// out of line, so the type information lives in this library alone
DialogHandler::~DialogHandler() = default;
DialogView::~DialogView() = default;

namespace
{
// The letters a Windows-1252 byte sorts as.
const char* SortLetters(unsigned char c)
{
    static const char* const kLatin1[64] = {
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i",  "i",
        "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y"};
    if (c >= 0xC0 && *kLatin1[c - 0xC0])
        return kLatin1[c - 0xC0];
    switch (c)
    {
    case 0x8A:
    case 0x9A:
        return "s";
    case 0x8C:
    case 0x9C:
        return "oe";
    case 0x8E:
    case 0x9E:
        return "z";
    case 0x9F:
        return "y";
    default:
        return nullptr;
    }
}

std::string SortKey(const std::string& text)
{
    std::string key;
    key.reserve(text.size());
    for (char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
            key += static_cast<char>(c - 'A' + 'a');
        else if (const char* letters = SortLetters(c))
            key += letters;
        else
            key += ch;
    }
    return key;
}

bool BytesBefore(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y)
        { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}
} // namespace

bool ListTextBefore(const std::string& a, const std::string& b)
{
    const std::string keyA = SortKey(a);
    const std::string keyB = SortKey(b);
    if (keyA != keyB)
        return BytesBefore(keyA, keyB);
    return BytesBefore(a, b);
}
} // namespace platform
