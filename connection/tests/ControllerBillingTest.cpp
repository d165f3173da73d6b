/*
 * Exercises the controller's billing from dialling to hang-up and compares three results with each
 * other: the session's meter, the lines written to the cost log and the calls the report received.
 * Each test starts the controller, connects to a provider of the test tariff data, lets time pass
 * with Run and hangs up. Time comes from the test's own clock, which can also be moved without
 * firing timers, to stand for a blocked loop. Hooks on the clock check, the session check and the
 * billing tick look at the controller in the middle of a sequence.
 */
#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace connection_test;

namespace
{
class ControllerBillingTest : public ControllerTest
{
  protected:
    COnlineSession& Session() { return m_controller->GetSession(); }
    long Units() { return Session().GetSegment().units; }
    // The whole seconds of a segment, through milliseconds.
    static long SpanSeconds(const CCostSegment& line)
    {
        // Rounding to milliseconds first keeps a span such as 89.9999999 s, a product of the
        // date-time doubles, from being cut to 89.
        return std::llround((line.end - line.start) * 86400000.0) / 1000;
    }
    // The float price is widened to double just as UnitCost does it, so expected sums can be
    // compared to 1e-9.
    static double Unit(float price, int takt) { return takt / 60.0 * static_cast<double>(price); }
};
} // namespace

// The cases cover a fee with minute units, second units, and an interval longer than a minute. For
// id-1 the cost is 10 + 1.5 = 11.5 at connect and 13.0 after 60 s; for id-5 a unit costs 90 / 60 *
// 1.8 = 2.7.
TEST_F(ControllerBillingTest, DialInFeeAndFirstUnitAtConnectThenOneUnitPerInterval)
{
    struct Case
    {
        const char* provider;
        float price;
        int takt;
        float fee;
        double run;
        long addedUnits;
    };
    const Case cases[] = {
        {"id-1", 1.5f, 60, 10.0f, 60, 1},
        {"id-2", 1.2f, 1, 0.0f, 90, 90},
        {"id-5", 1.8f, 90, 0.0f, 180, 2},
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.provider);
        const size_t linesBefore = m_costLog.lines.size();
        ASSERT_TRUE(ConnectTo(c.provider)) << BoxTexts();
        const long units = Units();
        // With 1-second units the connected sequence itself may take long enough to begin further
        // units, so the count at this point is a lower bound and the later checks work from it.
        EXPECT_GE(units, 1);
        EXPECT_NEAR(Session().GetCost(), c.fee + units * Unit(c.price, c.takt), 1e-9);
        if (c.takt >= 60)
        {
            EXPECT_NEAR(Session().GetCost(), c.fee + Unit(c.price, c.takt), 1e-9); // 11.5 for id-1
        }
        Run(c.run);
        EXPECT_EQ(Units(), units + c.addedUnits);
        EXPECT_NEAR(Session().GetCost(), c.fee + Units() * Unit(c.price, c.takt), 1e-9);
        // Kept before the hang-up, because the written line has to be compared with what the meter
        // showed while the line was up.
        const double meter = Session().GetCost();

        EXPECT_TRUE(m_controller->HangUp());
        ASSERT_EQ(m_costLog.lines.size(), linesBefore + 1);
        const CCostSegment& line = m_costLog.lines.back();
        EXPECT_EQ(line.providerId, c.provider);
        EXPECT_EQ(line.units, units + c.addedUnits);
        EXPECT_FALSE(line.continued);
        EXPECT_NEAR(line.CostCents(), meter, 1e-9);
        // each started interval is billed at its start
        EXPECT_EQ(line.units, 1 + SpanSeconds(line) / c.takt);
        EXPECT_FALSE(Session().IsMetering());
        EXPECT_FALSE(HasMainTimer(IDT_BILLING_UNIT));
        EXPECT_TRUE(HasMainTimer(IDT_RANKING_TICK));
    }
    EXPECT_EQ(m_report.Count("Save"), 3u);
    EXPECT_EQ(m_report.Count("Send"), 3u);
}

