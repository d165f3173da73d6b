#include "platform/sys/ClockSetter.h"
#include "platform/base/Clock.h"
#include "platform/base/FakeClock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

TEST(ClockSetter, RecorderStandsInForTheSystemClock)
{
    EXPECT_NE(dynamic_cast<SystemClockSetter*>(&GetClockSetter()), nullptr);
    FakeClock clock(40000.0);
    RecordingClockSetter recorder(&clock);
    SetClockSetter(&recorder);
    EXPECT_TRUE(GetClockSetter().SetLocalTime(45000.25));
    EXPECT_DOUBLE_EQ(Now(), 45000.25);
    recorder.SetSucceed(false);
    EXPECT_FALSE(GetClockSetter().SetLocalTime(46000.0));
    EXPECT_DOUBLE_EQ(Now(), 45000.25) << "a refused setting leaves the clock";
    EXPECT_EQ(recorder.Requests(), (std::vector<double>{45000.25, 46000.0}));
    SetClockSetter(nullptr);
}
