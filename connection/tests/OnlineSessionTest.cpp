/*
 * Checks how an online session meters the cost of a connection in segments, each billed by the
 * tariff it was opened with. The provider supplies price, interval and dial-in fee; opening a
 * segment takes them over, and each billing unit then adds price * interval / 60 to the meter.
 * When the tariff differs, the open segment is closed and the next one opened at the same instant,
 * so that the closed segments add up to the meter. A fake report records the calls the session
 * makes and decides whether its start time may be re-anchored.
 */
#include "connection/tests/ControllerTestSupport.h"

#include "connection/OnlineSession.h"
#include "platform/base/FakeClock.h"
#include "platform/testsupport/TempRoot.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

using connection_test::FakeReport;
using connection_test::kSecond;

namespace
{
// The session is given the address of the report and later that of the provider. Both are declared
// before it, so they are built earlier and destroyed later than the session that points to them.
class OnlineSessionTest : public testing::Test
{
  protected:
    OnlineSessionTest() : m_clock(46023.5), m_session(&m_report)
    {
        m_provider.SetId("id-7");
        m_provider.SetName("Minutenwerk");
        m_provider.SetPhoneNumber("019301007");
        SetTarif(1.5f, 60, 0.5f);
    }
    // Changes the provider only. A segment that is already open keeps its own values until another
    // one is opened.
    void SetTarif(float price, int takt, float fee)
    {
        m_provider.SetPrice(price);
        m_provider.SetTakt(takt);
        m_provider.SetDialInFee(fee);
    }

    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    FakeReport m_report;
    CTarifProvider m_provider;
    COnlineSession m_session;
};
} // namespace

TEST_F(OnlineSessionTest, FirstSegmentBillsTheDialInFeeAndEachUnitAtItsOwnPrice)
{
    EXPECT_DOUBLE_EQ(m_session.AddBillingUnit(), 0.0); // nothing metered yet
    m_session.OpenFirstSegment(m_provider, 46023.5);
    EXPECT_DOUBLE_EQ(m_session.GetCost(), 0.5);
    for (int i = 0; i < 3; ++i)
        m_session.AddBillingUnit();
    // The fee and three full minutes: 0.5 + 3 * 1.5 = 5.0.
    EXPECT_NEAR(m_session.GetCost(), 5.0, 1e-9);
    EXPECT_EQ(m_session.GetSegment().units, 3);
    EXPECT_EQ(m_session.GetProvider(), &m_provider);
    // The whole list is compared after three units were billed, so opening reports in just this
    // order and metering adds no call of its own.
    EXPECT_EQ(m_report.calls, (std::vector<std::string>{"AddStartTime", "SetTarif id-7 Minutenwerk",
                                                        "AddTarifData 1.5000 0.50 60"}));

    // the provider's price changes: units of the open segment keep theirs
    m_provider.SetPrice(3.0f);
    m_session.AddBillingUnit();
    EXPECT_NEAR(m_session.GetCost(), 6.5, 1e-9);
}

TEST_F(OnlineSessionTest, SegmentsSumToTheMeter)
{
    m_session.OpenFirstSegment(m_provider, 46023.5);
    m_session.AddBillingUnit();
    m_session.AddBillingUnit();
    // The fee of 9.9 is there to be ignored: only the segment that dialled in bears one, so 9.9
    // must appear neither in the next segment nor in the report.
    SetTarif(0.6f, 1, 9.9f);
    ASSERT_TRUE(m_session.TarifChanged(m_provider));
    // The closed segment is returned by value and still holds the old tariff. It has to be closed
    // before the next one opens, and both use the same time so no second is lost or billed twice.
    const CCostSegment first = m_session.CloseSegment(46023.5 + 120 * kSecond);
    m_session.OpenNextSegment(m_provider, 46023.5 + 120 * kSecond);
    for (int i = 0; i < 30; ++i)
        m_session.AddBillingUnit();
    const CCostSegment second = m_session.CloseSegment(46023.5 + 150 * kSecond);

    EXPECT_FALSE(first.continued);
    EXPECT_EQ(first.units, 2);
    EXPECT_EQ(first.takt, 60);
    EXPECT_FLOAT_EQ(first.dialInFee, 0.5f);
    EXPECT_EQ(first.providerId, "id-7");
    EXPECT_EQ(first.phoneNumber, "019301007");
    EXPECT_NEAR(first.CostCents(), 3.5, 1e-9);
    EXPECT_TRUE(second.continued);
    EXPECT_EQ(second.takt, 1);
    EXPECT_EQ(second.units, 30);
    EXPECT_FLOAT_EQ(second.dialInFee, 0.0f); // a continuation has no dial-in fee
    // One unit of one second costs 0.6 / 60 = 0.01, so 30 units make 0.3. With the first segment's
    // 2 * 1.5 + 0.5 = 3.5 the meter stands at 3.8.
    EXPECT_NEAR(second.CostCents(), 0.3, 1e-6);
    EXPECT_NEAR(first.CostCents() + second.CostCents(), m_session.GetCost(), 1e-9);
    EXPECT_EQ(m_report.Count("AddEndTime"), 2u);
    EXPECT_EQ(m_report.Count("AddTarifData 0.6000 0.00 1"), 1u);
}

