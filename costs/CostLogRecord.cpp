#include "costs/CostLogRecord.h"

#include "platform/base/DateTime.h"

#include <algorithm>
#include <cstring>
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

// Parts of digits, each behind the one before and its separator, from
// `i` on, as the writer puts them; `i` moves past them. The last part's
// separator is '\0' for none.
template <size_t N>
bool ReadPlainParts(std::string_view text, size_t& i, int* const (&parts)[N],
                    const char (&separators)[N])
{
    for (size_t part = 0; part < N; ++part)
    {
        const size_t first = i;
        int value = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            value = std::min(value * 10 + (text[i] - '0'), kTooLarge);
        if (i == first)
            return false;
        *parts[part] = value;
        if (separators[part] != '\0')
        {
            if (i == text.size() || text[i] != separators[part])
                return false;
            ++i;
        }
    }
    return true;
}

// The day of a start as the writer makes it, "month/day/year ".
bool ReadPlainDay(std::string_view text, size_t& i, CCostLogRecord::Start& s)
{
    return ReadPlainParts(text, i, {&s.month, &s.day, &s.year}, {'/', '/', ' '});
}

// The time of day of a start as the writer makes it, "hour:minute:second".
bool ReadPlainTime(std::string_view text, size_t& i, CCostLogRecord::Start& s)
{
    return ReadPlainParts(text, i, {&s.hour, &s.minute, &s.second}, {':', ':', '\0'});
}

// ReadPlainTime of a time whose parts have one or two digits, as every
// time the writer makes: false for any other, which ReadPlainTime reads.
bool ReadShortTime(std::string_view text, size_t i, CCostLogRecord::Start& s)
{
    const auto digit = [&text](size_t at) { return at < text.size() && IsDigit(text[at]); };
    const auto part = [&](int& value, char separator)
    {
        if (!digit(i))
            return false;
        value = text[i++] - '0';
        if (digit(i))
            value = value * 10 + (text[i++] - '0');
        if (digit(i))
            return false;
        if (separator == '\0')
            return true;
        return i < text.size() && text[i++] == separator;
    };
    return part(s.hour, ':') && part(s.minute, ':') && part(s.second, '\0');
}

// The start as the writer makes it, digits between the separators: read
// in one go. False when it holds anything else, which ParseStart then
// reads part by part.
bool ReadPlainStart(std::string_view text, CCostLogRecord::Start& s)
{
    size_t i = 0;
    return ReadPlainDay(text, i, s) && ReadPlainTime(text, i, s);
}

bool IsValidTime(const CCostLogRecord::Start& s)
{
    return s.hour >= 0 && s.hour <= 23 && s.minute >= 0 && s.minute <= 59 && s.second >= 0 &&
           s.second <= 59;
}

int64_t SecondsOfDay(const CCostLogRecord::Start& s)
{
    return s.hour * 3600 + s.minute * 60 + s.second;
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
        s.day > platform::DaysInMonth(s.year, s.month) || !IsValidTime(s))
        return false;
    start = s;
    return true;
}

int64_t CCostLogRecord::SecondsOf(const Start& start)
{
    static const int64_t base = platform::DaysFromCivil(1899, 12, 30);
    const int64_t days = platform::DaysFromCivil(start.year, start.month, start.day) - base;
    return days * 86400 + SecondsOfDay(start);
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
    // the writer's form, digits, '.' and three decimals, at once
    if (text.size() >= 5 && text.size() <= kMaxEuroDigits + 4 && text[text.size() - 4] == '.')
    {
        int64_t value = 0;
        bool digits = true;
        for (size_t i = 0; i < text.size(); ++i)
            if (i != text.size() - 4)
            {
                digits = digits && IsDigit(text[i]);
                value = value * 10 + (text[i] - '0');
            }
        if (digits)
        {
            milli = value;
            return true;
        }
    }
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

bool CCostLogStarts::Read(const CCostLogRecord& record, CCostLogRecord::Start& start,
                          int64_t& seconds)
{
    const std::string_view text = record.Get(CCostLogRecord::kStart);
    size_t i = m_dayLength;
    // a day is at least "1/1/100 ", eight bytes: two words cover it
    const auto word = [](const char* at)
    {
        uint64_t w = 0;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    if (i != 0 && text.size() > i && word(text.data()) == word(m_day) &&
        word(text.data() + i - 8) == word(m_day + i - 8))
    {
        CCostLogRecord::Start s = m_start;
        if (ReadShortTime(text, i, s) && IsValidTime(s))
        {
            start = s;
            seconds = m_daySeconds + SecondsOfDay(s);
            return true;
        }
    }
    if (!record.ParseStart(start))
        return false;
    seconds = CCostLogRecord::SecondsOf(start);
    // a day in the writer's form, so the same bytes are the same day
    CCostLogRecord::Start day;
    i = 0;
    m_dayLength = 0;
    if (ReadPlainDay(text, i, day) && i >= 8 && i <= sizeof m_day)
    {
        std::memcpy(m_day, text.data(), i);
        m_dayLength = i;
        m_start = start;
        m_daySeconds = seconds - SecondsOfDay(start);
    }
    return true;
}
