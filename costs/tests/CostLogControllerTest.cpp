#include "connection/tests/ControllerTestSupport.h"
#include "costs/CostLog.h"
#include "costs/CostLogReader.h"

#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/testsupport/ScopedEnv.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace connection_test;

namespace
{
using CostLogUnderTheControllerTest = ControllerTest;

TEST_F(CostLogUnderTheControllerTest, TheCostLogOfADayOnlineSumsToTheMeterToTheCent)
{
    auto providers = DefaultProviders();
    providers.push_back({"id-9", "Tagnacht", "019301009", "2.49", "60", "5",
                         "<rule><or><ge a=\"stunde.tag\" b=\"22\"/><lt a=\"stunde.tag\" b=\"6\"/>"
                         "</or><set k0=\"preis\" v0=\"0.59\"/></rule>"});
    Start(providers);
    CCostLog costLog;
    costLog.SetSettings(&m_settings);
    m_controller->SetCostLog(&costLog);
    CTarifProvider& provider = Provider("id-9");
    m_main.beforeBillingTick = [&] { provider.EvaluateNow(CTarifMoment(false, platform::Now())); };
    m_main.watchLine = false;
    const double from = platform::Now();
    ASSERT_TRUE(ConnectTo("id-9"));
    Run(86400);
    const double meter = m_controller->GetSession().GetCost();
    m_controller->HangUp();
    ASSERT_GT(meter, 1000.0); // a day at 0.59 to 2.49 ct a minute
    // the log is added in milli-euros from its texts, the meter in cents
    EXPECT_EQ(std::llround(costLog.SumCosts(from, platform::Now())), std::llround(meter));
}

// A price change while the clocks go back, 03:00 to 02:00 local time: each
// record keeps the local time its segment began and the time the line stood
// in it, and the records sum to the meter.
TEST_F(CostLogUnderTheControllerTest, SegmentsOverTheEndOfSummerTimeKeepTheirDurations)
{
    const platform::test::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    m_clock.FollowLocalZone(platform::MakeDate(2026, 10, 25, 0, 50)); // 02:50 summer time
    Start();
    CCostLog costLog;
    costLog.SetSettings(&m_settings);
    m_controller->SetCostLog(&costLog);
    m_main.watchLine = false;
    ASSERT_TRUE(ConnectTo("id-1")); // 1.5 ct a minute, 10 ct to dial in
    const uint64_t lineStart = m_controller->GetSession().GetSegmentTick();
    Run(15 * 60 + 30); // past 02:00 winter time
    Provider("id-1").SetPrice(2.0f);
    Run(7 * 60);
    const double meter = m_controller->GetSession().GetCost();
    m_controller->HangUp();
    const uint64_t stoodMs = platform::TickMs() - lineStart;

    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(costLog.GetLogPath(), log, 1 << 20));
    CCostLogReader reader(log);
    CCostLogRecord record;
    std::vector<CCostLogRecord::Start> starts;
    int seconds = 0;
    int64_t milli = 0;
    while (reader.Next(record) == CCostLogReader::Result::Record)
    {
        ASSERT_TRUE(record.ParseStart(starts.emplace_back()));
        int h = 0, m = 0, sec = 0;
        ASSERT_EQ(std::sscanf(std::string(record.Get(CCostLogRecord::kDuration)).c_str(),
                              "%d:%d:%d", &h, &m, &sec),
                  3);
        seconds += h * 3600 + m * 60 + sec;
        int64_t cost = 0;
        ASSERT_TRUE(record.CostMilliEuros(cost));
        milli += cost;
    }
    ASSERT_EQ(starts.size(), 2u);
    // about 02:50 summer time (the start-up check and the dial take a
    // moment), then about 02:06 winter time
    EXPECT_EQ(starts[0].hour, 2);
    EXPECT_GE(starts[0].minute, 50);
    EXPECT_EQ(starts[1].hour, 2);
    EXPECT_LT(starts[1].minute, 10);
    EXPECT_NEAR(seconds, static_cast<double>(stoodMs) / 1000.0, 1.0);
    EXPECT_EQ(milli, std::llround(meter * 10.0));
}
} // namespace
