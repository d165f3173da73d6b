#include "clock/NtpTimestamp.h"

#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"

#include <cmath>
#include <string_view>

namespace
{
constexpr int64_t kSecondsPerDay = 86400;
constexpr double kFractionUnit = 4294967296.0; // 2^32
// 1 January 1900 is day 2 of the date values (30 December 1899 is day 0)
constexpr int64_t kDateOf1900 = 2;
// a seconds field below this lies in the era after 7 February 2036
constexpr uint32_t kEraPivot = 0x80000000u;
// How far below zero a round trip may come out: our times are whole
// milliseconds and may stand for a moment while the server's run on; a
// server that claims to have held our request longer than that is refused.
constexpr double kRoundTripSlackSeconds = 0.5;

// Days since 1 January 1900 of a civil date, and back (proleptic Gregorian).
int64_t DaysFrom1900(int year, int month, int day)
{
    return platform::DaysFromCivil(year, month, day) - platform::DaysFromCivil(1900, 1, 1);
}
} // namespace

CNtpTimestamp CNtpTimestamp::FromUtc(const CNtpCalendar& utc)
{
    const int64_t days = DaysFrom1900(utc.year, utc.month, utc.day);
    const int64_t seconds = ((days * 24 + utc.hour) * 60 + utc.minute) * 60 + utc.second;
    const uint64_t fraction =
        (static_cast<uint64_t>(utc.millisecond) * (uint64_t{1} << 32) + 500) / 1000;
    return CNtpTimestamp((static_cast<uint64_t>(seconds) << 32) + fraction);
}

CNtpTimestamp CNtpTimestamp::FromUtcDate(double date)
{
    const platform::DateParts p = platform::SplitDate(date);
    CNtpCalendar utc;
    utc.year = p.year;
    utc.month = p.month;
    utc.day = p.day;
    utc.hour = p.hour;
    utc.minute = p.minute;
    utc.second = p.second;
    utc.millisecond = p.millisecond;
    return FromUtc(utc);
}

CNtpTimestamp CNtpTimestamp::Now()
{
    return FromUtcDate(platform::GetClock().UtcNow());
}

CNtpCalendar CNtpTimestamp::ToUtc() const
{
    int64_t seconds = Seconds();
    if (Seconds() < kEraPivot)
        seconds += int64_t{1} << 32;
    CNtpCalendar utc;
    utc.second = static_cast<int>(seconds % 60);
    utc.minute = static_cast<int>(seconds / 60 % 60);
    utc.hour = static_cast<int>(seconds / 3600 % 24);
    const int64_t days = seconds / kSecondsPerDay;
    const platform::DateParts p = platform::SplitDate(static_cast<double>(days + kDateOf1900));
    utc.year = p.year;
    utc.month = p.month;
    utc.day = p.day;
    utc.weekday = static_cast<int>((days + 1) % 7); // 1 January 1900 was a Monday
    const double fraction = static_cast<double>(m_value & 0xFFFFFFFFu);
    utc.millisecond = static_cast<int>(fraction * 1000.0 / kFractionUnit + 0.5);
    if (utc.millisecond > 999)
        utc.millisecond = 999;
    return utc;
}

double CNtpTimestamp::ToUtcDate() const
{
    const CNtpCalendar utc = ToUtc();
    return platform::MakeDate(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second) +
           utc.millisecond / (1000.0 * kSecondsPerDay);
}

CNtpTimestamp CNtpTimestamp::FromWire(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return CNtpTimestamp(value);
}

void CNtpTimestamp::ToWire(uint8_t* bytes) const
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(m_value >> (56 - 8 * i));
}

double operator-(const CNtpTimestamp& a, const CNtpTimestamp& b)
{
    // wrapping difference, so an exchange across the era boundary stays right
    const auto difference = static_cast<int64_t>(a.m_value - b.m_value);
    const uint64_t magnitude =
        difference < 0 ? ~static_cast<uint64_t>(difference) + 1 : static_cast<uint64_t>(difference);
    const double seconds = static_cast<double>(magnitude >> 32) +
                           static_cast<double>(magnitude & 0xFFFFFFFFu) / kFractionUnit;
    return difference < 0 ? -seconds : seconds;
}

CNtpTimestamp CNtpTimestamp::Plus(double seconds) const
{
    const double magnitude = std::fabs(seconds);
    const double whole = std::floor(magnitude);
    const uint64_t delta = (static_cast<uint64_t>(whole) << 32) +
                           static_cast<uint64_t>((magnitude - whole) * 4294967295.0);
    return CNtpTimestamp(seconds < 0 ? m_value - delta : m_value + delta);
}

bool CNtpReply::Parse(const uint8_t* data, size_t size, const CNtpTimestamp& sent,
                      const CNtpTimestamp& destination, CNtpReply& reply, bool* kissOfDeath)
{
    constexpr size_t kHeaderBytes = 48;
    if (kissOfDeath)
        *kissOfDeath = false;
    if (!data || size < kHeaderBytes)
        return false;
    const int leap = data[0] >> 6;
    const int mode = data[0] & 7;
    const int stratum = data[1];
    CNtpReply parsed;
    parsed.originate = CNtpTimestamp::FromWire(data + 24);
    parsed.receive = CNtpTimestamp::FromWire(data + 32);
    parsed.transmit = CNtpTimestamp::FromWire(data + 40);
    parsed.destination = destination;
    // an answer to another request, or a forged one, does not echo ours
    if (mode != 4 || !(parsed.originate == sent))
        return false;
    if (stratum == 0)
    {
        // only the server that was asked can wave us off, with our own stamp
        const std::string_view code(reinterpret_cast<const char*>(data + 12), 4);
        if (kissOfDeath)
            *kissOfDeath = code == "RATE" || code == "DENY" || code == "RSTR";
        return false;
    }
    if (leap == 3 || stratum > 15)
        return false;
    // a time of 0 is no time: its difference to ours wraps to years; a server
    // that held the request longer than its round trip took has times that
    // do not fit
    if (parsed.receive.IsZero() || parsed.transmit.IsZero() ||
        parsed.Delay() < -kRoundTripSlackSeconds)
        return false;
    reply = parsed;
    return true;
}
