// The meter of the main window against a loop that stops for a while in the
// middle of a connection: the display, the cost log's record and the bill
// each bill every unit the line began.
#include "MainDialogTestSupport.h"

#include "connection/ActiveProvider.h"
#include "costs/CostLog.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui_core_test;
using main_ids::kOnlineCost;

namespace
{
// 60 cents a minute: a unit of 1, 10 or 60 seconds costs 1, 10 or 60 cents.
const std::vector<TestProvider> kProviders = {
    {"id-1", "Sekundentakt", "019301001", "60", "1", "0"},
    {"id-2", "Zehnertakt", "019301002", "60", "10", "0"},
    {"id-3", "Minutentakt", "019301003", "60", "60", "0"},
};

class MainDialogMeterTest : public MainDialogTest
{
  protected:
    void SetUp() override
    {
        // the bill opens in a browser: here in one that does nothing
        const std::string bin = platform::JoinPath(platform::RootDir(), "bin");
        ASSERT_TRUE(platform::MakeDirectories(bin));
        ASSERT_TRUE(
            platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"), "#!/bin/sh\n", 0755));
        const char* path = std::getenv("PATH");
        m_path =
            std::make_unique<platform::test::ScopedEnv>("PATH", bin + ":" + (path ? path : ""));
        WriteTarif(kProviders);
        Start();
    }

    std::unique_ptr<platform::test::ScopedEnv> m_path;
};

// The units a line that has stood `ms` began: one at its start and one at
// each billing interval since.
long StartedUnits(uint64_t ms, int takt)
{
    return static_cast<long>(ms / (static_cast<uint64_t>(takt) * 1000u)) + 1;
}
} // namespace

TEST_F(MainDialogMeterTest, ALoopHeldUpForAWhileBillsEveryUnitTheLineBegan)
{
    struct Case
    {
        const char* provider;
        int takt;
        uint32_t blockedSeconds;
    };
    const Case cases[] = {
        {"id-1", 1, 5},    {"id-1", 1, 30}, {"id-1", 1, 300}, {"id-2", 10, 5},   {"id-2", 10, 30},
        {"id-2", 10, 300}, {"id-3", 60, 5}, {"id-3", 60, 30}, {"id-3", 60, 300},
    };
    CActiveProvider& controller = *m_dlg->GetController();
    CCostLog& costLog = m_dlg->GetCostLog();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.provider) + " after " + std::to_string(c.blockedSeconds) + " s");
        const double from = platform::Now();
        ConnectTo(c.provider);
        ASSERT_TRUE(controller.IsConnected()) << BoxTexts();
        const uint64_t lineStart = controller.GetSession().GetSegmentTick();
        // 12.4 s into the line, away from the units' edges; a dial that took
        // longer (its worker runs in real time while the fake one races on)
        // goes on to 0.4 s past the next whole second
        const uint64_t stood = platform::TickMs() - lineStart;
        const uint64_t target = stood < 12400u ? 12400u : (stood / 1000u + 1u) * 1000u + 400u;
        Run(static_cast<double>(target - stood) / 1000.0);
        // the loop is held up: time passes, no timer fires meanwhile
        m_clock.AdvanceMs(c.blockedSeconds * 1000u);
        Run(0.05);
        const long shownUnits = StartedUnits(platform::TickMs() - lineStart, c.takt);
        EXPECT_EQ(m_view.GetItemText(kOnlineCost),
                  platform::FormatC("%3.3f", shownUnits * c.takt / 100.0));

        Run(0.6);
        // the hang-up itself takes a moment of the fake time: it stays within a unit
        const long units = StartedUnits(platform::TickMs() - lineStart, c.takt);
        ASSERT_TRUE(controller.HangUp());
        ASSERT_EQ(StartedUnits(platform::TickMs() - lineStart, c.takt), units);
        m_dlg->OnDisconnect();
        ASSERT_FALSE(controller.IsConnected());
        const double to = platform::Now();
        const int64_t cents = units * c.takt;
        EXPECT_EQ(costLog.SumCosts(from, to), static_cast<double>(cents)) << "the record";
        ASSERT_TRUE(costLog.ShowBill(from, to));
        std::string bill;
        ASSERT_TRUE(platform::ReadWholeFile(costLog.GetBillPath(), bill, 1 << 20));
        EXPECT_NE(bill.find("<B>Summe:</B> " + CCostLog::EuroText(cents) + "&nbsp;"),
                  std::string::npos)
            << "the bill";
        Run(61); // the next connection in a minute of its own
    }
}