// The threshold counts in steps of 0.0001 cent: 1.501 and 1.499 are 10 steps from 1.5 and open a
// segment, 1.5009 is 9 steps away and does not.
TEST_F(ControllerBillingTest, PriceChangeOfAThousandthOfACentOpensASegment)
{
    const std::pair<float, bool> cases[] = {{0.001f, true}, {0.0009f, false}, {-0.001f, true}};
    Start();
    for (const auto& [delta, opens] : cases)
    {
        SCOPED_TRACE(delta);
        m_costLog.lines.clear();
        ASSERT_TRUE(ConnectTo("id-1"));
        CTarifProvider& provider = Provider("id-1");
        provider.SetPrice(1.5f + delta);
        Run(60);
        EXPECT_EQ(m_costLog.lines.size(), opens ? 1u : 0u);
        EXPECT_EQ(Session().IsContinued(), opens);
        // The first unit was begun at 1.5 in every case; only the second, at 60 s, can carry the
        // new price. With 0.001 more that is 10 + 1.5 + 1.501 = 13.001. Below the threshold the
        // old price goes on, so the 0.0009 is not billed.
        const double expected = 10.0 + 1.5 + (opens ? Unit(1.5f + delta, 60) : Unit(1.5f, 60));
        EXPECT_NEAR(Session().GetCost(), expected, 1e-9);
        m_controller->HangUp();
        ASSERT_EQ(m_costLog.lines.size(), opens ? 2u : 1u);
        EXPECT_NEAR(m_costLog.Sum(), expected, 1e-9);
        if (opens)
        {
            EXPECT_FLOAT_EQ(m_costLog.lines[0].price, 1.5f);
            EXPECT_FLOAT_EQ(m_costLog.lines[0].dialInFee, 10.0f);
            EXPECT_TRUE(m_costLog.lines[1].continued);
            EXPECT_FLOAT_EQ(m_costLog.lines[1].price, 1.5f + delta);
        }
        // The provider record outlives the connection, so the next case would otherwise begin at
        // the changed price.
        provider.SetPrice(1.5f);
    }
    EXPECT_EQ(m_report.Count("AddTarifData"), 5u); // three connections, two changes
}

// The new interval takes effect where the next unit begins, not when the provider changes. The
// minute already begun is therefore billed whole, and the timer has to be set anew for the length
// of the new unit.
TEST_F(ControllerBillingTest, ANewBillingIntervalOpensASegmentAndReArmsTheTimer)
{
    Start();
    ASSERT_TRUE(ConnectTo("id-1"));
    CTarifProvider& provider = Provider("id-1");
    provider.SetTakt(1);
    Run(60);
    ASSERT_EQ(m_costLog.lines.size(), 1u);
    EXPECT_EQ(m_costLog.lines[0].units, 1);
    EXPECT_EQ(Session().GetTakt(), 1);
    // This is the first unit of the new segment, begun at the 60-second mark; the ten seconds run
    // below bring it to 11.
    EXPECT_EQ(Units(), 1);
    uint64_t due = 0;
    ASSERT_TRUE(m_loop.HasTimer(&m_main, IDT_BILLING_UNIT, &due));
    EXPECT_LE(due - platform::TickMs(), 1000u);
    Run(10);
    EXPECT_EQ(Units(), 11);

    provider.SetTakt(0); // counts as one second: no change
    Run(1);
    EXPECT_EQ(m_costLog.lines.size(), 1u);
    provider.SetTakt(60);
    Run(1);
    ASSERT_EQ(m_costLog.lines.size(), 2u);
    // 11 units after the ten seconds and one more in the second where takt 0 was set; the next
    // unit already belongs to the minute segment.
    EXPECT_EQ(m_costLog.lines[1].units, 12);
    EXPECT_EQ(Session().GetTakt(), 60);
    ASSERT_TRUE(m_loop.HasTimer(&m_main, IDT_BILLING_UNIT, &due));
    EXPECT_GT(due - platform::TickMs(), 59000u);
    const double meter = Session().GetCost();
    // The dial-in fee, one minute unit, 12 one-second units of 0.025 and the first unit of the
    // last segment: 13.3 cents.
    EXPECT_NEAR(meter, 10.0 + 1.5 + 12 * Unit(1.5f, 1) + 1.5, 1e-9);
    m_controller->HangUp();
    EXPECT_NEAR(m_costLog.Sum(), meter, 1e-9);
}

