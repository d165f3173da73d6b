/*
 * Checks how free minutes and calls per provider are counted, reset and stored. Some tests work on
 * plain values: the bytes that Serialize writes and Parse reads, and the limits on days and
 * counters. The fixture tests go through the model: a record is put in the store, the fake clock
 * is moved, and a ranking brings the record up to date. The last tests cover saving, export,
 * import and removal, where store, file and the provider's copy have to agree.
 */
#include "tariffs/TarifProtocol.h"
#include "TarifTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "tariffs/TarifDatabase.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProtocolStore.h"
#include "tariffs/TarifProvider.h"

#include "platform/testsupport/Bytes.h"
#include <gtest/gtest.h>

namespace
{
using platform::test::Bytes;

// The variable put into the rule selects the kind of period, so a test can change from months to
// weeks or days without touching the rest of the tariff.
std::string Tarif(const std::string& variable)
{
    return "<Providerliste><Provider id=\"id-1\"><name>Eins</name><freiminuten>J</freiminuten>"
           "<set a=\"preis\" b=\"1\"/><rule><gt v=\"" +
           variable + "\" o=\"5\"/><set a=\"preis\" b=\"2\"/></rule></Provider></Providerliste>";
}

class ProtocolTest : public tarif_test::ModelTest
{
  protected:
    ProtocolTest() : ModelTest(platform::MakeDate(2026, 3, 1, 12)) {}
    void LoadModelWith(const std::string& variable) { LoadModel(Tarif(variable)); }
    // Looks the record up anew on each call, because Add, RemoveProvider and ImportProtocol change
    // what the store holds and a kept pointer could be stale.
    CTarifProtocol* Record()
    {
        CTarifProtocol* record = nullptr;
        m_model.GetProtocolStore().Lookup("id-1", record);
        return record;
    }
    // The clock has to be set before the ranking, which is the step that resets periods that have
    // run out and adds online minutes.
    void Rank(double when)
    {
        m_clock.Set(when);
        int flags = 0;
        m_model.RankProviders(flags, m_current);
    }

    CTarifProvider* m_current = nullptr;
};
} // namespace

TEST(TarifProtocolStore, GoldenBytes)
{
    CTarifProtocolStore::RecordMap records;
    EXPECT_EQ(CTarifProtocolStore::Serialize(records), Bytes({0, 0}));

    auto a = std::make_unique<CTarifProtocol>();
    a->SetPeriodDate(2.0); // 1 January 1900
    a->SetOnlineMinutes(7);
    a->SetResetDay(15);
    a->SetCalls(3);
    records["id-1"] = std::move(a);
    records["id-22"] = std::make_unique<CTarifProtocol>();
    // A 16-bit count comes first, then each record as a length byte, its key and a class tag. The
    // first tag spells the class out: FF FF, schema 1, name length 14 and the name; the second
    // record refers back to it with 01 80. Each body has 24 bytes: four zeros, the date as a
    // double, then minutes, reset day and calls as 32-bit numbers, low byte first.
    const std::string expected =
        Bytes({2, 0, 4}) + "id-1" + Bytes({0xFF, 0xFF, 1, 0, 14, 0}) + "CTarifProtocol" +
        Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 7, 0, 0, 0, 15, 0, 0, 0, 3, 0, 0, 0}) +
        Bytes({5}) + "id-22" + Bytes({0x01, 0x80}) +
        Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(CTarifProtocolStore::Serialize(records), expected);

    CTarifProtocolStore::RecordMap back;
    ASSERT_TRUE(CTarifProtocolStore::Parse(expected, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back["id-1"]->GetResetDay(), 15);
    EXPECT_EQ(back["id-1"]->GetCalls(), 3);
    EXPECT_EQ(back["id-1"]->GetOnlineMinutes(), 7);
    EXPECT_EQ(back["id-1"]->GetPeriodDate(), 2.0);

    // damage of any kind empties the result
    const std::string damaged[] = {
        expected.substr(0, expected.size() - 1),
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) +
            expected.substr(2), // a count the file cannot hold
        std::string(expected).replace(expected.find("CTarifProtocol"), 1, "X"),
        std::string(expected).replace(9, 1, "\x02"), // schema 2
        std::string(expected).replace(expected.find("id-22") + 5, 2, Bytes({0x02, 0x80})),
    };
    // On the first pass the result still holds the two good records, which shows that Parse clears
    // old contents; later passes show that nothing read before the damage stays behind.
    for (const std::string& d : damaged)
    {
        EXPECT_FALSE(CTarifProtocolStore::Parse(d, back));
        EXPECT_TRUE(back.empty());
    }
}

