/*
 * Checks the sum of the logged costs over a period, in cents, and the rounding behind it. The
 * tests write old-layout records into the fixture's log file and call SumCosts on it; WriteLog
 * replaces the whole file, so each sum sees just the records last written. A record that can't be
 * read turns the result into -1, while one cut off at the end of the log is left out. The last
 * test needs no log and calls the rounding and text functions directly.
 */
#include "CostLogTestSupport.h"

#include "platform/loop/ScriptedPrompter.h"

using costlog_test::CostLogTest;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using costlog_test::Segment;

namespace
{
std::string Record(const std::string& start, const std::string& cost, bool scrambled = true)
{
    OldRecord r;
    r.start = start;
    r.cost = cost;
    return OldRecordText(r, scrambled);
}

// Dates are doubles that count days, so kDay + 1 is the next midnight, which still belongs to a
// period ending there.
const double kDay = platform::MakeDate(2005, 3, 7);
} // namespace

TEST_F(CostLogTest, AMissingLogSumsToZeroAndIsCreated)
{
    EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), 0);
    EXPECT_TRUE(platform::FileExists(LogPath()));
    EXPECT_EQ(ReadFile(LogPath()), "");
    // The second call reads the empty file that the first one created.
    EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), 0);
}

TEST_F(CostLogTest, APeriodIncludesBothEnds)
{
    // One log may mix scrambled and plain records: the 0.003 one is plain.
    WriteLog(Record("3/6/2005 23:59:59", "1.000") + Record("3/7/2005 0:0:0", "0.100") +
             Record("3/7/2005 12:0:0", "0.020") + Record("3/7/2005 23:59:59", "0.003", false) +
             Record("3/8/2005 0:0:0", "5.000"));
    const double to = platform::MakeDate(2005, 3, 7, 23, 59, 59);
    EXPECT_EQ(m_log.SumCosts(kDay, to), 12); // 0.123 euros
    EXPECT_EQ(m_log.SumCosts(kDay, kDay), 10) << "a period of one instant";
    EXPECT_EQ(m_log.SumCosts(to, to), 1) << "0.003 euros is one cent";
    // 1.000 + 0.123 + 5.000 is 6.123 euros, with both midnights included.
    EXPECT_EQ(m_log.SumCosts(kDay - 1, kDay + 1), 612);
    EXPECT_EQ(m_log.SumCosts(kDay + 2, kDay + 3), 0);
}

TEST_F(CostLogTest, SumsAreRoundedHalfUpFromWholeMilliEuros)
{
    // Rounding comes after adding: 0.004 and 0.001 make 5 milli-euros and one cent, where rounding
    // each record first would give two.
    const struct
    {
        std::vector<const char*> costs;
        double cents;
    } cases[] = {
        {{"0.004"}, 1},
        {{"0.001", "0.003"}, 1},
        {{"0.003", "0.022"}, 3}, // 2.5 ct, which a sum of doubles makes 2.4999
        {{"0.125", "0.230"}, 36},
        {{"0.004", "0.001"}, 1},
        {{"0.014"}, 1},
        {{"0.015"}, 2},
        {{"0.000"}, 0},
        {{"0.010", "-0.010"}, 0},
        {{"0.1", "0.2", "0.3"}, 60},
        {{"1.005", "1.005", "1.005"}, 302},
    };
    for (const auto& c : cases)
    {
        std::string log;
        for (const char* cost : c.costs)
            log += Record("3/7/2005 10:0:0", cost);
        WriteLog(log);
        EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), c.cents) << c.costs.front();
    }
}

TEST_F(CostLogTest, AnUnreadableRecordAnywhereGivesMinusOne)
{
    platform::ScriptedPrompter prompter;
    const std::string good = Record("3/7/2005 10:0:0", "0.004");
    const std::string bad[] = {
        Record("3/7/2005 10:0:0", "0,004"),
        Record("2/30/2005 10:0:0", "0.004"),
        Record("3/7/2005", "0.004"),
        std::string(400, 'z') + ";",
    };
    for (const std::string& b : bad)
    {
        // before and after the period's records: never "one cent" from what was read before it
        WriteLog(good + b);
        EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), -1);
        WriteLog(b + good);
        EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), -1);
        WriteLog(good + b + good);
        EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), -1) << "between two";
        // The cost is unreadable and the date lies years before the period, so records outside it
        // must be readable too.
        WriteLog(good + Record("1/1/1990 0:0:0", "x"));
        EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), -1) << "also outside the period";
    }
    EXPECT_TRUE(prompter.Questions().empty()) << "the caller tells the user";
}

TEST_F(CostLogTest, ARecordBrokenOffAtTheEndDoesNotCount)
{
    const std::string whole = Record("3/7/2005 10:0:0", "0.100");
    // Counting the broken copy would give 20, and treating it as unreadable -1.
    WriteLog(whole + whole.substr(0, whole.size() - 3));
    EXPECT_EQ(m_log.SumCosts(kDay, kDay + 1), 10);
}

TEST(CostLogMoney, CentsAreRoundedHalfUpAndShownWithTwoDecimals)
{
    // A positive amount below one cent becomes a whole cent, so 4 gives 1. Halves go towards plus
    // infinity: -5 gives 0, -6 gives -1.
    const struct
    {
        int64_t milli;
        int64_t cents;
        const char* text;
    } cases[] = {{0, 0, "0.00"},  {4, 1, "0.01"},  {9, 1, "0.01"},    {10, 1, "0.01"},
                 {14, 1, "0.01"}, {15, 2, "0.02"}, {355, 36, "0.36"}, {123456, 12346, "123.46"},
                 {-4, 0, "0.00"}, {-5, 0, "0.00"}, {-6, -1, "-0.01"}, {-1050, -105, "-1.05"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CCostLog::CentsOf(c.milli), c.cents) << c.milli;
        EXPECT_EQ(CCostLog::EuroText(CCostLog::CentsOf(c.milli)), c.text) << c.milli;
    }
}