// The clock check answers after 3.3 s, so the ticks at 1, 2 and 3 s find the controller busy and
// are counted as pending. They must be billed once the sequence ends, neither lost nor added
// twice.
TEST_F(ControllerBillingTest, TicksWhileBusyAreBilledOnceWhenTheBusyPhaseEnds)
{
    Start();
    int pendingAtAnswer = -1;
    bool busyAtAnswer = false;
    m_clockFactory.delayMs = 3300;
    m_clockFactory.beforeAnswer = [&]
    {
        pendingAtAnswer = m_controller->GetPendingUnits();
        busyAtAnswer = m_controller->IsBusy();
    };
    ASSERT_TRUE(ConnectTo("id-2"));
    EXPECT_TRUE(busyAtAnswer);
    EXPECT_EQ(pendingAtAnswer, 3);
    EXPECT_EQ(m_controller->GetPendingUnits(), 0);
    EXPECT_FALSE(m_controller->IsBusy());
    // The unit begun at connect and the three that were pending; more may have begun before the
    // sequence ended.
    EXPECT_GE(Units(), 4);
    Run(5);
    m_controller->HangUp();
    ASSERT_EQ(m_costLog.lines.size(), 1u);
    // With one-second units the line must hold one unit for its start and one for each full
    // second, which a tick billed twice would exceed.
    EXPECT_EQ(m_costLog.lines[0].units, 1 + SpanSeconds(m_costLog.lines[0]));
}

// The check sets the clock 30 s ahead after 1.5 s, when one tick is pending. The start must move
// by the same 30 s, or the clock's jump would be billed as online time, and the report must have
// its first entries replaced instead of receiving new ones.
TEST_F(ControllerBillingTest, ClockCorrectionReBasesTheStartAndDropsTheTicksItCovers)
{
    Start();
    m_clockFactory.code = kSyncClockSet;
    m_clockFactory.offsetSeconds = 30.0;
    m_clockFactory.delayMs = 1500;
    double startBefore = 0.0;
    int pendingBefore = -1;
    m_clockFactory.beforeAnswer = [&]
    {
        startBefore = Session().GetConnectionStart();
        pendingBefore = m_controller->GetPendingUnits();
    };
    ASSERT_TRUE(ConnectTo("id-2"));
    EXPECT_EQ(pendingBefore, 1);
    ASSERT_NE(m_main.initTime, 0.0);
    // The tolerance is in days: 1e-9 is just under a tenth of a millisecond.
    EXPECT_NEAR(m_main.initTime, startBefore + 30 * kSecond, 1e-9);
    EXPECT_NEAR(Session().GetConnectionStart(), m_main.initTime, 1e-9);
    EXPECT_EQ(m_report.Count("ReplaceTarifData 1.2000 0.00 1"), 1u);
    EXPECT_EQ(m_report.Count("SetStartTime"), 1u);
    EXPECT_EQ(m_report.Count("SetNtpSync 1"), 1u);
    Run(3);
    m_controller->HangUp();
    // the recomputed cost covers the seconds since the corrected start, the
    // tick counted meanwhile is not added on top
    ASSERT_EQ(m_costLog.lines.size(), 1u);
    const CCostSegment& line = m_costLog.lines[0];
    EXPECT_NEAR(line.start, m_main.initTime, 1e-9);
    const long span = SpanSeconds(line);
    // The count may be the full seconds or one more for the second under way. Had the 30 s been
    // billed as well, it would lie far above this range.
    EXPECT_GE(line.units, span);
    EXPECT_LE(line.units, span + 1);
    EXPECT_NEAR(line.CostCents(), line.units * Unit(1.2f, 1), 1e-9);
}

// The failed check is reported as 0 and must not hold up the rest of the connected sequence, so
// the stored report is still sent.
TEST_F(ControllerBillingTest, AClockThreadThatCannotStartCountsAsAFailedCheck)
{
    Start();
    m_clockFactory.startable = false;
    ASSERT_TRUE(ConnectTo("id-1"));
    EXPECT_EQ(m_report.Count("SetNtpSync 0"), 1u);
    EXPECT_EQ(m_report.Count("Send"), 1u);
    EXPECT_EQ(m_controller->GetSyncResult(), 0); // cleared at the end of the sequence
    m_controller->HangUp();
}

