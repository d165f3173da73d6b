/*
 * Splits a date-time value into calendar fields and prints them zero-padded. The split rounds to
 * the millisecond before seconds are cut, so 0.4 ms before 09:42 already shows as 09:42.
 */
#include "platform/base/DateText.h"

#include "platform/base/DateTime.h"
#include "platform/base/Numbers.h"

namespace platform
{
std::string ShortDateText(double date)
{
    const DateParts p = SplitDate(date);
    return FormatC("%02d.%02d.%04d", p.day, p.month, p.year);
}

std::string ShortTimeText(double date)
{
    const DateParts p = SplitDate(date);
    return FormatC("%02d:%02d", p.hour, p.minute);
}

std::string LongTimeText(double date)
{
    const DateParts p = SplitDate(date);
    return FormatC("%02d:%02d:%02d", p.hour, p.minute, p.second);
}

std::string DateTimeText(double date)
{
    return ShortDateText(date) + " " + ShortTimeText(date);
}
} // namespace platform
