#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

using namespace platform;

TEST(DateTime, KnownDaysAndWeekdays)
{
    struct Case
    {
        int y, m, d;
        double serial;
        int weekday;
        int yday;
    };
    const Case cases[] = {
        {1899, 12, 30, 0, 6, 364},     {1900, 1, 1, 2, 1, 1},       {2005, 10, 3, 38628, 1, 276},
        {2005, 12, 11, 38697, 0, 345}, {2024, 2, 29, 45351, 4, 60}, {2026, 12, 31, 46387, 4, 365},
    };
    for (const Case& c : cases)
    {
        EXPECT_DOUBLE_EQ(MakeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        const DateParts p = SplitDate(c.serial);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.weekday, c.weekday);
        EXPECT_EQ(p.dayOfYear, c.yday);
    }
}

TEST(DateTime, TimeOfDayRoundTripsAndRoundsToMilliseconds)
{
    const double d = MakeDate(2005, 12, 7, 23, 59, 59);
    const DateParts p = SplitDate(d);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    // a rounding error below midnight belongs to the next day
    const DateParts q = SplitDate(MakeDate(2005, 12, 8) - 1e-10);
    EXPECT_EQ(q.day, 8);
    EXPECT_EQ(q.hour, 0);
    // out-of-range fields carry over
    EXPECT_DOUBLE_EQ(MakeDate(2005, 13, 1), MakeDate(2006, 1, 1));
    EXPECT_DOUBLE_EQ(MakeDate(2006, 0, 1), MakeDate(2005, 12, 1));
    EXPECT_DOUBLE_EQ(MakeDate(2005, 3, 0), MakeDate(2005, 2, 28));
}

TEST(DateTime, UnixConversion)
{
    EXPECT_DOUBLE_EQ(DateFromUnixSeconds(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixSecondsFromDate(25570.5), 86400.0 * 1.5);
}

TEST(FakeClock, InstallsAdvancesAndRestores)
{
    const double start = MakeDate(2026, 3, 1, 12, 0, 0);
    {
        FakeClock clock(start, 3600);
        EXPECT_DOUBLE_EQ(Now(), start);
        const uint64_t t0 = TickMs();
        SleepMs(1500);
        EXPECT_EQ(TickMs() - t0, 1500u);
        EXPECT_EQ(SplitDate(Now()).second, 1);
        EXPECT_NEAR(GetClock().UtcNow(), Now() - 1.0 / 24, 1e-9);
        clock.Set(start + 10);
        EXPECT_EQ(TickMs() - t0, 1500u); // setting the date does not move the ticks
    }
    // the system clock is back: a date after 2020
    EXPECT_GT(Now(), MakeDate(2020, 1, 1));
}

TEST(FakeClock, FollowingTheLocalZoneItsLocalTimeChangesWithSummerTime)
{
    // Central European rules: 02:00 to 03:00 on the last Sunday of March,
    // 03:00 to 02:00 on the last Sunday of October, both at 01:00 UTC
    test::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    FakeClock clock(MakeDate(2026, 1, 1), 0);
    const struct
    {
        int month, day;
        double before, after; // local, one second before and after 01:00 UTC
    } cases[] = {
        {10, 25, MakeDate(2026, 10, 25, 2, 59, 59), MakeDate(2026, 10, 25, 2, 0, 0)},
        {3, 29, MakeDate(2026, 3, 29, 1, 59, 59), MakeDate(2026, 3, 29, 3, 0, 0)},
    };
    for (const auto& c : cases)
    {
        clock.FollowLocalZone(MakeDate(2026, c.month, c.day, 0, 59, 59));
        const uint64_t t0 = TickMs();
        EXPECT_NEAR(Now(), c.before, 1e-9) << c.month;
        SleepMs(1000);
        EXPECT_NEAR(Now(), c.after, 1e-9) << c.month;
        EXPECT_NEAR(clock.UtcNow(), MakeDate(2026, c.month, c.day, 1, 0, 0), 1e-9);
        EXPECT_EQ(TickMs() - t0, 1000u);
        // setting the local time sets the instant it names
        clock.Set(c.after + 1.0 / 24);
        EXPECT_NEAR(Now(), c.after + 1.0 / 24, 1e-9) << c.month;
        EXPECT_NEAR(clock.UtcNow(), MakeDate(2026, c.month, c.day, 2, 0, 0), 1e-9);
    }
}

TEST(FakeClock, TheDateKeepsStepWithTheTicksOverManySmallSteps)
{
    // timers compare ticks, tariffs the date: a day of steps must not let
    // the two drift apart by even a millisecond
    struct Case
    {
        uint32_t stepMs;
        int steps;
    };
    const Case cases[] = {{1000, 86400}, {1, 200000}, {10, 100000}, {100, 30000}, {7, 50000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stepMs);
        const double start = MakeDate(2026, 1, 1, 9, 1, 51);
        FakeClock clock(start);
        const uint64_t t0 = TickMs();
        for (int i = 0; i < c.steps; ++i)
            SleepMs(c.stepMs);
        const uint64_t elapsed = TickMs() - t0;
        ASSERT_EQ(elapsed, uint64_t(c.stepMs) * c.steps);
        const double exact = start + static_cast<double>(elapsed) / 86400000.0;
        EXPECT_EQ(std::llround((Now() - start) * 86400000.0), static_cast<long long>(elapsed));
        EXPECT_NEAR(Now(), exact, 1e-10); // within microseconds, so no millisecond flips
    }
}

TEST(SystemClock, NowIsLocalTime)
{
    // a zone three hours east of UTC without daylight saving
    test::ScopedEnv zone("TZ", "XYZ-3");
    SystemClock clock;
    const double utc = clock.UtcNow();
    const double local = clock.Now();
    EXPECT_NEAR(local - utc, 3.0 / 24, 1.0 / 86400);
    const double unixNow = static_cast<double>(std::time(nullptr));
    EXPECT_NEAR(UnixSecondsFromDate(utc), unixNow, 2.0);
}