// The answer would come after an hour. The controller has to stop waiting by itself after at least
// a minute, stop the thread it created and go on as after a failed check.
TEST_F(ControllerBillingTest, AClockThreadThatNeverAnswersIsGivenUpAndStopped)
{
    Start();
    m_clockFactory.delayMs = 3600000;
    const uint64_t before = platform::TickMs();
    ASSERT_TRUE(ConnectTo("id-1"));
    const uint64_t waited = platform::TickMs() - before;
    EXPECT_GE(waited, 60000u);
    EXPECT_LT(waited, 3000000u); // long before the thread would have answered
    EXPECT_EQ(m_clockFactory.created, 1);
    EXPECT_EQ(m_clockFactory.stopped, 1);
    EXPECT_EQ(m_report.Count("SetNtpSync 0"), 1u);
    EXPECT_EQ(m_report.Count("SetNtpSync 1"), 0u);
    EXPECT_EQ(m_report.Count("Send"), 1u);
    m_controller->HangUp();
}

// The session check recomputes the cost in the middle of the connected sequence. It must leave the
// controller busy, with no ticks pending that the new cost already covers, and the later ticks
// must go on from the recomputed count.
TEST_F(ControllerBillingTest, SessionCheckInsideTheConnectedSequenceKeepsItBusy)
{
    Start();
    // Nothing accepts connections on this port, so the probes go on failing and the sequence lasts
    // long enough to watch the ticks after the check.
    LoopbackPort closed(false);
    WriteMachineValue("ReachabilityPort", std::to_string(closed.Port()));
    // Any result other than 0 tells the session that the report's times drifted.
    m_report.adjustResult = 1;
    bool busyAfterCheck = false;
    int pendingAfterCheck = -1;
    long unitsAfterCheck = -1;
    int ticksAfterCheck = 0;
    bool checked = false;
    m_main.afterSessionCheck = [&]
    {
        checked = true;
        busyAfterCheck = m_controller->IsBusy();
        pendingAfterCheck = m_controller->GetPendingUnits();
        unitsAfterCheck = Units();
    };
    m_main.beforeBillingTick = [&] { ticksAfterCheck += checked ? 1 : 0; };
    ASSERT_TRUE(ConnectTo("id-2"));
    ASSERT_TRUE(checked);
    EXPECT_TRUE(busyAfterCheck);
    EXPECT_EQ(pendingAfterCheck, 0);
    // recomputed for the time the line has stood, a little over five seconds:
    // the sixth second has begun
    EXPECT_EQ(unitsAfterCheck, 6);
    EXPECT_EQ(m_report.Count("AdjustTarifDataSecond"), 1u);
    EXPECT_EQ(m_report.Count("Send"), 1u); // sent although the server never answered
    EXPECT_GT(ticksAfterCheck, 50);        // sixty probes, one a second
    // Each tick after the check adds exactly one unit; a higher count would mean that seconds
    // before the check were billed again.
    EXPECT_EQ(Units(), 6 + ticksAfterCheck);
    m_controller->HangUp();
}

// The same standing line gives both answers, so the result depends on the server. The port is
// changed between two calls, so the setting has to be read at each check.
TEST_F(ControllerBillingTest, ReachabilityIsARealConnectionToTheConfiguredHost)
{
    Start();
    EXPECT_FALSE(m_controller->CheckConnection()); // not connected
    ASSERT_TRUE(ConnectTo("id-1"));
    EXPECT_TRUE(m_controller->CheckConnection());
    LoopbackPort closed(false);
    WriteMachineValue("ReachabilityPort", std::to_string(closed.Port()));
    EXPECT_FALSE(m_controller->CheckConnection());
    m_controller->HangUp();
}

