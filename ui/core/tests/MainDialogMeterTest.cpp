// The meter of the main window against a loop that stops for a while in the
// middle of a connection: the display, the cost log's record and the bill
// each bill every unit the line began.
#include "MainDialogTestSupport.h"

#include "connection/ActiveProvider.h"
#include "costs/CostLog.h"
#include "costs/CostLogReader.h"
#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/testsupport/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

using namespace ui_core_test;
using main_ids::kOnlineCost;
using main_ids::kOnlineTime;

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

// Connected over a change of summer time in the local zone: the record keeps
// the local time the connection began, and the record, the bill and the
// online display give the time the line stood, with the units it began.
TEST_F(MainDialogMeterTest, AConnectionOverAChangeOfSummerTimeKeepsItsDuration)
{
    // the zone's rules, also where no zone files are installed
    const platform::test::ScopedEnv zone("TZ",
                                         platform::FileExists("/usr/share/zoneinfo/Europe/Berlin")
                                             ? "Europe/Berlin"
                                             : "CET-1CEST,M3.5.0,M10.5.0/3");
    const struct
    {
        const char* what;
        int month, day;
        int hoursAheadOfUtc; // at the start
        int minutes;
        const char* start; // as far as a dial of a few seconds leaves it
        const char* cost;  // 60 ct a minute, a unit a minute
    } cases[] = {
        {"last Sunday of October, 03:00 to 02:00", 10, 25, 2, 22, "10/25/2026 2:5", "13.800"},
        {"last Sunday of March, 02:00 to 03:00", 3, 29, 1, 25, "3/29/2026 1:5", "15.600"},
    };
    CActiveProvider& controller = *m_dlg->GetController();
    CCostLog& costLog = m_dlg->GetCostLog();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 00:50 UTC, ten minutes before the clocks change
        m_clock.FollowLocalZone(platform::MakeDate(2026, c.month, c.day, 0, 50));
        ASSERT_NEAR((platform::Now() - m_clock.UtcNow()) * 24, c.hoursAheadOfUtc, 1e-6);
        ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "rechnung.log"), ""));
        ConnectTo("id-3");
        ASSERT_TRUE(controller.IsConnected()) << BoxTexts();
        const uint64_t lineStart = controller.GetSession().GetSegmentTick();
        // the dial took a moment of the fake time; the line then stands the minutes
        Run(static_cast<double>(c.minutes * 60000 + 200 -
                                static_cast<int>(platform::TickMs() - lineStart)) /
            1000.0);
        ASSERT_NE((platform::Now() - m_clock.UtcNow()) * 24, c.hoursAheadOfUtc)
            << "the clocks have changed";
        m_dlg->OnTimer(IDT_ONLINE_SECOND);
        const uint64_t stood = platform::TickMs() - lineStart;
        ASSERT_GE(stood, static_cast<uint64_t>(c.minutes * 60000));
        ASSERT_LT(stood, static_cast<uint64_t>(c.minutes * 60000 + 2000));
        const std::string duration = platform::FormatC(
            "00:%02d:%02d", c.minutes, static_cast<int>((stood % 60000 + 500) / 1000));
        EXPECT_EQ(m_view.GetItemText(kOnlineTime), duration) << "the online display";
        ASSERT_TRUE(controller.HangUp());
        m_dlg->OnDisconnect();

        const std::string log = ReadInstallFile("rechnung.log");
        CCostLogReader reader(log);
        CCostLogRecord record;
        ASSERT_EQ(reader.Next(record), CCostLogReader::Result::Record);
        EXPECT_EQ(reader.Next(record), CCostLogReader::Result::End) << "one segment";
        EXPECT_EQ(record.Get(CCostLogRecord::kStart).substr(0, std::string_view(c.start).size()),
                  c.start)
            << "the local time it began";
        EXPECT_EQ(record.Get(CCostLogRecord::kDuration), duration) << "the record";
        EXPECT_EQ(record.Get(CCostLogRecord::kCost), c.cost) << "the units";

        const double day = platform::MakeDate(2026, c.month, c.day);
        ASSERT_TRUE(costLog.ShowBill(day, day + 1));
        std::string bill;
        ASSERT_TRUE(platform::ReadWholeFile(costLog.GetBillPath(), bill, 1 << 20));
        EXPECT_NE(bill.find(">" + duration + "<"), std::string::npos) << "the bill";
        Run(61);
    }
}
