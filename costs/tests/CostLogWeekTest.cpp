#include "CostLogTestSupport.h"

#include "costs/CostLogReader.h"
#include "platform/base/Numbers.h"

#include <cmath>
#include <random>

using costlog_test::CostLogTest;

namespace
{
struct Tariff
{
    const char* name;
    const char* number;
    int takt;
    float fee;
    std::vector<float> prices; // one per price change
};

const Tariff kTariffs[] = {
    {"Sekundenfunk", "019301001", 1, 0.0f, {1.49f, 0.89f, 1.49f}},
    {"Minutenwerk", "019301002", 60, 0.0f, {1.19f, 1.99f}},
    {"Zehner Netz", "019301003", 10, 3.9f, {1.29f, 0.59f}},
    {"Halbminute", "019301004", 30, 1.5f, {2.49f, 0.99f, 1.79f}},
};

// The meter's units in [from, to) seconds of a connection: one when it
// comes up, then one at the end of every billing interval.
long UnitsBetween(long from, long to, int takt)
{
    const auto ticksBefore = [takt](long t) { return t <= 0 ? 0 : (t - 1) / takt + 1; };
    return ticksBefore(to) - ticksBefore(from);
}

// The amount behind "<label></B> " in the bill, in cents.
double ShownCents(const std::string& bill, const std::string& label)
{
    const size_t at = bill.find(label + "</B> ");
    if (at == std::string::npos)
        return -1;
    return std::round(platform::ParseDouble(bill.substr(at + label.size() + 5)) * 100.0);
}

// The amounts of every "Summe:" line, in cents, added up.
double ShownSubtotals(const std::string& bill)
{
    double cents = 0;
    for (size_t at = bill.find("Summe:</B> "); at != std::string::npos;
         at = bill.find("Summe:</B> ", at + 1))
        cents += ShownCents(bill.substr(at), "Summe:");
    return cents;
}
} // namespace

// A week of connections written segment by segment as the meter closes
// them: the bill and the costs page agree with the meter to the cent.
TEST_F(CostLogTest, AWeekOfConnectionsBillsWhatTheMeterCounted)
{
    const double monday = platform::MakeDate(2005, 3, 7);
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u})
    {
        SCOPED_TRACE(seed);
        platform::RemoveFile(LogPath());
        std::mt19937 random(seed);
        double meterCents = 0;
        std::vector<CCostSegment> written;
        for (int day = 0; day < 7; ++day)
        {
            long second = std::uniform_int_distribution<long>(0, 3 * 3600)(random);
            const int connections = std::uniform_int_distribution<int>(1, 6)(random);
            for (int c = 0; c < connections; ++c)
            {
                const Tariff& t = kTariffs[std::uniform_int_distribution<size_t>(0, 3)(random)];
                const long length = std::uniform_int_distribution<long>(1, 3 * 3600)(random);
                const double start = monday + day + second / platform::kSecondsPerDay;
                // the price changes at random moments of the connection
                std::vector<long> cuts = {0};
                for (size_t p = 1; p < t.prices.size(); ++p)
                    cuts.push_back(
                        std::uniform_int_distribution<long>(cuts.back(), length)(random));
                cuts.push_back(length);
                for (size_t s = 0; s + 1 < cuts.size(); ++s)
                {
                    CCostSegment seg;
                    seg.providerId = "id-1";
                    seg.providerName = t.name;
                    seg.phoneNumber = t.number;
                    seg.start = start + cuts[s] / platform::kSecondsPerDay;
                    seg.end = start + cuts[s + 1] / platform::kSecondsPerDay;
                    seg.takt = t.takt;
                    seg.price = t.prices[s];
                    seg.dialInFee = t.fee;
                    seg.continued = s > 0;
                    seg.units = UnitsBetween(cuts[s], cuts[s + 1], t.takt);
                    ASSERT_TRUE(m_log.WriteEntry(seg));
                    meterCents += seg.CostCents();
                    written.push_back(seg);
                }
                second += length + std::uniform_int_distribution<long>(60, 4 * 3600)(random);
            }
        }
        // a connection of the next week is not in this week's bill
        CCostSegment next = written.back();
        next.start = next.end = monday + 7.5;
        ASSERT_TRUE(m_log.WriteEntry(next));

        // every record holds its segment's cost to a tenth of a cent
        const std::string data = ReadFile(LogPath());
        CCostLogReader reader(data);
        CCostLogRecord record;
        for (const CCostSegment& seg : written)
        {
            ASSERT_EQ(reader.Next(record), CCostLogReader::Result::Record);
            int64_t milli = 0;
            ASSERT_TRUE(record.CostMilliEuros(milli));
            EXPECT_NEAR(milli / 10.0, seg.CostCents(), 0.05 + 1e-6);
        }

        const double weekEnd = monday + 7 - 1 / platform::kSecondsPerDay;
        const double sum = m_log.SumCosts(monday, weekEnd);
        EXPECT_LT(std::fabs(sum - meterCents), 1.0) << sum << " against " << meterCents;
        ASSERT_TRUE(m_log.ShowBill(monday, weekEnd));
        EXPECT_EQ(ShownCents(Bill(), "Summe:"), sum);
        OpenerArguments();
        // grouped, the total adds the subtotals as shown, each rounded to the cent
        m_log.SetSortByProvider(true);
        ASSERT_TRUE(m_log.ShowBill(monday, weekEnd));
        const double total = ShownCents(Bill(), "Gesamtsumme:");
        EXPECT_EQ(total, ShownSubtotals(Bill()));
        EXPECT_LE(std::fabs(total - meterCents), std::size(kTariffs) * 0.5 + 1.0);
        OpenerArguments();
        m_log.SetSortByProvider(false);
    }
}