TEST(TarifProtocolStore, StoredValuesOutOfRangeAreClamped)
{
    // reset day 0 and 99, minutes -4, calls -1
    const std::string body = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string data =
        Bytes({2, 0, 1}) + "a" + Bytes({0xFF, 0xFF, 1, 0, 14, 0}) + "CTarifProtocol" + body +
        Bytes({0xFC, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}) + Bytes({1}) + "b" +
        Bytes({0x01, 0x80}) + body + Bytes({0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0, 0});
    CTarifProtocolStore::RecordMap records;
    // Values out of range are no reason to refuse the data: Parse succeeds and pulls them into
    // range, while damage to the structure makes it fail as a whole.
    ASSERT_TRUE(CTarifProtocolStore::Parse(data, records));
    EXPECT_EQ(records["a"]->GetResetDay(), 1);
    EXPECT_EQ(records["a"]->GetOnlineMinutes(), 0);
    EXPECT_EQ(records["a"]->GetCalls(), 0);
    EXPECT_EQ(records["b"]->GetResetDay(), 31);
}

TEST(TarifProtocol, SettersClamp)
{
    CTarifProtocol p;
    EXPECT_EQ(p.GetResetDay(), 1);
    p.SetResetDay(0);
    EXPECT_EQ(p.GetResetDay(), 1);
    p.SetResetDay(40);
    EXPECT_EQ(p.GetResetDay(), 31);
    p.SetCalls(-3);
    EXPECT_EQ(p.GetCalls(), 0);
}

// The month is advanced first, if asked, and then the day is cut to that month's length: 31 March
// becomes 30 April, where cutting first would leave 31 April. 2100 has no 29 February but 2000
// does, as full centuries must divide by 400.
TEST(TarifDatabase, ClampDayToMonth)
{
    struct Case
    {
        int y, m, d;
        bool advance;
        int ey, em, ed;
    } cases[] = {
        {2005, 2, 31, false, 2005, 2, 28}, {2008, 2, 31, false, 2008, 2, 29},
        {2100, 2, 31, false, 2100, 2, 28}, {2000, 2, 30, false, 2000, 2, 29},
        {2026, 3, 31, false, 2026, 3, 31}, {2026, 3, 31, true, 2026, 4, 30},
        {2026, 12, 31, true, 2027, 1, 31}, {2027, 1, 30, true, 2027, 2, 28},
    };
    for (const Case& c : cases)
    {
        int y = c.y, m = c.m, d = c.d;
        CTarifDatabase::ClampDayToMonth(y, m, d, c.advance);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.ey * 10000 + c.em * 100 + c.ed) << c.y << "-" << c.m;
    }
}

