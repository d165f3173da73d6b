/*
 * Checks the date and time texts against one table of cases, first as the process starts and then
 * under other locales, where the same texts must come out.
 */
#include "platform/base/DateText.h"
#include "platform/base/DateTime.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace platform;

namespace
{
struct Case
{
    double date;
    const char* shortDate;
    const char* shortTime;
    const char* longTime;
};

void ExpectTexts(const Case& c)
{
    EXPECT_EQ(ShortDateText(c.date), c.shortDate) << c.date;
    EXPECT_EQ(ShortTimeText(c.date), c.shortTime) << c.date;
    EXPECT_EQ(LongTimeText(c.date), c.longTime) << c.date;
    EXPECT_EQ(DateTimeText(c.date), std::string(c.shortDate) + " " + c.shortTime) << c.date;
}

// The row with 999 milliseconds expects 14:05:59, so the seconds are cut off and not rounded up.
const Case kCases[] = {
    {MakeDate(2005, 12, 14, 9, 41, 7), "14.12.2005", "09:41", "09:41:07"},
    {MakeDate(2004, 1, 5, 0, 0, 0), "05.01.2004", "00:00", "00:00:00"},
    {MakeDate(1999, 3, 1, 23, 59, 59), "01.03.1999", "23:59", "23:59:59"},
    {MakeDate(2026, 7, 9, 14, 5, 59, 999), "09.07.2026", "14:05", "14:05:59"},
    // a rounding error below midnight is the next day, as SplitDate says
    {MakeDate(2005, 12, 15) - 1e-10, "15.12.2005", "00:00", "00:00:00"},
};
} // namespace

TEST(DateText, ShortForms)
{
    for (const Case& c : kCases)
        ExpectTexts(c);
}

TEST(DateText, IgnoreTheProcessLocale)
{
    for (const char* name : {"de_DE.UTF-8", "en_US.UTF-8"})
    {
        // setlocale returns null for a locale the machine lacks; that one is skipped, so the test
        // may check fewer locales.
        if (!std::setlocale(LC_ALL, name))
            continue;
        for (const Case& c : kCases)
            ExpectTexts(c);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}
