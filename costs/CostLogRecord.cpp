#include "costs/CostLogRecord.h"

#include "platform/base/DateTime.h"
#include "platform/base/Numbers.h"

namespace
{
// more than any cost has; a whole log of such costs still adds up in int64
constexpr size_t kMaxEuroDigits = 9;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal part of the start: it must hold a number, as the calendar needs one.
bool ReadPart(std::string_view text, int& value)
{
    bool ok = false;
    value = platform::ParseInt(text, &ok);
    return ok;
}
} // namespace

bool CCostLogRecord::ParseStart(Start& start) const
{
    const std::string_view text = fields[kStart];
    const size_t slash1 = text.find('/');
    const size_t slash2 = slash1 == std::string_view::npos ? slash1 : text.find('/', slash1 + 1);
    const size_t blank = slash2 == std::string_view::npos ? slash2 : text.find(' ', slash2 + 1);
    const size_t colon1 = blank == std::string_view::npos ? blank : text.find(':', blank + 1);
    const size_t colon2 = colon1 == std::string_view::npos ? colon1 : text.find(':', colon1 + 1);
    if (colon2 == std::string_view::npos)
        return false;
    const auto part = [&](size_t from, size_t to) { return text.substr(from, to - from); };
    Start s;
    if (!ReadPart(part(0, slash1), s.month) || !ReadPart(part(slash1 + 1, slash2), s.day) ||
        !ReadPart(part(slash2 + 1, blank), s.year) || !ReadPart(part(blank + 1, colon1), s.hour) ||
        !ReadPart(part(colon1 + 1, colon2), s.minute) ||
        !ReadPart(text.substr(colon2 + 1), s.second))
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
    return ParseMilliEuros(fields[kCost], milli);
}

bool CCostLogRecord::IsReadable() const
{
    Start start;
    int64_t milli = 0;
    return CostMilliEuros(milli) && ParseStart(start);
}