// The period date is the midnight at which the counters next go to zero. The first table starts
// from date 0, so the date is filled in and the counters stay; the second starts from dates
// already reached.
TEST_F(ProtocolTest, MonthlyPeriods)
{
    LoadModelWith("online.monat");
    // The date chosen is the next reset day after the time seen. On 28 February 2026 at 9:00, day
    // 31 is cut to the 28th, whose midnight is past, so 31 March results.
    struct Case
    {
        const char* what;
        double firstSeen; // set up with period date 0
        int resetDay;
        double expected; // the period date after the first ranking
    } firstSetUp[] = {
        {"day 31 in February 2005", platform::MakeDate(2005, 2, 10), 31,
         platform::MakeDate(2005, 2, 28)},
        {"day 31 in February 2008", platform::MakeDate(2008, 2, 10), 31,
         platform::MakeDate(2008, 2, 29)},
        {"day 31 in February 2100", platform::MakeDate(2100, 2, 10), 31,
         platform::MakeDate(2100, 2, 28)},
        {"day 1 set on 1 March", platform::MakeDate(2026, 3, 1, 9), 1,
         platform::MakeDate(2026, 4, 1)},
        {"day 1 set on 28 February", platform::MakeDate(2026, 2, 28, 9), 1,
         platform::MakeDate(2026, 3, 1)},
        {"day 31 set on 28 February", platform::MakeDate(2026, 2, 28, 9), 31,
         platform::MakeDate(2026, 3, 31)},
        {"day 31 set on 31 December", platform::MakeDate(2026, 12, 31, 9), 31,
         platform::MakeDate(2027, 1, 31)},
    };
    for (const Case& c : firstSetUp)
    {
        CTarifProtocol record;
        record.SetResetDay(c.resetDay);
        record.SetOnlineMinutes(12);
        m_model.GetProtocolStore().Add("id-1", record);
        Rank(c.firstSeen);
        EXPECT_EQ(Record()->GetPeriodDate(), c.expected) << c.what;
        EXPECT_EQ(Record()->GetOnlineMinutes(), 12) << c.what << ": counters just entered stay";
    }

    // The new date follows from the time seen, not from the old date plus a month: 15 January 2025
    // seen on 20 February 2026 gives 15 March 2026 at once. Day 31 survives a short February, so
    // 28 February leads to 31 March.
    struct Reset
    {
        const char* what;
        double period;
        int resetDay;
        double seen;
        double expected;
    } resets[] = {
        {"15 January seen on 16 January", platform::MakeDate(2026, 1, 15), 15,
         platform::MakeDate(2026, 1, 16, 8), platform::MakeDate(2026, 2, 15)},
        {"15 January seen on 10 February", platform::MakeDate(2026, 1, 15), 15,
         platform::MakeDate(2026, 2, 10, 8), platform::MakeDate(2026, 2, 15)},
        {"a pause of a year", platform::MakeDate(2025, 1, 15), 15, platform::MakeDate(2026, 2, 20),
         platform::MakeDate(2026, 3, 15)},
        {"day 31 over February in a leap year", platform::MakeDate(2028, 1, 31), 31,
         platform::MakeDate(2028, 2, 1), platform::MakeDate(2028, 2, 29)},
        {"day 31 on the reset day itself", platform::MakeDate(2026, 2, 28), 31,
         platform::MakeDate(2026, 2, 28, 0, 0, 1), platform::MakeDate(2026, 3, 31)},
        {"over the year end", platform::MakeDate(2026, 12, 31), 31,
         platform::MakeDate(2026, 12, 31, 12), platform::MakeDate(2027, 1, 31)},
    };
    for (const Reset& r : resets)
    {
        CTarifProtocol record;
        record.SetResetDay(r.resetDay);
        record.SetPeriodDate(r.period);
        record.SetOnlineMinutes(40);
        record.SetCalls(4);
        m_model.GetProtocolStore().Add("id-1", record);
        Rank(r.seen);
        EXPECT_EQ(Record()->GetPeriodDate(), r.expected) << r.what;
        EXPECT_EQ(Record()->GetOnlineMinutes(), 0) << r.what;
        EXPECT_EQ(Record()->GetCalls(), 0) << r.what;
        // the next ranking does not reset again
        Record()->SetOnlineMinutes(3);
        // 0.01 of a day is about 14 minutes, still short of the new period date, so the 3 minutes
        // must survive.
        Rank(r.seen + 0.01);
        EXPECT_EQ(Record()->GetOnlineMinutes(), 3) << r.what;
    }
    // the copy in the provider follows the record
    EXPECT_EQ(m_model.FindProvider("id-1")->GetOnlineMinutes(), 3);
}