// Runs once with the setting at 1, where the lost line brings up a warning box, and once at 0,
// where it must stay silent. Billing and timers have to end the same way in both.
TEST_F(ControllerBillingTest, ALineDroppedFromOutsideIsHungUpAndBilled)
{
    for (const char* protection : {"1", "0"})
    {
        SCOPED_TRACE(protection);
        WriteUserValue("ProviderTyp", protection);
        // The controller is started in the first round only; the second goes on with the same one,
        // which shows that a new connection is possible after a lost line.
        if (!m_main.controller)
            Start();
        m_costLog.lines.clear();
        const size_t boxesBefore = Boxes().size();
        ASSERT_TRUE(ConnectTo("id-1"));
        Run(30);
        ASSERT_EQ(0u, platform::RasControl::Drop(Session().GetRasConnHandle()));
        Run(2);
        EXPECT_TRUE(m_controller->IsConnectionLost());
        EXPECT_EQ(m_controller->GetEntryName(), kProductEntryName);
        EXPECT_FALSE(Session().IsMetering());
        ASSERT_EQ(m_costLog.lines.size(), 1u);
        // The line stood for about 30 s, which is within the first minute: one unit and the fee,
        // 10 + 1.5 = 11.5.
        EXPECT_EQ(m_costLog.lines[0].units, 1);
        EXPECT_NEAR(m_costLog.lines[0].CostCents(), 11.5, 1e-9);
        EXPECT_FALSE(HasMainTimer(IDT_ONLINE_SECOND));
        EXPECT_FALSE(HasMainTimer(IDT_BILLING_UNIT));
        EXPECT_FALSE(HasMainTimer(IDT_SECOND_CONNECTION));
        EXPECT_TRUE(HasMainTimer(IDT_RANKING_TICK));
        const auto boxes = Boxes();
        if (protection[0] == '1')
        {
            ASSERT_EQ(boxes.size(), boxesBefore + 1) << BoxTexts();
            EXPECT_EQ(boxes.back().request.text, platform::ProgramString(5593));
            EXPECT_EQ(boxes.back().request.caption, "Warnung");
            EXPECT_EQ(boxes.back().request.icon, platform::PromptIcon::Warning);
            EXPECT_TRUE(boxes.back().request.systemModal);
        }
        else
            EXPECT_EQ(boxes.size(), boxesBefore) << BoxTexts();
        // The mark is still set after the hang-up, so it is cleared here; otherwise the next round
        // could pass its check on the old value.
        m_controller->SetConnectionLost(false);
    }
    EXPECT_EQ(m_report.Count("Save"), 2u);
}

// A reload may replace the provider records while the session points to one. The pointer has to
// follow to the new record or become null, and in both cases the open segment goes on with its own
// copy of price, id and name.
TEST_F(ControllerBillingTest, TariffReloadWhileOnlineKeepsTheSegmentsValues)
{
    Start();
    ASSERT_TRUE(ConnectTo("id-1"));

    // new data: the same provider at another price
    auto providers = DefaultProviders();
    providers[0].price = "2.0";
    WriteTarif(providers);
    ASSERT_TRUE(m_model.ReloadTarif());
    CTarifProvider* after = m_model.FindProvider("id-1");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Session().GetProvider(), after);
    EXPECT_EQ(m_controller->GetProvider(), after);
    Run(60);
    ASSERT_EQ(m_costLog.lines.size(), 1u); // the price change at the next tick
    EXPECT_FLOAT_EQ(m_costLog.lines[0].price, 1.5f);
    EXPECT_FLOAT_EQ(Session().GetPricePerMinute(), 2.0f);

    // new data without the provider: the connection is billed on as it began
    providers.erase(providers.begin());
    WriteTarif(providers);
    ASSERT_TRUE(m_model.ReloadTarif());
    EXPECT_EQ(Session().GetProvider(), nullptr);
    EXPECT_EQ(m_controller->GetProvider(), nullptr);
    Run(60);
    const double meter = Session().GetCost();
    // The fee, one unit at 1.5 and two at 2.0 make 15.5; the second unit at 2.0 was begun after
    // the provider had gone from the data.
    EXPECT_NEAR(meter, 10.0 + 1.5 + 2 * 2.0, 1e-9);
    m_controller->HangUp();
    ASSERT_EQ(m_costLog.lines.size(), 2u);
    EXPECT_EQ(m_costLog.lines[1].providerId, "id-1");
    EXPECT_EQ(m_costLog.lines[1].providerName, "Minutenwerk");
    EXPECT_EQ(m_costLog.lines[1].units, 2);
    EXPECT_NEAR(m_costLog.Sum(), meter, 1e-9);
    EXPECT_EQ(m_report.Count("Save"), 1u);
}

