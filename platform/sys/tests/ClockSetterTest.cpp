/*
 * Swaps the global clock setter for a recorder tied to a fake clock and checks accepted and
 * refused settings through both.
 */
#include "platform/sys/ClockSetter.h"
#include "platform/base/Clock.h"
#include "platform/base/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(ClockSetter, RecorderStandsInForTheSystemClock)
{
    EXPECT_NE(dynamic_cast<SystemClockSetter*>(&GetClockSetter()), nullptr);
    FakeClock clock(40000.0, 3600);
    RecordingClockSetter recorder(&clock);
    SetClockSetter(&recorder);
    EXPECT_TRUE(GetClockSetter().SetUtcTime(45000.25));
    EXPECT_NEAR(GetClock().UtcNow(), 45000.25, 1e-9);
    // Times count days, the zone offset seconds: 3600 s is 1/24 day, so local time runs that much
    // ahead.
    EXPECT_NEAR(Now(), 45000.25 + 1.0 / 24.0, 1e-9) << "the zone stays";
    recorder.SetSucceed(false);
    EXPECT_FALSE(GetClockSetter().SetUtcTime(46000.0));
    EXPECT_NEAR(GetClock().UtcNow(), 45000.25, 1e-9) << "a refused setting leaves the clock";
    EXPECT_EQ(recorder.Requests(), (std::vector<double>{45000.25, 46000.0}));
    SetClockSetter(nullptr);
}
