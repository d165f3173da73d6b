// A line that drops while the loop is held (a box open, a slow job) is
// billed to the moment it went down, however late the program gets to it.
#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/ras/RasControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace connection_test;

namespace
{
class ControllerLostLineTest : public ControllerTest
{
  protected:
    COnlineSession& Session() { return m_controller->GetSession(); }
    // Fake time passes with no timer firing: the loop is held.
    void HoldUntil(uint64_t tickMs)
    {
        if (tickMs > platform::TickMs())
            m_clock.AdvanceMs(tickMs - platform::TickMs());
    }
    void RunUntil(uint64_t tickMs)
    {
        if (tickMs > platform::TickMs())
            Run(static_cast<double>(tickMs - platform::TickMs()) / 1000.0);
    }
};

// id-6 bills in units of ten seconds.
const std::vector<TestProvider>& Providers()
{
    static const std::vector<TestProvider> providers = []
    {
        std::vector<TestProvider> list = DefaultProviders();
        list.push_back({"id-6", "Zehner", "019301006", "1.2", "10", "5"});
        return list;
    }();
    return providers;
}
} // namespace

TEST_F(ControllerLostLineTest, ALostLineIsBilledToItsDropHoweverLateItIsHandled)
{
    enum Seen
    {
        kByTheLoop,   // the loop ran until the drop, so the program saw the line up
        kByTheService // the loop stood from the connect on: only the service saw it
    };
    enum Handling
    {
        kLostLineCheck, // the online second finds the line gone
        kTrennen        // the user hangs up first
    };
    struct Case
    {
        const char* provider;
        double dropAt, handledAt; // seconds after the line came up
        Seen seen;
        Handling handling;
        long units;
    };
    const Case cases[] = {
        // 60-second units (fee 10 cents)
        {"id-1", 58.5, 62, kByTheLoop, kLostLineCheck, 1},
        {"id-1", 58.5, 120, kByTheLoop, kLostLineCheck, 1},
        {"id-1", 58.5, 120, kByTheService, kLostLineCheck, 1},
        {"id-1", 58.5, 120, kByTheService, kTrennen, 1},
        {"id-1", 61.5, 62, kByTheLoop, kLostLineCheck, 2}, // the unit it began
        {"id-1", 61.5, 120, kByTheService, kLostLineCheck, 2},
        // 10-second units
        {"id-6", 8.5, 12, kByTheLoop, kLostLineCheck, 1},
        {"id-6", 8.5, 35, kByTheService, kLostLineCheck, 1},
        {"id-6", 11.5, 35, kByTheLoop, kTrennen, 2},
        {"id-6", 11.5, 35, kByTheService, kLostLineCheck, 2},
        // 1-second units
        {"id-2", 4.4, 7, kByTheLoop, kLostLineCheck, 5},
        {"id-2", 4.4, 30, kByTheService, kLostLineCheck, 5},
        {"id-2", 5.5, 30, kByTheService, kTrennen, 6},
        {"id-2", 5.5, 7, kByTheLoop, kLostLineCheck, 6},
    };
    Start(Providers());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.provider << " down at " << c.dropAt << " s, handled at " << c.handledAt
                     << " s" << (c.seen == kByTheLoop ? ", seen by the loop" : "")
                     << (c.handling == kTrennen ? ", by Trennen" : ""));
        m_costLog.lines.clear();
        m_controller->SetConnectionLost(false);
        ASSERT_TRUE(ConnectTo(c.provider)) << BoxTexts();
        const uint64_t lineStart = Session().GetSegmentTick();
        const uint64_t dropTick = lineStart + static_cast<uint64_t>(c.dropAt * 1000);
        const DvRasConn line = Session().GetRasConnHandle();
        ASSERT_LT(platform::TickMs(), dropTick) << "the connected sequence took too long";
        if (c.seen == kByTheLoop)
            RunUntil(dropTick);
        else
        {
            HoldUntil(dropTick);
            // the service's time of the line runs as long as the held clock
            uint64_t stood = 0;
            ASSERT_TRUE(Session().GetLineStoodMs(line, stood));
            ASSERT_EQ(0u, platform::RasControl::Backdate(
                              line, static_cast<uint32_t>(dropTick - lineStart - stood)));
        }
        ASSERT_EQ(0u, platform::RasControl::Drop(line));
        HoldUntil(lineStart + static_cast<uint64_t>(c.handledAt * 1000));
        if (c.handling == kTrennen)
        {
            m_controller->CancelDial();
            m_controller->HangUp();
        }
        else
        {
            Run(0.1);
            EXPECT_TRUE(m_controller->IsConnectionLost());
        }
        EXPECT_FALSE(Session().IsMetering());
        ASSERT_EQ(m_costLog.lines.size(), 1u);
        const CCostSegment& record = m_costLog.lines[0];
        EXPECT_EQ(record.units, c.units);
        EXPECT_NEAR(record.CostCents(),
                    record.dialInFee + c.units * COnlineSession::UnitCost(record), 1e-9);
        EXPECT_LE((record.end - record.start) * 86400.0, c.dropAt + 1.0)
            << "the record ends where the line went down";
    }
}