// Weeks turn over at midnight on Monday. Seen on Sunday 1 March 2026 the next date is the 2nd;
// seen on Monday at noon it is the 9th, because that Monday has already begun.
TEST_F(ProtocolTest, WeeklyAndDailyPeriods)
{
    LoadModelWith("online.woche");
    struct Case
    {
        const char* what;
        double period;
        double seen;
        double expected;
        bool reset;
    } cases[] = {
        {"set up on a Sunday", 0.0, platform::MakeDate(2026, 3, 1, 12),
         platform::MakeDate(2026, 3, 2), false},
        {"set up on a Monday", 0.0, platform::MakeDate(2026, 3, 2, 12),
         platform::MakeDate(2026, 3, 9), false},
        {"one week over", platform::MakeDate(2026, 3, 2), platform::MakeDate(2026, 3, 3),
         platform::MakeDate(2026, 3, 9), true},
        {"five weeks of pause", platform::MakeDate(2026, 3, 2), platform::MakeDate(2026, 4, 8),
         platform::MakeDate(2026, 4, 13), true},
        {"still running", platform::MakeDate(2026, 3, 9), platform::MakeDate(2026, 3, 3),
         platform::MakeDate(2026, 3, 9), false},
    };
    for (const Case& c : cases)
    {
        CTarifProtocol record;
        record.SetPeriodDate(c.period);
        record.SetCalls(2);
        m_model.GetProtocolStore().Add("id-1", record);
        Rank(c.seen);
        EXPECT_EQ(Record()->GetPeriodDate(), c.expected) << c.what;
        EXPECT_EQ(Record()->GetCalls(), c.reset ? 0 : 2) << c.what;
    }
}

// Seen three days late, on 4 March at 15:00, the date goes to the next midnight, 5 March, in a
// single step.
TEST_F(ProtocolTest, DailyPeriodAndUnknownKind)
{
    LoadModelWith("anrufe.tag");
    EXPECT_TRUE(m_model.FindProvider("id-1")->CountsCalls());
    CTarifProtocol record;
    record.SetPeriodDate(platform::MakeDate(2026, 3, 1));
    record.SetCalls(5);
    m_model.GetProtocolStore().Add("id-1", record);
    Rank(platform::MakeDate(2026, 3, 4, 15));
    EXPECT_EQ(Record()->GetPeriodDate(), platform::MakeDate(2026, 3, 5));
    EXPECT_EQ(Record()->GetCalls(), 0);
}

// Each ranking turns the time since the last accounting into whole minutes and carries the rest:
// 61 s give one minute and leave 1 s, and 59 s more make the second. A gap of 700 s would be over
// eleven minutes but adds one, and so does a clock set back.
TEST_F(ProtocolTest, FreeMinuteAccounting)
{
    LoadModelWith("online.gesamt");
    CTarifProvider* p = m_model.FindProvider("id-1");
    m_current = p;
    m_model.GetProtocolStore().Add("id-1", CTarifProtocol());
    const double start = platform::MakeDate(2026, 3, 1, 12);
    m_clock.Set(start);
    m_model.StartOnlineTime(p);
    Rank(start + 61 / 86400.0);
    EXPECT_EQ(Record()->GetOnlineMinutes(), 1);
    Rank(start + 120 / 86400.0); // 59 s later, 1 s carried
    EXPECT_EQ(Record()->GetOnlineMinutes(), 2);
    Rank(start + 820 / 86400.0); // 700 s: the computer slept
    EXPECT_EQ(Record()->GetOnlineMinutes(), 3);
    Rank(start + 100 / 86400.0); // the clock went back
    EXPECT_EQ(Record()->GetOnlineMinutes(), 4);

    // Stopping counts a minute that has begun as a full one, while a start and stop at the same
    // instant add nothing.
    m_clock.Set(start + 130 / 86400.0); // 30 s after the last accounting
    m_model.StopOnlineTime(p);
    EXPECT_EQ(Record()->GetOnlineMinutes(), 5);
    m_model.StartOnlineTime(p);
    m_model.StopOnlineTime(p);
    EXPECT_EQ(Record()->GetOnlineMinutes(), 5);

    m_model.CountCall(p);
    EXPECT_EQ(Record()->GetCalls(), 1);
    // counters at their top stay there
    Record()->SetCalls(INT32_MAX);
    // One more would overflow a signed 32-bit counter, so neither the call nor the 870 s online
    // below may change it.
    Record()->SetOnlineMinutes(INT32_MAX);
    m_model.CountCall(p);
    m_model.StartOnlineTime(p);
    m_clock.Set(start + 1000 / 86400.0);
    m_model.StopOnlineTime(p);
    EXPECT_EQ(Record()->GetCalls(), INT32_MAX);
    EXPECT_EQ(Record()->GetOnlineMinutes(), INT32_MAX);
    Record()->SetCalls(1);
    Record()->SetOnlineMinutes(5);
    m_model.GetProtocolStore().Save();
    // the file holds what memory holds
    CTarifProtocolStore reread;
    // The same settings lead the second store to the file that Save has just written.
    reread.SetSettings(&m_settings);
    ASSERT_TRUE(reread.Load(nullptr, std::string()));
    CTarifProtocol* r = nullptr;
    ASSERT_TRUE(reread.Lookup("id-1", r));
    EXPECT_EQ(r->GetOnlineMinutes(), 5);
    EXPECT_EQ(r->GetCalls(), 1);
}

