#include "ui/core/SortListLogic.h"

#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <cstring>

namespace
{
bool AllDigits(const std::string& text)
{
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsDate(const std::string& text)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return false;
    for (size_t i : {0, 1, 3, 4, 6, 7, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

double ReadNumber(std::string text)
{
    for (char& c : text)
        if (c == ',')
            c = '.';
    return platform::ParseDouble(text);
}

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

int CompareCollated(const std::string& a, const std::string& b)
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
} // namespace

bool ParseListHeadings(const std::string& headings, std::vector<CListHeading>& out)
{
    out.clear();
    size_t at = 0;
    while (at < headings.size())
    {
        size_t end = headings.find(';', at);
        if (end == std::string::npos)
            end = headings.size();
        const std::string pair = headings.substr(at, end - at);
        const size_t comma = pair.rfind(',');
        bool ok = false;
        const int width =
            comma == std::string::npos ? 0 : platform::ParseInt(pair.substr(comma + 1), &ok);
        if (!ok)
            return false;
        out.push_back({pair.substr(0, comma), width});
        at = end + 1;
    }
    return true;
}

CSortKind SortKindOfColumn(int column, const std::vector<std::string>& texts)
{
    if (column == 1 || column == 2)
        return CSortKind::Number;
    bool digits = true;
    bool dates = !texts.empty();
    for (const std::string& text : texts)
    {
        digits = digits && AllDigits(text);
        dates = dates && IsDate(text);
    }
    if (digits)
        return CSortKind::Number;
    return dates ? CSortKind::Date : CSortKind::Text;
}

int CompareSortTexts(const std::string& a, const std::string& b, CSortKind kind)
{
    switch (kind)
    {
    case CSortKind::Number:
        return Order(ReadNumber(a), ReadNumber(b));
    case CSortKind::Date:
        for (auto [from, length] : {std::pair{6, 4}, {3, 2}, {0, 2}})
            if (int order = Order(platform::ParseInt(a.substr(from, length)),
                                  platform::ParseInt(b.substr(from, length))))
                return order;
        return 0;
    case CSortKind::Text:
        break;
    }
    return CompareCollated(a, b);
}

bool DecodeColumnWidths(const std::string& value, size_t columns, std::vector<int>& widths)
{
    auto word = [&](size_t index)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(value[index * 4 + i]);
        return v;
    };
    if (value.size() < 4 || word(0) != columns || value.size() != 4 * (columns + 1))
        return false;
    widths.clear();
    for (size_t i = 0; i < columns; ++i)
        widths.push_back(static_cast<int>(word(i + 1)));
    return true;
}

std::string EncodeColumnWidths(const std::vector<int>& widths)
{
    std::string out;
    auto put = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(static_cast<uint32_t>(widths.size()));
    for (int w : widths)
        put(static_cast<uint32_t>(w));
    return out;
}