// Two lines stand, and the foreign one was dialled first. A hang-up that took the first active
// line would end the wrong one, so the entry name has to decide.
TEST_F(ControllerBillingTest, HangUpOfALibraryDialEndsTheProductsLineNotTheFirst)
{
    Start();
    MakeEntry("Fremd", "0301234", "", "", true);
    CUT_RAS foreign, windows;
    char prefix[] = "";
    ASSERT_EQ(0, foreign.Dial(nullptr, "Fremd", prefix, nullptr, nullptr, nullptr, 0));
    ASSERT_EQ(0, windows.Dial(nullptr, kProductEntryName, prefix, nullptr, nullptr, nullptr, 0));
    m_controller->SetAfterDll(true);
    EXPECT_TRUE(m_controller->HangUp());
    EXPECT_EQ(foreign.IsConnected(), 1);
    EXPECT_EQ(windows.IsConnected(), 0);
    EXPECT_TRUE(m_costLog.lines.empty()); // nothing was metered
}

TEST_F(ControllerBillingTest, AWholeDayAcrossTariffBoundariesSumsToTheMeter)
{
    // day 2.49, night (22 to 6) 0.59, and from 12 to 13 billed by the second
    auto providers = DefaultProviders();
    providers.push_back(
        {"id-9", "Tagnacht", "019301009", "2.49", "60", "5",
         "<rule><or><ge a=\"stunde.tag\" b=\"22\"/><lt a=\"stunde.tag\" b=\"6\"/></or>"
         "<set k0=\"preis\" v0=\"0.59\"/></rule>"
         "<rule><eq a=\"stunde.tag\" b=\"12\"/><set k0=\"takt\" v0=\"1\"/></rule>"});
    Start(providers);
    CTarifProvider& provider = Provider("id-9");
    // the tariff of the moment, as the ranking refresh keeps it
    m_main.beforeBillingTick = [&] { provider.EvaluateNow(CTarifMoment(false, platform::Now())); };
    m_main.watchLine = false;
    ASSERT_TRUE(ConnectTo("id-9"));
    Run(86400);
    const double meter = Session().GetCost();
    m_controller->HangUp();

    // A full day passes 6, 12, 13 and 22 o'clock, and these four changes split it into at least
    // five lines.
    ASSERT_GE(m_costLog.lines.size(), 5u); // day, noon, day, night, day
    EXPECT_NEAR(m_costLog.Sum(), meter, 1e-6);
    EXPECT_EQ(std::llround(m_costLog.Sum()), std::llround(meter));
    for (size_t i = 1; i < m_costLog.lines.size(); ++i)
    {
        EXPECT_TRUE(m_costLog.lines[i].continued);
        // Each line must begin where the one before it ended, since a gap or an overlap would lose
        // or repeat units.
        EXPECT_NEAR(m_costLog.lines[i].start, m_costLog.lines[i - 1].end, 1e-12);
    }

    // every started interval at the tariff of its start, as the meter should bill
    const double start = m_costLog.lines.front().start;
    const long long endMs = std::llround((m_costLog.lines.back().end - start) * 86400000.0);
    double expected = 5.0;
    // Works the bill out a second time without the meter: each step adds one unit at the tariff of
    // its start and then moves on by that unit's own length, 60 s or, from 12 to 13, 1 s. The sum
    // starts at the dial-in fee of 5.
    for (long long tickMs = 0; tickMs <= endMs;)
    {
        provider.EvaluateNow(CTarifMoment(false, start + tickMs / 86400000.0));
        expected += Unit(provider.GetPrice(), provider.GetTakt());
        tickMs += provider.GetTakt() * 1000LL;
    }
    // The tolerance is wider than elsewhere because about five thousand units are added up, 1380
    // minutes and 3600 seconds.
    EXPECT_NEAR(meter, expected, 1e-6);
}