TEST_F(ProtocolTest, ExportImportAndRemove)
{
    LoadModelWith("online.gesamt");
    CTarifProtocol record;
    record.SetResetDay(9);
    record.SetCalls(4);
    record.SetOnlineMinutes(77);
    record.SetPeriodDate(platform::MakeDate(2026, 4, 9));
    m_model.GetProtocolStore().Add("id-1", record);
    // No provider in the model has this id, yet its record is kept, as the count of two after the
    // import shows.
    m_model.GetProtocolStore().Add("id-404", CTarifProtocol());
    const std::string exportDir = m_folder + "/export";
    platform::MakeDirectories(exportDir);
    // The folder has a trailing backslash here and none at the import; both forms have to lead to
    // the same free.log.
    ASSERT_TRUE(m_model.ExportProtocol(exportDir + "\\"));
    EXPECT_EQ(tarif_test::ReadFile(exportDir + "/free.log"),
              tarif_test::ReadFile(m_folder + "/free.log"));

    CTarifProvider* p = m_model.FindProvider("id-1");
    // Removal must also clear the provider's own copy, which shows only if date and minutes are
    // not zero beforehand. The second removal finds nothing and fails.
    p->SetRegistrationDate(46000.0);
    EXPECT_TRUE(m_model.GetProtocolStore().RemoveProvider("id-1"));
    EXPECT_FALSE(m_model.GetProtocolStore().RemoveProvider("id-1"));
    EXPECT_EQ(p->GetRegistrationDate(), 0.0);
    EXPECT_EQ(p->GetOnlineMinutes(), 0);

    ASSERT_TRUE(m_model.ImportProtocol(exportDir));
    ASSERT_NE(Record(), nullptr);
    EXPECT_EQ(Record()->GetResetDay(), 9);
    EXPECT_EQ(Record()->GetCalls(), 4);
    EXPECT_EQ(Record()->GetOnlineMinutes(), 77);
    EXPECT_EQ(Record()->GetPeriodDate(), platform::MakeDate(2026, 4, 9));
    EXPECT_EQ(m_model.GetProtocolStore().GetRecords().size(), 2u);
    EXPECT_FALSE(m_model.ImportProtocol(m_folder + "/nowhere"));

    // a damaged file empties the store and is not taken
    platform::AtomicReplace(m_folder + "/free.log", std::string("\x05\x00\x01", 3));
    // The three bytes announce five records and a key of one character, then end. Their length is
    // given because the zero byte would otherwise end the string.
    EXPECT_FALSE(m_model.GetProtocolStore().Load(&m_model, std::string()));
    EXPECT_TRUE(m_model.GetProtocolStore().GetRecords().empty());
}
