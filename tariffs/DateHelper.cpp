/*
 * Works out day, week and month boundaries as fractional day numbers, turns spans into clock text
 * and checks calendar dates. The boundaries come from splitting the current time and rebuilding a
 * date with changed parts. Each call reads the clock anew, so results taken around midnight can
 * belong to different days.
 */
#include "tariffs/DateHelper.h"

#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Numbers.h"

#include <cmath>

namespace
{
// Half a second in days: keeps a value a rounding error below a whole
// second from losing that second.
constexpr double kHalfSecond = 0.5 / 86400.0;

double Fraction(double value)
{
    // Rounding down keeps the result from going negative: -0.25 gives 0.75.
    return value - std::floor(value);
}

// Today's date shifted by `days`, at the given time.
double TodayPlus(int days, int hour = 0, int minute = 0, int second = 0)
{
    const platform::DateParts p = platform::SplitDate(platform::Now());
    // On the first of a month, a shift of -1 passes day 0, so this relies on MakeDate carrying
    // into the month before.
    return platform::MakeDate(p.year, p.month, p.day + days, hour, minute, second);
}
} // namespace

double CDateHelper::TodayAt(int hour, int minute, int second) const
{
    return TodayPlus(0, hour, minute, second);
}

double CDateHelper::YesterdayStart() const
{
    return TodayPlus(-1);
}

double CDateHelper::YesterdayEnd() const
{
    return TodayPlus(-1, 23, 59, 59);
}

double CDateHelper::StartOfWeek(int firstDay) const
{
    // weekday as 1 = Sunday .. 7 = Saturday
    const int weekday = platform::SplitDate(platform::Now()).weekday + 1;
    // With firstDay 1, Wednesday is 4 and goes back 4 - 1 - 1 = 2 days to Monday. Sunday is 1 and
    // would give -1, hence the fixed 6.
    const int back = weekday == 1 ? 6 : weekday - firstDay - 1;
    return TodayPlus(-back);
}

double CDateHelper::FirstOfMonth() const
{
    const platform::DateParts p = platform::SplitDate(platform::Now());
    return platform::MakeDate(p.year, p.month, 1);
}

double GetCurrentDateTime()
{
    return platform::Now();
}

double GetToday()
{
    return TodayPlus(0);
}

std::string GetTodayText()
{
    const platform::DateParts p = platform::SplitDate(platform::Now());
    return platform::FormatC("%02d.%02d.%d", p.day, p.month, p.year);
}

std::string FormatDuration(double span)
{
    // Converting NaN or infinity to int is undefined, so such a span prints as 00:00:00.
    if (!std::isfinite(span))
        span = 0.0;
    int hours = static_cast<int>(std::floor((Fraction(span) + kHalfSecond) * 24.0));
    if (hours >= 24)
        hours -= 24;
    int minutes = static_cast<int>(std::floor((Fraction(span * 24.0) + kHalfSecond) * 60.0));
    if (minutes >= 60)
        minutes -= 60;
    int seconds = static_cast<int>(std::floor((Fraction(span * 1440.0) + kHalfSecond) * 60.0));
    if (seconds >= 60)
        seconds -= 60;
    return platform::FormatC("%02d:%02d:%02d", hours, minutes, seconds);
}

bool MakeValidDate(int year, int month, int day, double& date)
{
    // The month is checked before DaysInMonth is asked, so it only sees 1 to 12.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > platform::DaysInMonth(year, month))
        return false;
    date = platform::MakeDate(year, month, day);
    return true;
}
