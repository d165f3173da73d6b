/*
 * Runs the connection controller with a real CReport attached and checks that the session, the
 * cost log and the stored usage record agree on start, duration and cost. Each case connects, lets
 * the clock thread answer at once or late, with or without a jump of the clock, and hangs up after
 * 80 seconds. Elapsed time is followed by the tick count, which a set clock does not move.
 */
#include "connection/tests/ControllerTestSupport.h"
#include "online/Report.h"

#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <string>

using namespace connection_test;

namespace
{
// The controller with the real usage report, which never sends here.
class ReportUnderTheControllerTest : public ControllerTest
{
  protected:
    ReportUnderTheControllerTest()
    {
        m_settings.SetReportingSend("OFF");
        m_controller = std::make_unique<CActiveProvider>(
            &m_settings, m_settings.GetDefaultProvider(), &m_messages, &m_usage, &m_main);
        auto providers = DefaultProviders();
        providers.push_back({"id-7", "Minutenfrei", "019301007", "1.5", "60", "0"});
        Start(providers);
        m_main.report = &m_usage;
    }
    // The controller holds a pointer to m_usage, a member of this class that is destroyed before
    // the base's members, so the controller has to go first.
    ~ReportUnderTheControllerTest() override { m_controller.reset(); }

    COnlineSession& Session() { return m_controller->GetSession(); }
    // A field of the stored record, up to its "||".
    std::string Field(const std::string& name)
    {
        if (!m_settings.ReadUserString(CReport::kValueName))
            return {};
        const std::string record = m_settings.GetValue();
        const size_t at = record.find(name + "=");
        if (at == std::string::npos)
            return {};
        const size_t from = at + name.size() + 1;
        return record.substr(from, record.find("||", from) - from);
    }

    CReport m_usage{&m_settings};
};

TEST_F(ReportUnderTheControllerTest, TheTimeTheLineStoodIsNeverLost)
{
    struct Case
    {
        const char* what;
        uint32_t answerMs; // when the clock thread answers
        int code;
        double setSeconds;   // how far the clock thread set the clock
        double otherSeconds; // how far someone else set it meanwhile
    };
    const Case cases[] = {
        {"answer at once", 0, kSyncClockRight, 0.0, 0.0},
        {"answer after 30 s", 30000, kSyncClockRight, 0.0, 0.0},
        {"answer after 60 s", 60000, kSyncClockRight, 0.0, 0.0},
        {"the clock thread set the clock 90 s on", 30000, kSyncClockSet, 90.0, 0.0},
        {"the clock was set 120 s on from outside", 30000, kSyncClockRight, 0.0, 120.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_clockFactory.delayMs = c.answerMs;
        m_clockFactory.code = c.code;
        m_clockFactory.offsetSeconds = c.setSeconds;
        double connected = 0.0;
        uint64_t connectedTick = 0;
        // Installed anew in each pass because it captures that pass's locals by reference. It
        // notes the start before anything corrects it, and takes the answer delay off the tick to
        // get back to the moment of connecting.
        m_clockFactory.beforeAnswer = [&]
        {
            connected = Session().GetConnectionStart();
            connectedTick = platform::TickMs() - c.answerMs;
            if (c.otherSeconds != 0.0)
                m_clock.Set(platform::Now() + c.otherSeconds * kSecond);
        };
        m_costLog.lines.clear();
        ASSERT_TRUE(ConnectTo("id-7"));
        // the session check falls due meanwhile; the line stands 80 s in all
        Run((80000.0 - static_cast<double>(platform::TickMs() - connectedTick)) / 1000.0);
        // Connecting may already have used part of the 80 seconds, so only the rest was run: after
        // 30 seconds, another 50.
        ASSERT_EQ(platform::TickMs() - connectedTick, 80000u);
        // A clock set 90 seconds on must move the recorded start by 90 seconds too, or the
        // duration would grow to 170.
        const double start = connected + (c.setSeconds + c.otherSeconds) * kSecond;
        EXPECT_NEAR(Session().GetConnectionStart(), start, 1e-9);
        // two started units of 1.5 ct
        EXPECT_NEAR(Session().GetCost(), 3.0, 1e-6);
        m_controller->HangUp();

        ASSERT_EQ(m_costLog.lines.size(), 1u);
        EXPECT_NEAR(m_costLog.lines[0].start, start, 1e-9);
        EXPECT_NEAR(m_costLog.lines[0].CostCents(), 3.0, 1e-6);
        EXPECT_EQ(Field("starttime"), CReport::TimeText(start));
        // Lists in the record end each entry with a comma, and cost is in hundredths of a cent:
        // 3.0 cents are 300.
        EXPECT_EQ(Field("duration"), "80,");
        EXPECT_EQ(Field("cost"), "300,");
    }
}
} // namespace
