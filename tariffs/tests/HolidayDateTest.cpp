/*
 * Pins down how a holiday list is filled from XML and asked for single days, and how the calendar
 * helpers derive days, weeks, months and texts from the current time. The list tests feed in files
 * or a built string, compare the dates kept, then ask for exact day values. The helper tests put a
 * fake clock in place first and move it with Set, so one helper object is asked again at each new
 * time.
 */
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"
#include "tariffs/DateHelper.h"
#include "tariffs/HolidayList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::MakeDate;

namespace
{
std::string Data(const char* name)
{
    return std::string(DALVANO_TEST_DATA) + "/" + name;
}

std::vector<double> Dates(const CHolidayList& list)
{
    std::vector<double> dates;
    for (size_t i = 0; i < list.GetCount(); ++i)
        dates.push_back(list.GetAt(i));
    return dates;
}
} // namespace

TEST(HolidayList, ReadsFirstAttributeOfLowerCaseElementsAndSkipsBadDates)
{
    CHolidayList list;
    ASSERT_TRUE(list.LoadFile(Data("Feiertags.dat")));
    // "Feiertag", a bare element, and values that are no eight-digit
    // calendar day contribute nothing; duplicates stay
    const std::vector<double> expected = {MakeDate(2005, 1, 1), MakeDate(2005, 3, 25),
                                          MakeDate(2005, 10, 3), MakeDate(2005, 1, 1),
                                          MakeDate(2008, 2, 29)};
    // Doubles are compared exactly and in reading order: 1 January 2005 must turn up both first
    // and fourth.
    EXPECT_EQ(Dates(list), expected);

    EXPECT_TRUE(list.IsHoliday(MakeDate(2005, 10, 3)));
    // Only the bare day value matches; with 08:00 added the same date is not found, so a caller
    // has to cut off the time first.
    EXPECT_FALSE(list.IsHoliday(MakeDate(2005, 10, 3, 8, 0, 0)));
    EXPECT_FALSE(list.IsHoliday(MakeDate(2005, 12, 25)));
    EXPECT_FALSE(list.IsHoliday(MakeDate(2005, 12, 26)));

    // a second load replaces the list rather than doubling it
    ASSERT_TRUE(list.LoadFile(Data("Feiertags.dat")));
    EXPECT_EQ(list.GetCount(), expected.size());
}

TEST(HolidayList, BrokenOrMissingFileFailsAndKeepsWhatWasRead)
{
    CHolidayList list;
    EXPECT_FALSE(list.LoadFile(Data("Feiertags-abgebrochen.dat")));
    const std::vector<double> expected = {MakeDate(2005, 10, 3), MakeDate(2005, 12, 25)};
    // A failed load still leaves the dates read before the break, so a false result does not mean
    // an empty list.
    EXPECT_EQ(Dates(list), expected);
    EXPECT_TRUE(list.IsHoliday(MakeDate(2005, 12, 25)));

    EXPECT_FALSE(list.LoadFile(Data("gibt-es-nicht.dat")));
    // A missing file does empty the list: the two dates of the load before are gone.
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.IsHoliday(MakeDate(2005, 12, 25)));
}

TEST(HolidayList, DeepNestingIsReadFromMemory)
{
    // Depth 2 puts one element around the date, depth 300000 puts 299999; a reader that called
    // itself once per level could run out of stack there.
    for (const size_t depth : {size_t{2}, size_t{300000}})
    {
        std::string xml;
        for (size_t i = 1; i < depth; ++i)
            xml += "<f>";
        xml += "<feiertag d=\"20261003\"/>";
        for (size_t i = 1; i < depth; ++i)
            xml += "</f>";
        CHolidayList list;
        ASSERT_TRUE(list.Parse(xml)) << depth;
        ASSERT_EQ(list.GetCount(), 1u) << depth;
        EXPECT_TRUE(list.IsHoliday(platform::MakeDate(2026, 10, 3))) << depth;
        // the same text broken off: an error, the date read before it stays
        EXPECT_FALSE(list.Parse(xml.substr(0, xml.size() - 2))) << depth;
        // One, not two: each Parse starts from an empty list.
        EXPECT_EQ(list.GetCount(), 1u) << depth;
    }
}

