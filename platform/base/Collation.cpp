#include "platform/base/Collation.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace platform
{
namespace
{
template <class T> int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Texts in the system's collation, as its text comparison orders names:
// first by the letters alone, without case and with accented letters as
// their base letters (umlauts among their vowels, "\xdf" as "ss"), symbols
// before digits before letters; on a tie the unaccented before the accented,
// then lower case before upper case, and last the bytes. Our own table of
// Windows-1252, so the order needs no locale of the user's system.
struct CollationUnit
{
    uint16_t primary;
    uint8_t accent;
    uint8_t upper;
};

struct CollationEntry
{
    uint16_t primary[2];
    uint8_t count;
    uint8_t accent;
    uint8_t upper;
};

uint16_t LetterWeight(char letter)
{
    return static_cast<uint16_t>(0x300 + (letter - 'a'));
}

const CollationEntry* CollationTable()
{
    static const auto* table = []
    {
        static CollationEntry t[256];
        for (int c = 0; c < 256; ++c)
            t[c] = {{static_cast<uint16_t>(c < 0x20 || c == 0x7F ? c : 0x100 + c), 0}, 1, 0, 0};
        for (int d = 0; d < 10; ++d)
            t['0' + d].primary[0] = static_cast<uint16_t>(0x200 + d);
        for (char c = 'a'; c <= 'z'; ++c)
        {
            t[static_cast<unsigned char>(c)].primary[0] = LetterWeight(c);
            t[static_cast<unsigned char>(c - 'a' + 'A')] = {{LetterWeight(c), 0}, 1, 0, 1};
        }
        // accented letters: their base letters, marked by their own code
        const auto set = [&](int code, const char* base, bool upper)
        {
            CollationEntry& e = t[code];
            e.count = base[1] ? 2 : 1;
            e.primary[0] = LetterWeight(base[0]);
            e.primary[1] = base[1] ? LetterWeight(base[1]) : 0;
            e.accent = static_cast<uint8_t>(code);
            e.upper = upper ? 1 : 0;
        };
        const char* const upperBases[32] = {"a", "a", "a", "a", "a", "a", "ae", "c", "e",  "e", "e",
                                            "e", "i", "i", "i", "i", "d", "n",  "o", "o",  "o", "o",
                                            "o", "",  "o", "u", "u", "u", "u",  "y", "th", "ss"};
        for (int i = 0; i < 32; ++i)
        {
            if (!upperBases[i][0])
                continue; // the multiplication and division signs
            set(0xC0 + i, upperBases[i], i != 0x1F);
            if (i != 0x1F)
                set(0xE0 + i, upperBases[i], false);
        }
        set(0xFF, "y", false);
        set(0x9F, "y", true);
        set(0x8A, "s", true);
        set(0x9A, "s", false);
        set(0x8C, "oe", true);
        set(0x9C, "oe", false);
        set(0x8E, "z", true);
        set(0x9E, "z", false);
        set(0x83, "f", false);
        set(0xAA, "a", false);
        set(0xBA, "o", false);
        return t;
    }();
    return table;
}

std::vector<CollationUnit> CollationUnits(const std::string& text)
{
    const CollationEntry* table = CollationTable();
    std::vector<CollationUnit> units;
    units.reserve(text.size() + 2);
    for (char c : text)
    {
        const CollationEntry& e = table[static_cast<unsigned char>(c)];
        units.push_back({e.primary[0], e.accent, e.upper});
        if (e.count == 2)
            units.push_back({e.primary[1], 0, e.upper});
    }
    return units;
}

} // namespace

int CompareTexts(const std::string& a, const std::string& b)
{
    const std::vector<CollationUnit> ua = CollationUnits(a), ub = CollationUnits(b);
    const auto level = [&](auto key)
    {
        for (size_t i = 0; i < ua.size() && i < ub.size(); ++i)
            if (int order = Order(key(ua[i]), key(ub[i])))
                return order;
        return Order(ua.size(), ub.size());
    };
    if (int order = level([](const CollationUnit& u) { return u.primary; }))
        return order;
    if (int order = level([](const CollationUnit& u) { return u.accent; }))
        return order;
    if (int order = level([](const CollationUnit& u) { return u.upper; }))
        return order;
    return Order(std::strcmp(a.c_str(), b.c_str()), 0);
}
} // namespace platform
