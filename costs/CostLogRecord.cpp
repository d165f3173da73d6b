#include "costs/CostLogRecord.h"

#include "platform/base/DateTime.h"

#include <algorithm>
#include <iterator>

namespace
{
// more than any cost has; a whole log of such costs still adds up in int64
constexpr size_t kMaxEuroDigits = 9;
// more than any part of a date or time
constexpr int kTooLarge = 100000;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal part of the start, read as the C library reads a number:
// blanks, a sign, digits, and whatever follows. It must hold a digit, as
// the calendar needs a number; one too large for any part stays too large.
bool ReadPart(std::string_view text, int& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const size_t first = i;
    int magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kTooLarge);
    value = negative ? -magnitude : magnitude;
    return i > first;
}

// The start as the writer makes it, digits between the separators: read
// in one go. False when it holds anything else, which ParseStart then
// reads part by part.
bool ReadPlainStart(std::string_view text, CCostLogRecord::Start& s)
{
    static constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
    int* const parts[] = {&s.month, &s.day, &s.year, &s.hour, &s.minute, &s.second};
    size_t i = 0;
    for (size_t part = 0; part < std::size(parts); ++part)
    {
        const size_t first = i;
        int value = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            value = std::min(value * 10 + (text[i] - '0'), kTooLarge);
        if (i == first)
            return false;
        *parts[part] = value;
        if (part < std::size(kSeparators))
        {
            if (i == text.size() || text[i] != kSeparators[part])
                return false;
            ++i;
        }
    }
    return true;
}

// The start split at the first '/', the next '/', the next ' ', the next
// ':' and the next ':', each part read as a number.
bool ReadStartByParts(std::string_view text, CCostLogRecord::Start& s)
{
    static constexpr char kSeparators[] = {'/', '/', ' ', ':', ':'};
    size_t cut[std::size(kSeparators)];
    size_t found = 0;
    for (size_t i = 0; i < text.size() && found < std::size(kSeparators); ++i)
        if (text[i] == kSeparators[found])
            cut[found++] = i;
    if (found < std::size(kSeparators))
        return false;
    const auto part = [&](size_t from, size_t to) { return text.substr(from, to - from); };
    return ReadPart(part(0, cut[0]), s.month) && ReadPart(part(cut[0] + 1, cut[1]), s.day) &&
           ReadPart(part(cut[1] + 1, cut[2]), s.year) &&
           ReadPart(part(cut[2] + 1, cut[3]), s.hour) &&
           ReadPart(part(cut[3] + 1, cut[4]), s.minute) &&
           ReadPart(text.substr(cut[4] + 1), s.second);
}
} // namespace

bool CCostLogRecord::ParseStart(Start& start) const
{
    const std::string_view text = Get(kStart);
    Start s;
    if (!ReadPlainStart(text, s) && !ReadStartByParts(text, s))
        return false;
    if (s.year < 100 || s.year > 9999 || s.month < 1 || s.month > 12 || s.day < 1 ||
        s.day > platform::DaysInMonth(s.year, s.month) || s.hour < 0 || s.hour > 23 ||
        s.minute < 0 || s.minute > 59 || s.second < 0 || s.second > 59)
        return false;
    start = s;
    return true;
}

int64_t CCostLogRecord::SecondsOf(const Start& start)
{
    static const int64_t base = platform::DaysFromCivil(1899, 12, 30);
    const int64_t days = platform::DaysFromCivil(start.year, start.month, start.day) - base;
    return days * 86400 + start.hour * 3600 + start.minute * 60 + start.second;
}

bool CCostLogRecord::StartSeconds(int64_t& seconds) const
{
    Start start;
    if (!ParseStart(start))
        return false;
    seconds = SecondsOf(start);
    return true;
}

bool CCostLogRecord::ParseMilliEuros(std::string_view text, int64_t& milli)
{
    for (const char c : text)
        if (!IsDigit(c) && c != '.' && c != '-')
            return false;
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;
    int64_t euros = 0;
    size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        if (++digits > kMaxEuroDigits)
            return false;
        euros = euros * 10 + (text[i] - '0');
    }
    int64_t fraction = 0;
    if (i < text.size() && text[i] == '.')
    {
        ++i;
        int place = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++place)
        {
            if (place < 3)
                fraction = fraction * 10 + (text[i] - '0');
            else if (place == 3 && text[i] >= '5')
                fraction += 1; // half a milli-euro and more rounds up
        }
        for (; place < 3; ++place)
            fraction *= 10;
    }
    const int64_t value = euros * 1000 + fraction;
    milli = negative ? -value : value;
    return true;
}

bool CCostLogRecord::CostMilliEuros(int64_t& milli) const
{
    return ParseMilliEuros(Get(kCost), milli);
}

bool CCostLogRecord::IsReadable() const
{
    Start start;
    int64_t milli = 0;
    return CostMilliEuros(milli) && ParseStart(start);
}
