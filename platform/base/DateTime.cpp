/*
 * Converts between calendar fields, Unix seconds and date-time values by way of day counts from
 * 1970-01-01. MakeDate and SplitDate lean on two integer functions that are each other's inverse,
 * and a fixed offset moves between the two day origins. Time zones play no part, so a result is in
 * the zone of its input.
 */
#include "platform/base/DateTime.h"

#include <cmath>

namespace platform
{
namespace
{
// days from 1970-01-01 to the given civil date (Howard Hinnant's algorithm)
int64_t DaysFromEpoch(int64_t y, int64_t m, int64_t d)
{
    // Years run from March here, which puts the leap day last. 1 March 2000 has era 5 and doe 0,
    // so the result is 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    // The 399 makes the division round down for negative years: -1 belongs to era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so January is 10 and becomes month 1 of the following year.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 30 December 1899 counted from 1970-01-01
constexpr int64_t kOleEpochDays = -25569;
} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

int64_t DaysFromCivil(int year, int month, int day)
{
    return DaysFromEpoch(year, month, day) - DaysFromEpoch(1, 1, 1) + 1;
}

double MakeDate(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // normalise the month so that out-of-range months carry into the year
    int64_t m0 = static_cast<int64_t>(month) - 1;
    // Rounds down as well: month 0 gives m0 = -1, hence the year before and m0 = 11, its December.
    int64_t y = year + (m0 >= 0 ? m0 / 12 : (m0 - 11) / 12);
    m0 -= (y - year) * 12;
    const int64_t days = DaysFromEpoch(y, m0 + 1, 1) + (day - 1) - kOleEpochDays;
    const double secs = hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
    return static_cast<double>(days) + secs / kSecondsPerDay;
}

DateParts SplitDate(double date)
{
    DateParts p;
    // Infinity and NaN keep the default fields, since they have no integer value to convert.
    if (!std::isfinite(date))
        return p;
    // the value is days plus a fraction of a day; work in whole milliseconds
    const double ms = std::round(date * kSecondsPerDay * 1000.0);
    const int64_t total = static_cast<int64_t>(ms);
    const int64_t perDay = 86400000;
    int64_t days = total / perDay;
    int64_t rest = total % perDay;
    // Division cuts toward zero, but the time of day must count forward: -0.25 gives rest
    // -21600000, which becomes 18:00 on the day before, 29 December 1899.
    if (rest < 0)
    {
        rest += perDay;
        --days;
    }
    CivilFromDays(days + kOleEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(rest / 3600000);
    p.minute = static_cast<int>(rest / 60000 % 60);
    p.second = static_cast<int>(rest / 1000 % 60);
    p.millisecond = static_cast<int>(rest % 1000);
    // 1970-01-01 was a Thursday (4)
    const int64_t epochDays = days + kOleEpochDays;
    // The remainder can be negative, hence the added 7: day -1 gives (-1 + 7 + 4) % 7 = 3, a
    // Wednesday.
    p.weekday = static_cast<int>(((epochDays % 7) + 7 + 4) % 7);
    p.dayOfYear =
        static_cast<int>(DaysFromEpoch(p.year, p.month, p.day) - DaysFromEpoch(p.year, 1, 1) + 1);
    return p;
}

double DateFromUnixSeconds(double seconds)
{
    return seconds / kSecondsPerDay - static_cast<double>(kOleEpochDays);
}

double UnixSecondsFromDate(double date)
{
    return (date + static_cast<double>(kOleEpochDays)) * kSecondsPerDay;
}
} // namespace platform
