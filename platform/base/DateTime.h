#pragma once
#include "platform/base/BaseExport.h"

#include <cstdint>

namespace platform
{
// A calendar breakdown of a date-time value (days since 30 December 1899).
struct DateParts
{
    int year = 1899;
    int month = 12; // 1..12
    int day = 30;   // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
    int millisecond = 0;
    int weekday = 6;     // 0 = Sunday .. 6 = Saturday
    int dayOfYear = 364; // 1 = 1 January
};

// Date-time from calendar fields; false-free: fields out of range carry over
// (month 13 is January of the next year, second 60 the next minute).
PLATFORM_BASE_API double MakeDate(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0, int millisecond = 0);

// Breakdown rounded to the nearest millisecond, so a value a rounding error
// below midnight belongs to the next day.
PLATFORM_BASE_API DateParts SplitDate(double date);

// Seconds since the Unix epoch <-> date-time value, both in the same zone.
PLATFORM_BASE_API double DateFromUnixSeconds(double seconds);
PLATFORM_BASE_API double UnixSecondsFromDate(double date);

// Whole days from 1 January 1 (proleptic Gregorian) to the given day; day 1 = 1 January 1.
PLATFORM_BASE_API int64_t DaysFromCivil(int year, int month, int day);
PLATFORM_BASE_API bool IsLeapYear(int year);
PLATFORM_BASE_API int DaysInMonth(int year, int month);

constexpr double kSecondsPerDay = 86400.0;
} // namespace platform
