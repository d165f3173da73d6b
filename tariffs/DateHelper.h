#pragma once
#include <string>

// Day boundaries for bills and rankings. Dates are days since 30 December
// 1899, local time; "now" and "today" come from the platform clock.
class CDateHelper
{
  public:
    CDateHelper() = default;
    virtual ~CDateHelper() = default;

    double TodayAt(int hour, int minute, int second) const;
    double YesterdayStart() const;
    double YesterdayEnd() const;
    // 00:00:00 of the first day of the current week; with 1 weeks run from
    // Monday to Sunday.
    double StartOfWeek(int firstDay) const;
    double FirstOfMonth() const;
};

double GetCurrentDateTime();
// Today at 00:00:00.
double GetToday();
// Today as "DD.MM.YYYY".
std::string GetTodayText();
// A span in days as "HH:MM:SS", the hour within the day (whole days dropped).
std::string FormatDuration(double span);

// The date at 00:00 when year, month and day name a calendar day (years 1 to
// 9999); false otherwise, and `date` is left alone.
bool MakeValidDate(int year, int month, int day, double& date);