TEST_F(OnlineSessionTest, PriceChangesOfAThousandthOfACentOrMoreChangeTheSegment)
{
    struct Case
    {
        float from;
        float to;
        bool differs;
    };
    // The limit needs some tolerance for float rounding: 100.001f lies only about 0.00099945 above
    // 100, yet must count as a change, while 100.0009f at about 0.00090027 must not.
    const Case cases[] = {
        {1.5f, 1.501f, true},   {1.5f, 1.5009f, false},   {1.501f, 1.5f, true},
        {1.5f, 1.4991f, false}, {100.0f, 100.001f, true}, {100.0f, 100.0009f, false},
        {0.59f, 2.49f, true},   {0.0f, 0.001f, true},     {2.49f, 2.49f, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(COnlineSession::PricesDiffer(c.from, c.to), c.differs) << c.from << " " << c.to;
        SetTarif(c.from, 60, 0.0f);
        // Opening again makes `from` the segment's price; the provider then moves to `to`, so the
        // session compares its stored value with the provider's current one.
        m_session.OpenFirstSegment(m_provider, 46023.5);
        m_provider.SetPrice(c.to);
        EXPECT_EQ(m_session.TarifChanged(m_provider), c.differs) << c.from << " " << c.to;
    }
    // a new billing interval changes the segment at the same price
    SetTarif(1.5f, 60, 0.0f);
    m_session.OpenFirstSegment(m_provider, 46023.5);
    m_provider.SetTakt(1);
    EXPECT_TRUE(m_session.TarifChanged(m_provider));
}

TEST_F(OnlineSessionTest, ABillingIntervalOfZeroOrLessCountsAsOneSecond)
{
    for (int takt : {0, -5})
    {
        SetTarif(1.2f, takt, 0.0f);
        m_session.OpenFirstSegment(m_provider, 46023.5);
        EXPECT_EQ(m_session.GetTakt(), 1);
        // 1.2 * 1 / 60 = 0.02. Used as it stands, an interval of 0 would bill nothing and -5 would
        // lower the cost.
        EXPECT_NEAR(m_session.AddBillingUnit(), 0.02, 1e-9);
        EXPECT_FALSE(m_session.TarifChanged(m_provider)); // 0 and 1 are the same interval
    }
}

TEST_F(OnlineSessionTest, RecalculationBillsStartedUnits)
{
    struct Case
    {
        int seconds;
        double cost;
    };
    const Case cases[] = {{5, 1.5}, {60, 1.5}, {61, 3.0}, {0, 0.0}, {119, 3.0}, {120, 3.0}};
    SetTarif(1.5f, 60, 0.0f);
    for (const Case& c : cases)
    {
        m_session.OpenFirstSegment(m_provider, 46023.5);
        // One unit is metered first to show that recalculation replaces the units instead of
        // adding to them: 0 seconds must bring the cost from 1.5 back to 0.0, and 61 seconds start
        // a second unit, giving 3.0.
        m_session.AddBillingUnit();
        m_session.RecalculateCost(c.seconds);
        EXPECT_NEAR(m_session.GetCost(), c.cost, 1e-9) << c.seconds;
        // the segment's line bills what the meter holds
        EXPECT_NEAR(m_session.GetSegment().CostCents(), c.cost, 1e-9) << c.seconds;
    }

    SetTarif(1.5f, 60, 10.0f);
    m_session.OpenFirstSegment(m_provider, 46023.5);
    m_session.RecalculateCost(0);
    EXPECT_NEAR(m_session.GetCost(), 10.0, 1e-9); // the dial-in fee alone
    m_session.AddBillingUnit();
    m_session.RecalculateCost(-1);
    EXPECT_NEAR(m_session.GetCost(), 11.5, 1e-9); // unchanged
    // If the recalculation took effect here, 120 seconds would be two units and the cost 10 + 2 *
    // 1.5 = 13.0.
    m_session.SetProvider(nullptr);
    m_session.RecalculateCost(120);
    EXPECT_NEAR(m_session.GetCost(), 11.5, 1e-9); // without a provider unchanged
}

TEST_F(OnlineSessionTest, RecalculationLeavesALaterSegmentAlone)
{
    m_session.OpenFirstSegment(m_provider, 46023.5);
    m_session.AddBillingUnit();
    m_provider.SetPrice(2.0f);
    m_session.CloseSegment(46023.5 + 60 * kSecond);
    m_session.OpenNextSegment(m_provider, 46023.5 + 60 * kSecond);
    m_session.AddBillingUnit();
    const double cost = m_session.GetCost();
    // The meter holds 0.5 + 1.5 + 2.0 = 4.0 over two segments. Recounting it from a single
    // duration would lose what the closed segment billed, so the call has no effect once a
    // continuation is open.
    m_session.RecalculateCost(5);
    EXPECT_DOUBLE_EQ(m_session.GetCost(), cost);
}

TEST_F(OnlineSessionTest, ReAnchoringFollowsTheReport)
{
    const double t = 46023.5 + 100 * kSecond;
    m_session.OpenFirstSegment(m_provider, 46023.5);
    // The report's answer decides: on 0 the start stays where it was, on 2 both starts move to the
    // new time and the session returns 1.
    m_report.adjustResult = 0;
    EXPECT_EQ(m_session.AdjustTimes(t), 0);
    EXPECT_DOUBLE_EQ(m_session.GetConnectionStart(), 46023.5);

    m_session.SetEndTime(46023.5);
    m_report.adjustResult = 2;
    EXPECT_EQ(m_session.AdjustTimes(t), 1);
    EXPECT_DOUBLE_EQ(m_session.GetConnectionStart(), t);
    EXPECT_DOUBLE_EQ(m_session.GetSegmentStart(), t);
    EXPECT_NEAR(m_session.GetEndTime(), t + 5 * kSecond, 1e-9);

    // The argument is a span to add, not a new time. The start moves 40 seconds on, so at t + 100
    // seconds the connection has lasted 60.
    m_session.AdjustTimeChanged(40 * kSecond);
    EXPECT_NEAR(m_session.GetConnectionStart(), t + 40 * kSecond, 1e-9);
    EXPECT_NEAR(m_session.GetOnlineSpan(t + 100 * kSecond), 60 * kSecond, 1e-9);
    EXPECT_EQ(m_report.Count("AdjustTimeChanged"), 1u);
}

TEST_F(OnlineSessionTest, AReloadRePointsTheProviderButNotTheSegmentsValues)
{
    int notices = 0;
    m_session.SetProviderObserver([&] { ++notices; });
    m_session.OpenFirstSegment(m_provider, 46023.5);
    CTarifProvider reloaded;
    reloaded.SetId("id-7");
    reloaded.SetPrice(9.0f);
    reloaded.SetTakt(1);
    // Goes through the base interface, taking the old provider away before the new one is set.
    // Together with the opening this makes three notices to the observer.
    CTarifSessionLink& link = m_session;
    link.SetProvider(nullptr);
    link.SetProvider(&reloaded);
    EXPECT_EQ(m_session.GetProvider(), &reloaded);
    EXPECT_EQ(notices, 3);
    // The reloaded tariff would make this unit 9.0 * 1 / 60 = 0.15; the open segment still bills
    // its own 1.5.
    m_session.AddBillingUnit();
    EXPECT_NEAR(m_session.GetCost(), 2.0, 1e-9); // 0.5 + one unit at 1.5
    // The session keeps the bare address of `reloaded`, a local of this test that ends before the
    // session does, so the pointer is cleared while the object still exists.
    link.SetProvider(nullptr);                   // gone from the new data
    m_session.AddBillingUnit();
    const CCostSegment line = m_session.CloseSegment(46023.5 + 60 * kSecond);
    EXPECT_EQ(line.providerId, "id-7");
    // `reloaded` was given no name and the provider is null by now, so this name can only come
    // from what the segment took over when it was opened.
    EXPECT_EQ(line.providerName, "Minutenwerk");
    EXPECT_EQ(line.units, 2);
    EXPECT_NEAR(line.CostCents(), m_session.GetCost(), 1e-9);
}