TEST_F(ControllerBillingTest, ALateTickBillsTheUnitsTheLineBeganAndChangesTheTariffAtOne)
{
    // id-5: 90-second units; the loop stands for 300 s while the price rises,
    // so one tick has two units of each price to bill
    Start();
    ASSERT_TRUE(ConnectTo("id-5"));
    const uint64_t lineStart = Session().GetSegmentTick();
    Run(10);
    Provider("id-5").SetPrice(3.6f);
    m_clock.AdvanceMs(290000); // no timer fires meanwhile
    // At 300 s the units at 0, 90, 180 and 270 s have begun, so the display shows 4 * 2.7 = 10.8.
    // It still uses the old price for all four, because the segment has not been closed yet.
    EXPECT_NEAR(Session().GetCostAt(platform::TickMs()), 4 * Unit(1.8f, 90), 1e-9)
        << "the display counts what the line began";
    Run(0.1); // the late tick: units 0, 90 and 180 s at the old price, 270 s at the new
    ASSERT_EQ(m_costLog.lines.size(), 1u);
    EXPECT_EQ(m_costLog.lines[0].units, 3);
    EXPECT_NEAR((m_costLog.lines[0].end - m_costLog.lines[0].start) * 86400.0, 270.0, 1e-3);
    EXPECT_EQ(Units(), 1);
    uint64_t due = 0;
    ASSERT_TRUE(m_loop.HasTimer(&m_main, IDT_BILLING_UNIT, &due));
    // Counted from the line's start, the next unit after 270 s comes at 360 s; a timer set from
    // the late tick would drift by the delay.
    EXPECT_EQ(due, lineStart + 360000) << "the next unit at its own time";

    // a hang-up right after the loop stood again bills what it missed
    m_clock.AdvanceMs(190000);
    m_controller->HangUp();
    ASSERT_EQ(m_costLog.lines.size(), 2u);
    EXPECT_EQ(m_costLog.lines[1].units, 3); // 270 s, 360 s and 450 s
    // Three units of 2.7 and three of 5.4 make 24.3 cents.
    EXPECT_NEAR(m_costLog.Sum(), 3 * Unit(1.8f, 90) + 3 * Unit(3.6f, 90), 1e-9);
}

// Recomputing from 60 full seconds would give 60 / 60 = 1 unit and lose the minute just begun. The
// expected cost is 10 + 2 * 1.5 = 13, and the ten seconds run afterwards begin no third unit.
TEST_F(ControllerBillingTest, ASessionCheckAfterAUnitBeganKeepsTheStartedUnit)
{
    // the clock check answers so late that the session check comes 60.6 s
    // after the line came up, 0.6 s into its second minute
    Start();
    m_report.adjustResult = 1;
    m_clockFactory.delayMs = 55600;
    long unitsAfterCheck = -1;
    m_main.afterSessionCheck = [&] { unitsAfterCheck = Units(); };
    ASSERT_TRUE(ConnectTo("id-1"));
    Run(10);
    EXPECT_EQ(unitsAfterCheck, 2);
    EXPECT_NEAR(Session().GetCost(), 10.0 + 2 * 1.5, 1e-9);
    m_controller->HangUp();
}

TEST_F(ControllerBillingTest, ACancelThatHungTheLineUpEndsItsMeterThere)
{
    // "Trennen" cancels first, which hangs the line up; the hang-up after it
    // pauses for the entry before it closes the meter: no unit may begin in
    // that pause, and the record ends with the line
    Start();
    ASSERT_TRUE(ConnectTo("id-2")); // 1-second units
    const uint64_t lineStart = Session().GetSegmentTick();
    const uint64_t stood = platform::TickMs() - lineStart;
    // Besides checking the timing, this keeps the unsigned subtraction in the next step from
    // wrapping round.
    ASSERT_LT(stood, 4950u);
    // Brings the line to 4.95 s, so the sixth unit would begin only 50 ms after the cancel and any
    // pause billed by mistake shows up.
    Run(static_cast<double>(4950 - stood) / 1000.0);
    const uint64_t cancelled = platform::TickMs() - lineStart;
    ASSERT_LT(cancelled, 5000u);
    const double down = platform::Now();
    m_controller->CancelDial();
    EXPECT_FALSE(m_controller->IsConnected());
    EXPECT_TRUE(m_controller->HangUp());
    ASSERT_FALSE(m_costLog.lines.empty());
    const CCostSegment& line = m_costLog.lines.back();
    // For a cancel at 4950 ms this is 4 + 1 = 5 units.
    EXPECT_EQ(line.units, static_cast<long>(cancelled / 1000) + 1);
    EXPECT_NEAR(line.end, down, 2.0 / 86400000.0);
}
