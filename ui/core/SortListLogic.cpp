/*
 * Holds the sorting and column rules of a list as plain functions on strings. SortKindOfColumn
 * picks one kind from all texts of a column, and that kind is then passed to CompareSortTexts for
 * each pair of rows. The heading and width functions translate between stored strings and vectors
 * and keep no state.
 */
#include "ui/core/SortListLogic.h"

#include "platform/base/Collation.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"

#include <charconv>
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

template <class T> int Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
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
        // The last comma separates the width, so a heading may contain commas itself: "a,b,36"
        // gives "a,b" and 36.
        const size_t comma = pair.rfind(',');
        bool ok = false;
        const int width =
            comma == std::string::npos ? 0 : platform::ParseInt(pair.substr(comma + 1), &ok);
        // On failure out keeps the pairs read before the bad one. An empty string or a final ";"
        // is no failure.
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
    // An empty text passes as digits but not as a date: one empty cell turns a date column into a
    // text column, while a column without any texts sorts as numbers.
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

double SortNumberOf(const std::string& text)
{
    // Most texts begin with digits and have no decimal comma: read in place.
    // Both readings round correctly, so they give the same number; a hex
    // number is left to the C library, which reads it.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9' && text.find(',') == std::string::npos &&
        !(text.size() > 1 && (text[1] == 'x' || text[1] == 'X')))
    {
        double value = 0;
        // Characters left after the number are no error here; a value out of range is, and goes on
        // to the reading below.
        if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
            return value;
    }
    std::string number = text;
    for (char& c : number)
        if (c == ',')
            c = '.';
    return platform::ParseDouble(number);
}

int CompareSortTexts(const std::string& a, const std::string& b, CSortKind kind)
{
    switch (kind)
    {
    case CSortKind::Number:
        return Order(SortNumberOf(a), SortNumberOf(b));
    case CSortKind::Date:
        // Year, then month, then day: 31/12/2023 comes before 01/01/2024 because 2023 < 2024
        // decides at once. The fixed positions need texts in the form IsDate accepts; substr
        // throws on one shorter than six characters.
        for (auto [from, length] : {std::pair{6, 4}, {3, 2}, {0, 2}})
            if (int order = Order(platform::ParseInt(a.substr(from, length)),
                                  platform::ParseInt(b.substr(from, length))))
                return order;
        return 0;
    case CSortKind::Text:
        break;
    }
    return platform::CompareTexts(a, b);
}

bool DecodeColumnWidths(const std::string& value, size_t columns, std::vector<int>& widths)
{
    auto word = [&](size_t index)
    {
        uint32_t v = 0;
        // Starts at the highest byte. The cast keeps bytes from 0x80 up from being sign-extended
        // over the others.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(value[index * 4 + i]);
        return v;
    };
    // The length test comes first because word(0) reads four bytes. Two columns need 4 * (2 + 1) =
    // 12 bytes.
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