TEST(DateHelper, WeekAndMonthStarts)
{
    platform::FakeClock clock(MakeDate(2005, 12, 7, 10, 30, 0));
    CDateHelper h;
    const double monday = MakeDate(2005, 12, 5);
    const struct
    {
        // Days from Monday to Sunday of one week; Sunday 11 December still belongs to the week
        // begun six days before.
        int day;
        int hour;
    } nows[] = {{5, 0}, {7, 10}, {10, 23}, {11, 0}, {11, 23}};
    for (const auto& n : nows)
    {
        clock.Set(MakeDate(2005, 12, n.day, n.hour, 59, 59));
        EXPECT_EQ(h.StartOfWeek(1), monday) << n.day << " " << n.hour;
        EXPECT_EQ(h.FirstOfMonth(), MakeDate(2005, 12, 1));
    }
    clock.Set(MakeDate(2005, 12, 12, 0, 0, 1));
    EXPECT_EQ(h.StartOfWeek(1), MakeDate(2005, 12, 12));
    // 1 January 2006 is a Sunday, so its week starts in the old year while its month starts that
    // same day.
    clock.Set(MakeDate(2006, 1, 1, 12, 0, 0));
    EXPECT_EQ(h.StartOfWeek(1), MakeDate(2005, 12, 26));
    EXPECT_EQ(h.FirstOfMonth(), MakeDate(2006, 1, 1));
}

TEST(DateHelper, DayBoundariesFromTheClock)
{
    platform::FakeClock clock(MakeDate(2005, 3, 1, 9, 41, 7));
    CDateHelper h;
    EXPECT_EQ(GetCurrentDateTime(), MakeDate(2005, 3, 1, 9, 41, 7));
    EXPECT_EQ(GetToday(), MakeDate(2005, 3, 1));
    EXPECT_EQ(h.TodayAt(13, 14, 15), MakeDate(2005, 3, 1, 13, 14, 15));
    EXPECT_EQ(h.YesterdayStart(), MakeDate(2005, 2, 28));
    EXPECT_EQ(h.YesterdayEnd(), MakeDate(2005, 2, 28, 23, 59, 59));
    clock.Set(MakeDate(2006, 1, 1, 0, 0, 0));
    EXPECT_EQ(h.YesterdayStart(), MakeDate(2005, 12, 31));
    EXPECT_EQ(h.YesterdayEnd(), MakeDate(2005, 12, 31, 23, 59, 59));
}

TEST(DateHelper, TodayText)
{
    platform::FakeClock clock(MakeDate(2005, 3, 5, 23, 59, 0));
    EXPECT_EQ(GetTodayText(), "05.03.2005");
    clock.Set(MakeDate(2005, 12, 31, 0, 0, 0));
    EXPECT_EQ(GetTodayText(), "31.12.2005");
}

TEST(DateHelper, FormatDuration)
{
    const double second = 1.0 / 86400;
    // Spans count in days. 3723 seconds are 1 h, 2 min and 3 s; 25 hours show as 01:00:00, because
    // whole days drop out of the text.
    const struct
    {
        double span;
        const char* text;
    } rows[] = {
        {3723 * second, "01:02:03"},
        {25 * 3600 * second, "01:00:00"},
        {0.0, "00:00:00"},
        {86399 * second, "23:59:59"},
        {59 * second, "00:00:59"},
        // a rounding error below a whole second keeps that second
        {60 * second - 1e-12, "00:01:00"},
        {MakeDate(2005, 12, 7, 10, 0, 0) - MakeDate(2005, 12, 7, 9, 0, 0), "01:00:00"},
        {MakeDate(2005, 12, 8, 0, 0, 7) - MakeDate(2005, 12, 7, 23, 59, 0), "00:01:07"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FormatDuration(r.span), r.text) << r.span;
}
