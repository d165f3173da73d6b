/*
 * Checks the stored form of the cost log from both ends: what a segment becomes as text, and what
 * a reader makes of sound, torn, spilled and zeroed records. ComposeRecord gives the plain text,
 * Scramble turns it in place into the stored bytes, and CCostLogReader::Next hands the records
 * back one by one, often through ReadAll. Records of the older layout, without the marker field,
 * come from OldRecordText, scrambled or plain. The tests on the CostLogTest fixture go through a
 * real file and m_log, so that appending, searching, summing and the bill are held to the same
 * rules as the reader.
 */
#include "CostLogTestSupport.h"

#include "costs/CostLogReader.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/testsupport/ForkedChild.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <tuple>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

using costlog_test::CostLogTest;
using costlog_test::Count;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using costlog_test::Segment;

namespace
{
// Day, hour, minute and second have one digit each, so a leading zero written into the start shows
// up: the text must be 3/7/2005 9:5:2. Dates are doubles counted in days, which is why tests add
// 0.5 for half a day or i / 1440.0 for i minutes.
const double kMarch7 = platform::MakeDate(2005, 3, 7, 9, 5, 2);

// Reads until Next gives anything but Record and leaves that final result in last. A caller who
// needs to know whether the log ended properly must ask for it, since End and Damaged both merely
// stop the loop and the records read before either are returned.
std::vector<CCostLogRecord> ReadAll(std::string_view data, CCostLogReader::Result* last = nullptr)
{
    std::vector<CCostLogRecord> records;
    CCostLogReader reader(data);
    CCostLogRecord record;
    CCostLogReader::Result result;
    while ((result = reader.Next(record)) == CCostLogReader::Result::Record)
        records.push_back(record);
    if (last)
        *last = result;
    return records;
}

// One segment with the text each field must have in the record. Price and fee are in cents, the
// price per minute, while the cost is in euros with three decimals.
struct EncodeCase
{
    const char* what;
    CCostSegment segment;
    const char* start;
    const char* duration;
    const char* takt;
    const char* price;
    const char* fee;
    const char* cost;
};
} // namespace

TEST(CostLogRecord, SegmentsAreWrittenAsTheirFieldsAndReadBack)
{
    // The cost is units times takt in minutes times price, plus the fee. Two units of 60 s at 1.99
    // ct make 3.98 ct, written 0.040; 93784 units of 1 s at 0.5 ct make 781.53 ct, written 7.815.
    // With takt 0 the units add nothing and the fee of 2 ct is left. A continued segment drops its
    // fee from the fee field and from the cost, so 3 units at 2 ct stay 0.060.
    const EncodeCase cases[] = {
        {"61 s at 60 s, 1.99 ct: two units", Segment(kMarch7, 61, 60, 1.99f, 0, 2),
         "3/7/2005 9:5:2", "00:01:01", "60", "1.99", "0.00", "0.040"},
        {"0 s costs its dial-in fee alone", Segment(kMarch7, 0, 60, 1.5f, 5.0f, 0),
         "3/7/2005 9:5:2", "00:00:00", "60", "1.50", "5.00", "0.050"},
        {"1 s at 60 s is one whole unit", Segment(kMarch7, 1, 60, 1.99f, 0, 1), "3/7/2005 9:5:2",
         "00:00:01", "60", "1.99", "0.00", "0.020"},
        {"26 h 3 min 4 s, billed by the second",
         Segment(platform::MakeDate(2005, 12, 14, 23, 59, 59), 93784, 1, 0.5f, 0, 93784),
         "12/14/2005 23:59:59", "26:03:04", "1", "0.50", "0.00", "7.815"},
        {"100 hours", Segment(kMarch7, 360000, 60, 1.0f, 0, 6000), "3/7/2005 9:5:2", "100:00:00",
         "60", "1.00", "0.00", "60.000"},
        {"takt 0: the fee alone", Segment(kMarch7, 125, 0, 1.0f, 2.0f, 3, "", ""), "3/7/2005 9:5:2",
         "00:02:05", "0", "1.00", "2.00", "0.020"},
        {"a continued segment has no fee",
         Segment(kMarch7, 170, 60, 2.0f, 3.0f, 3, "Tarif A", "01920001", true), "3/7/2005 9:5:2",
         "00:02:50", "60", "2.00", "0.00", "0.060"},
        {"an end before the start is no negative duration", Segment(kMarch7, -30, 60, 1.0f, 0, 0),
         "3/7/2005 9:5:2", "00:00:00", "60", "1.00", "0.00", "0.000"},
    };
    for (const EncodeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string plain = CCostLog::ComposeRecord(c.segment);
        // Each of the twelve fields, the last one included, is closed by a ';': kind, start,
        // duration, marker, name, takt, price, fee, cost, two empty spares and number. A reader
        // can therefore tell a finished record from one whose last field broke off.
        EXPECT_EQ(std::count(plain.begin(), plain.end(), ';'), 12);
        const std::string tail = ";;" + c.segment.phoneNumber + ";";
        EXPECT_EQ(plain.substr(plain.size() - tail.size()), tail);

        std::string stored = plain;
        CCostLog::Scramble(stored);
        const auto records = ReadAll(stored);
        ASSERT_EQ(records.size(), 1u);
        const CCostLogRecord& r = records[0];
        EXPECT_TRUE(r.hasMarker);
        EXPECT_FALSE(r.plain);
        // raw holds the stored bytes, still scrambled, whereas Get returns the unscrambled text of
        // a field.
        EXPECT_EQ(r.raw, stored);
        EXPECT_EQ(r.Get(CCostLogRecord::kKind), "default");
        EXPECT_EQ(r.Get(CCostLogRecord::kStart), c.start);
        EXPECT_EQ(r.Get(CCostLogRecord::kDuration), c.duration);
        EXPECT_EQ(r.Get(CCostLogRecord::kName), c.segment.providerName);
        EXPECT_EQ(r.Get(CCostLogRecord::kTakt), c.takt);
        EXPECT_EQ(r.Get(CCostLogRecord::kPrice), c.price);
        EXPECT_EQ(r.Get(CCostLogRecord::kDialInFee), c.fee);
        EXPECT_EQ(r.Get(CCostLogRecord::kCost), c.cost);
        EXPECT_EQ(r.Get(CCostLogRecord::kSpare1), "");
        EXPECT_EQ(r.Get(CCostLogRecord::kSpare2), "");
        EXPECT_EQ(r.Get(CCostLogRecord::kNumber), c.segment.phoneNumber);
        EXPECT_TRUE(r.IsReadable());
    }
}

TEST(CostLogRecord, TheMarkerFieldHoldsTheLogTag)
{
    std::string plain = CCostLog::ComposeRecord(Segment(kMarch7, 5, 60, 1.0f, 0, 1));
    // The nested calls step from one ';' to the next, so the innermost finds the first and third
    // ends up behind the duration. The marker is the fourth field.
    const size_t third = plain.find(';', plain.find(';', plain.find(';') + 1) + 1);
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the 0 would become part of the escape.
    EXPECT_EQ(plain.substr(third + 1, 3), "\xAA"
                                          "0;");
    CCostLog::Scramble(plain);
    EXPECT_EQ(std::count(plain.begin(), plain.end(), ';'), 12) << "the ';' stay plain";
    // A zero byte is no part of a stored record, and the reader can treat zeros as damage only as
    // long as this holds.
    EXPECT_EQ(plain.find('\0'), std::string::npos);
}

TEST(CostLogRecord, NoByteOfANameShiftsOrCutsTheFields)
{
    std::string every;
    for (int b = 1; b < 256; ++b)
        every += static_cast<char>(b);
    // Of the 255 bytes from 1 to 255 three are dropped, which leaves 252. Scrambling is an XOR
    // with a fixed key, so exactly one byte value turns into ';' and one, the key itself, into 0.
    // Either would break the record only after scrambling, so looking for ';' in the plain text is
    // not enough.
    const std::string cleaned = CCostLog::CleanFieldText(every);
    EXPECT_EQ(cleaned.size(), every.size() - 3) << "';' and the two bytes scrambling to ';' or 0";
    EXPECT_EQ(cleaned.find(';'), std::string::npos);

    // The second, ordinary record is the probe: one ';' too many or too few in the first would
    // shift the fields, and the name and cost read from the second would no longer fit.
    std::string stored = CCostLog::ComposeRecord(Segment(kMarch7, 60, 60, 1.0f, 0, 1,
                                                         "Na;me" + every, "0190;" + every)) +
                         CCostLog::ComposeRecord(Segment(kMarch7, 60, 60, 1.0f, 0, 1));
    CCostLog::Scramble(stored);
    const auto records = ReadAll(stored);
    ASSERT_EQ(records.size(), 2u);
    // "Name" and the 255 bytes are 259 characters, 256 after the three are dropped, one more than
    // a field keeps. The comparison therefore covers the cut at 255 together with the cleaning.
    EXPECT_EQ(records[0].Get(CCostLogRecord::kName), CCostLog::CleanFieldText("Name" + every));
    EXPECT_EQ(records[0].Get(CCostLogRecord::kNumber), CCostLog::CleanFieldText("0190" + every));
    EXPECT_EQ(records[1].Get(CCostLogRecord::kName), "Tarif A");
    EXPECT_EQ(records[1].Get(CCostLogRecord::kCost), "0.010");
}

TEST(CostLogRecord, AFieldIsNeverLongerThanAReaderTakes)
{
    const std::string longName(1000, 'x');
    std::string stored =
        CCostLog::ComposeRecord(Segment(kMarch7, 60, 60, 1.0f, 0, 1, longName, longName));
    CCostLog::Scramble(stored);
    const auto records = ReadAll(stored);
    ASSERT_EQ(records.size(), 1u);
    // The writer cuts at 255 characters because a longer field is damage to the reader: the whole
    // record would be lost, not just the end of a name.
    EXPECT_EQ(records[0].Get(CCostLogRecord::kName), longName.substr(0, 255));
}

TEST(CostLogRecord, AMixedLogIsReadRecordByRecord)
{
    OldRecord old;
    old.start = "12/31/2004 23:59:59";
    old.name = "Alt verschl\xFC"
               "sselt";
    old.cost = "0.123";
    OldRecord plain;
    plain.start = "1/1/2005 0:0:0";
    plain.name = "Alt offen";
    plain.cost = "1.500";
    plain.number = "";

    std::string current = CCostLog::ComposeRecord(Segment(kMarch7, 61, 60, 1.99f, 0, 2));
    CCostLog::Scramble(current);
    std::string second =
        CCostLog::ComposeRecord(Segment(kMarch7 + 1, 600, 1, 0.9f, 4.0f, 600, "Neu \xC4", "0193"));
    CCostLog::Scramble(second);

    // The layout changes at every step but none of the records announces it for the next one, so
    // the reader has to decide on scrambling and marker anew each time. A choice kept from the
    // record before would fail at once.
    const std::string log = OldRecordText(old, true) + current + OldRecordText(plain, false) +
                            second + OldRecordText(plain, false) + OldRecordText(old, true);
    CCostLogReader::Result last;
    const auto records = ReadAll(log, &last);
    EXPECT_EQ(last, CCostLogReader::Result::End);
    ASSERT_EQ(records.size(), 6u);
    const struct
    {
        const char* name;
        const char* cost;
        bool marker;
        // The fourth record costs 600 units of 1 s at 0.9 ct a minute, which is 9 ct, plus the fee
        // of 4 ct: 0.130.
        bool plain;
    } expected[] = {{"Alt verschl\xFCsselt", "0.123", false, false},
                    {"Tarif A", "0.040", true, false},
                    {"Alt offen", "1.500", false, true},
                    {"Neu \xC4", "0.130", true, false},
                    {"Alt offen", "1.500", false, true},
                    {"Alt verschl\xFCsselt", "0.123", false, false}};
    // The raw parts must lie end to end and add up to the whole log. Names and costs alone would
    // not show a byte that was skipped or counted to two records.
    size_t offset = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].Get(CCostLogRecord::kName), expected[i].name);
        EXPECT_EQ(records[i].Get(CCostLogRecord::kCost), expected[i].cost);
        EXPECT_EQ(records[i].hasMarker, expected[i].marker);
        EXPECT_EQ(records[i].plain, expected[i].plain);
        EXPECT_EQ(records[i].Get(CCostLogRecord::kKind), "default");
        EXPECT_TRUE(records[i].IsReadable());
        EXPECT_EQ(records[i].raw, std::string_view(log).substr(offset, records[i].raw.size()));
        offset += records[i].raw.size();
    }
    EXPECT_EQ(offset, log.size());
}

TEST(CostLogRecord, ARecordBrokenOffAtTheEndIsNotUsed)
{
    std::string whole = CCostLog::ComposeRecord(Segment(kMarch7, 61, 60, 1.99f, 0, 2));
    CCostLog::Scramble(whole);
    // With cut at 0 there is just the whole record; at the last cut only the closing ';' is
    // missing, and even then the second record must not be returned. The result stays End, as a
    // broken tail is an ordinary end of a log and not damage.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        CCostLogReader::Result last;
        const auto records = ReadAll(whole + whole.substr(0, cut), &last);
        EXPECT_EQ(records.size(), 1u) << cut;
        EXPECT_EQ(last, CCostLogReader::Result::End) << cut;
    }
}

TEST(CostLogRecord, ARecordTornInTheMiddleOfTheLogCostsThatRecordAlone)
{
    // twelve records of every layout, the sixth torn at each of its bytes
    // (or gone wrong on the disk), and the reading must come back at once
    std::vector<std::string> records;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i)
    {
        const std::string name = "Tarif " + std::to_string(i);
        names.push_back(name);
        // Indexes 2, 5, 8 and 11 are of the older layout, 2 and 8 scrambled, 5 and 11 plain. The
        // torn one, index 5, is thus a plain record between two scrambled ones of the current
        // layout.
        if (i % 3 == 2)
        {
            OldRecord old;
            old.start = "3/" + std::to_string(i + 1) + "/2005 8:0:0";
            old.name = name;
            records.push_back(OldRecordText(old, i % 2 == 0));
            continue;
        }
        std::string record = CCostLog::ComposeRecord(
            Segment(kMarch7 + i, 61 + i, 60, 1.99f, 0, 2, name.c_str(), "0193"));
        CCostLog::Scramble(record);
        records.push_back(record);
    }
    const size_t tornAt = 5;
    std::vector<std::string> damages;
    for (size_t cut = 1; cut < records[tornAt].size(); ++cut)
        damages.push_back(records[tornAt].substr(0, cut));
    damages.push_back(std::string(40, '\0'));                          // a block of zeros
    damages.push_back("x;yz;\x01\x02;;" + records[tornAt].substr(30)); // noise and a torn end
    // Nine bytes are "default;" and the first digit of the start, so what is left begins in the
    // middle of a date and has no kind to be recognised by.
    damages.push_back(records[tornAt].substr(9));                      // the start of a record lost
    for (const std::string& damage : damages)
    {
        SCOPED_TRACE(testing::PrintToString(damage));
        std::string log;
        std::vector<std::string> expected;
        for (size_t i = 0; i < records.size(); ++i)
        {
            log += i == tornAt ? damage : records[i];
            if (i != tornAt)
                expected.push_back(names[i]);
        }
        CCostLogReader::Result last;
        std::vector<std::string> read;
        for (const CCostLogRecord& record : ReadAll(log, &last))
        {
            EXPECT_TRUE(record.IsReadable());
            read.emplace_back(record.Get(CCostLogRecord::kName));
        }
        EXPECT_EQ(last, CCostLogReader::Result::End);
        // Comparing the whole list catches both ways to go wrong: losing the record behind the
        // damage, and returning one pieced together from the torn fields and those of its
        // neighbour.
        ASSERT_EQ(read, expected);
    }
}

// An older writer kept the ';' of a provider name or dial-in number: its
// record spills fields behind it, which must not be read as its own.
TEST_F(CostLogTest, ARecordThatSpilledFieldsIsTornWithThem)
{
    // The fee of 9.99 is there to be misread. In the unmarked layout the fields behind the
    // duration are name, takt, price, fee and cost; with "Tag;Nacht" they get Tag, Nacht, 60, 1.00
    // and 9.99, so the fee slides into the cost. Any reading that takes such a record for whole
    // therefore shows 9.99 in the sum or the bill.
    const auto spilling = [](bool marker, const std::string& name, const std::string& number)
    {
        std::string text = "default;3/9/2005 11:0:0;00:10:00;";
        if (marker)
            text += "\xAA"
                    "0;";
        text += name + ";60;1.00;9.99;0.110;;;" + number + ";";
        CCostLog::Scramble(text);
        return text;
    };
    OldRecord one;
    one.start = "3/9/2005 10:0:0";
    one.name = "Eins";
    one.cost = "0.050";
    const std::string three = [] // of the current layout
    {
        std::string record = CCostLog::ComposeRecord(
            Segment(platform::MakeDate(2005, 3, 9, 12, 0, 0), 60, 60, 7.0f, 0, 1, "Drei", "0193"));
        CCostLog::Scramble(record);
        return record;
    }();
    const struct
    {
        const char* what;
        std::string damaged;
    } cases[] = {
        {"name and number", spilling(false, "Tag;Nacht", "0191;112")},
        {"number", spilling(false, "Tag", "0191;112")},
        {"name", spilling(false, "Tag;Nacht", "0191")},
        {"name, current layout", spilling(true, "Tag;Nacht", "0191;112")},
        {"number, current layout", spilling(true, "Tag", "0191;112")},
    };
    const double now = platform::MakeDate(2005, 3, 9, 18, 0, 0); // a Wednesday
    const struct
    {
        // The cents are the two sound records alone, 5 for Eins and 7 for Drei. The damaged one
        // starts on the same day at 11:00, between them, so a period that counted it would not
        // come to 12.
        double from, to, cents;
    } periods[] = {
        {platform::MakeDate(2005, 3, 9), now, 12}, // today
        {platform::MakeDate(2005, 3, 8), platform::MakeDate(2005, 3, 8, 23, 59, 59),
         0},                                       // yesterday
        {platform::MakeDate(2005, 3, 7), now, 12}, // this week
        {platform::MakeDate(2005, 3, 1), now, 12}, // this month
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string log = OldRecordText(one, true) + c.damaged + three;
        CCostLogReader reader(log);
        CCostLogRecord record;
        std::vector<std::string> read;
        while (reader.Next(record) == CCostLogReader::Result::Record)
            read.push_back(std::string(record.Get(CCostLogRecord::kName)) + " " +
                           std::string(record.Get(CCostLogRecord::kCost)));
        EXPECT_EQ(read, (std::vector<std::string>{"Eins 0.050", "Drei 0.070"}));
        // The record and the fields it spilled count as one torn record, not as two pieces of
        // damage.
        EXPECT_EQ(reader.TornRecords(), 1u);

        WriteLog(log);
        for (const auto& p : periods)
            EXPECT_EQ(m_log.SumCosts(p.from, p.to), p.cents) << p.from;
        // Sorted by provider or not, the bill must leave out the same record: two amounts, a total
        // of 0.12 and no 9.99.
        for (const bool grouped : {false, true})
        {
            m_log.SetSortByProvider(grouped);
            ASSERT_TRUE(m_log.ShowBill(periods[3].from, now));
            const std::string bill = Bill();
            EXPECT_EQ(Count(bill, " EUR</TD>"), 2u) << grouped;
            EXPECT_EQ(Count(bill, "umme:</B> 0.12&nbsp;"), 1u) << grouped; // the total
            EXPECT_EQ(Count(bill, "9.99"), 0u) << grouped;
            OpenerArguments();
        }

        // at the log's end no record follows: read as before
        read.clear();
        const std::string atEnd = OldRecordText(one, true) + c.damaged;
        CCostLogReader last(atEnd);
        while (last.Next(record) == CCostLogReader::Result::Record)
            read.emplace_back(record.Get(CCostLogRecord::kName));
        EXPECT_EQ(read.size(), 2u);
        // Spilled fields can only be told by what comes behind them. Without a following record
        // the reader takes the fields it needs and counts nothing as torn.
        EXPECT_EQ(last.TornRecords(), 0u);
        // the next record written keeps the spill, which is no record's start
        WriteLog(atEnd);
        ASSERT_TRUE(m_log.WriteEntry(
            Segment(platform::MakeDate(2005, 3, 9, 12, 0, 0), 60, 60, 7.0f, 0, 1, "Drei", "0193")));
        // The file must equal log byte for byte, so WriteEntry may not cut the spilled fields off
        // as it cuts a record that broke off. Once Drei stands behind them the damaged record is
        // recognised, and the sum is 12 again.
        EXPECT_EQ(ReadFile(LogPath()), log);
        EXPECT_EQ(m_log.SumCosts(periods[0].from, now), 12);
    }
}

// A log far longer than the blocks a file is read in, with records of every
// length and layout and damage of every kind among them: read from its file
// it gives the records and the torn count it gives read in one piece.
TEST_F(CostLogTest, ALogReadFromItsFileReadsAsInOnePiece)
{
    // The fixed seed gives the same log on every run, since the sequence of mt19937 is laid down
    // by the standard. A failure can be repeated by the record number it prints.
    std::mt19937 random(5);
    std::string log;
    while (log.size() < 900 * 1024)
    {
        // long fields too, which broken off run on into the next record's
        // kind beyond what a field may hold
        const auto length = [&random]
        { return random() % 3 == 0 ? 180 + random() % 76 : random() % 20; };
        const std::string name(length(), 'n'), number(length(), '1');
        std::string record = CCostLog::ComposeRecord(
            Segment(kMarch7 + random() % 100, 60, 60, 1.0f, 0, 1, name, number));
        CCostLog::Scramble(record);
        switch (random() % 12)
        {
        case 0: // broke off
            // The new size may be 0, in which case the record is missing altogether and there is
            // nothing torn to find.
            record.resize(random() % record.size());
            break;
        case 1: // a name that kept its ';'
        {
            OldRecord old;
            old.start = "3/7/2005 9:0:0";
            old.name = "Tag;Nacht";
            old.number = "0191;112";
            record = OldRecordText(old, random() % 2 == 0);
            break;
        }
        case 2: // an older record, unscrambled
        {
            OldRecord old;
            old.start = "3/7/2005 9:0:0";
            old.name = name;
            record = OldRecordText(old, false);
            break;
        }
        default:
            break;
        }
        log += record;
    }
    WriteLog(log);
    CCostLogReader inMemory(log);
    CCostLogReader fromFile(CCostLogReader::File{LogPath()});
    CCostLogRecord a, b;
    size_t records = 0;
    // Both readers advance in step and are compared after each record, the offset included, so a
    // difference shows at the record where it arises and not as a wrong total at the end.
    for (;;)
    {
        const CCostLogReader::Result first = inMemory.Next(a);
        ASSERT_EQ(fromFile.Next(b), first) << records;
        if (first != CCostLogReader::Result::Record)
            break;
        ASSERT_EQ(a.raw, b.raw) << records;
        ASSERT_EQ(fromFile.Offset(), inMemory.Offset());
        for (int field = 0; field < CCostLogRecord::kFieldCount; ++field)
            ASSERT_EQ(a.Get(CCostLogRecord::Field(field)), b.Get(CCostLogRecord::Field(field)));
        ++records;
    }
    // These lower bounds keep the test from passing on a log with hardly any records or damage,
    // should the generator above be changed.
    EXPECT_GT(records, 3000u);
    EXPECT_GT(inMemory.TornRecords(), 300u);
    EXPECT_EQ(fromFile.TornRecords(), inMemory.TornRecords());
}

// A bad sector or a page a crash zeroed, of the sizes a disk loses, at every
// kind of place of a log longer than the block the reader reads at a time:
// only the records the zeros touch are lost, read from the file as from
// memory, and the sums go on. The writer never writes a zero byte.
TEST_F(CostLogTest, ZerosCostOnlyTheRecordsTheyTouch)
{
    std::string log;
    // Record i takes up the bytes from starts[i] up to, but not including, starts[i + 1]. The
    // log's end as a last entry makes this hold for the last record too.
    std::vector<size_t> starts; // of each record, then the log's end
    for (int i = 0; i < 4000; ++i)
    {
        starts.push_back(log.size());
        const std::string name = "Tarif " + std::to_string(i);
        if (i % 7 == 3)
        {
            OldRecord old;
            old.start = "3/8/2005 10:0:0";
            old.name = name;
            log += OldRecordText(old, i % 2 == 0);
            continue;
        }
        std::string record = CCostLog::ComposeRecord(
            Segment(kMarch7 + i / 1440.0, 60, 60, 1.0f, 0, 1 + i % 5, name, "0193"));
        CCostLog::Scramble(record);
        log += record;
    }
    starts.push_back(log.size());
    std::vector<int64_t> milli;
    for (const CCostLogRecord& record : ReadAll(log))
        ASSERT_TRUE(record.CostMilliEuros(milli.emplace_back()));
    // Read undamaged, the log must give one cost per record; only then does milli[i] belong to the
    // record at starts[i].
    ASSERT_EQ(milli.size(), starts.size() - 1);

    // the reader reads 256 KiB and a look-ahead behind it, and takes the next
    // block when the look-ahead runs short
    const size_t blockEnds[] = {256 * 1024, 256 * 1024 + 2 * CCostLogRecord::kMaxRecordBytes};
    const double from = platform::MakeDate(2005, 3, 1), to = platform::MakeDate(2005, 4, 1);
    // the zeros go into the file in place, as a disk puts them, and out again
    WriteLog(log);
    // The mode r+b opens the file for writing without emptying it, so each round changes just the
    // bytes under test instead of writing the whole log anew.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(LogPath().c_str(), "r+b"),
                                                               std::fclose);
    ASSERT_TRUE(file);
    // The flush is needed because the readers open the file themselves by its path: bytes still in
    // the buffer of this stream would be invisible to them.
    const auto put = [&file](size_t at, std::string_view bytes)
    {
        return std::fseek(file.get(), static_cast<long>(at), SEEK_SET) == 0 &&
               std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
               std::fflush(file.get()) == 0;
    };
    for (const size_t size :
         {size_t{1}, size_t{40}, size_t{256}, size_t{512}, size_t{4096}, size_t{16384}})
    {
        // The very start, the first byte of a record, a place inside one, and the last bytes of
        // the log.
        std::vector<size_t> places = {0, starts[2000], starts[2000] + 17, log.size() - size};
        // sectors, through the whole log
        for (size_t at = 0; at + size <= log.size(); at += (log.size() / 16 + size) / size * size)
            places.push_back(at);
        for (const size_t end : blockEnds)
        {
            // ending at each record start near a block end, and beginning at some
            for (size_t i = 1; i + 1 < starts.size(); ++i)
                if (starts[i] + 24 * 1024 > end && starts[i] < end + 24 * 1024)
                {
                    if (starts[i] >= size && i % 9 == 0)
                        places.push_back(starts[i] - size);
                    if (i % 29 == 0 && starts[i] + size <= log.size())
                        places.push_back(starts[i]);
                }
            // anywhere across a block end
            for (size_t at = end - size - 150; at < end + 150; at += (size + 300) / 24 + 1)
                places.push_back(at);
        }
        for (const size_t at : places)
        {
            SCOPED_TRACE(std::to_string(size) + " zero bytes at " + std::to_string(at));
            ASSERT_LE(at + size, log.size());
            std::string damaged = log;
            damaged.replace(at, size, size, '\0');
            std::vector<std::string> expected;
            int64_t sum = 0;
            for (size_t i = 0; i + 1 < starts.size(); ++i)
                if (starts[i + 1] <= at || starts[i] >= at + size)
                {
                    expected.push_back("Tarif " + std::to_string(i));
                    sum += milli[i];
                }
            ASSERT_LT(expected.size(), milli.size());

            ASSERT_TRUE(put(at, std::string_view(damaged).substr(at, size)));
            CCostLogReader inMemory(damaged);
            CCostLogReader fromFile(CCostLogReader::File{LogPath()});
            for (CCostLogReader* reader : {&inMemory, &fromFile})
            {
                std::vector<std::string> read;
                CCostLogRecord record;
                CCostLogReader::Result last;
                while ((last = reader->Next(record)) == CCostLogReader::Result::Record)
                    read.emplace_back(record.Get(CCostLogRecord::kName));
                const char* const how = reader == &fromFile ? "from the file" : "from memory";
                ASSERT_EQ(last, CCostLogReader::Result::End) << how;
                // The form with both ends copes with lists of different length and stops at the
                // first name that differs. The message can then name that place instead of
                // printing thousands of names.
                const auto [got, wanted] =
                    std::mismatch(read.begin(), read.end(), expected.begin(), expected.end());
                ASSERT_TRUE(got == read.end() && wanted == expected.end())
                    << how << ", after " << got - read.begin()
                    << " records: " << (got == read.end() ? "none" : *got) << " read, "
                    << (wanted == expected.end() ? "none" : *wanted) << " expected";
                EXPECT_GE(reader->TornRecords(), 1u);
            }
            EXPECT_EQ(fromFile.TornRecords(), inMemory.TornRecords());
            // The expected costs are added up in thousandths of a euro and turned into cents once
            // at the end, so no rounding of single records enters the comparison.
            EXPECT_EQ(m_log.SumCosts(from, to), static_cast<double>(CCostLog::CentsOf(sum)));
            // Puts the original bytes back, since the next place starts from a sound file. A round
            // that left its zeros behind would spoil all the later ones.
            ASSERT_TRUE(put(at, std::string_view(log).substr(at, size)));
        }
    }
}

TEST(CostLogRecord, ARecordBrokenOffInALongFieldCostsThatRecordAlone)
{
    const auto stored = [](const std::string& name)
    {
        std::string record =
            CCostLog::ComposeRecord(Segment(kMarch7, 61, 60, 1.99f, 0, 2, name, "0193"));
        CCostLog::Scramble(record);
        return record;
    };
    const std::string whole = stored("Vorher"), after = stored("Danach");
    const std::string broken = stored(std::string(255, 'n'));
    // The name is searched for in its scrambled form, the only one the stored record contains.
    // nameEnd is then the position of the ';' that closes it.
    const size_t nameEnd =
        broken.find(std::string(255, static_cast<char>('n' ^ CCostLogRecord::kScrambleKey))) + 255;
    // What is left of the broken field runs on into the next record's "default". Ten bytes short
    // it is 245 + 7 = 252 characters, which still fits a field; one byte short it is 261 and too
    // long. Three bytes behind the name it is the takt that runs on. The record Danach must be
    // found in each case.
    for (const size_t cut : {nameEnd - 10, nameEnd - 1, nameEnd + 3})
    {
        SCOPED_TRACE(cut);
        CCostLogReader::Result last;
        std::vector<std::string> read;
        for (const CCostLogRecord& record : ReadAll(whole + broken.substr(0, cut) + after, &last))
            read.emplace_back(record.Get(CCostLogRecord::kName));
        EXPECT_EQ(read, (std::vector<std::string>{"Vorher", "Danach"}));
        EXPECT_EQ(last, CCostLogReader::Result::End);
    }
}

TEST(CostLogRecord, AnOverlongFieldIsDamage)
{
    CCostLogReader::Result last;
    // 300 bytes without a ';' are more than a field can hold, so they cannot be the start of a
    // record that broke off. A ';' behind them does not make them a field either.
    EXPECT_TRUE(ReadAll(std::string(300, 'x'), &last).empty());
    EXPECT_EQ(last, CCostLogReader::Result::Damaged) << "not a log, not a record breaking off";
    EXPECT_TRUE(ReadAll(std::string(300, 'x') + ";", &last).empty());
    EXPECT_EQ(last, CCostLogReader::Result::Damaged);
}

TEST(CostLogRecord, StartsAndCostsAreCheckedAsEveryReaderChecksThem)
{
    const struct
    {
        const char* start;
        const char* cost;
        bool readable;
        // Milli is compared for readable rows only; the 0 in the others has no meaning.
        int64_t milli;
    } cases[] = {
        {"3/7/2005 9:5:2", "0.040", true, 40},
        {"2/29/2004 0:0:0", "1", true, 1000},
        {"2/29/2005 0:0:0", "0.040", false, 0},
        {"13/1/2005 0:0:0", "0.040", false, 0},
        {"1/1/2005 24:0:0", "0.040", false, 0},
        {"1/1/2005 0:60:0", "0.040", false, 0},
        {"1/1/2005 0:0", "0.040", false, 0},
        {"1/1/2005", "0.040", false, 0},
        {"", "0.040", false, 0},
        {"1/1/2005 0:0:0", "0,040", false, 0},
        {"1/1/2005 0:0:0", "0.04 EUR", false, 0},
        {"1/1/2005 0:0:0", "", true, 0},
        {"1/1/2005 0:0:0", "-0.005", true, -5},
        {"1/1/2005 0:0:0", ".5", true, 500},
        {"1/1/2005 0:0:0", "0.0395", true, 40},
        {"1/1/2005 0:0:0", "0.0394", true, 39},
        {"1/1/2005 0:0:0", "12.3-4", true, 12300},
        {"1/1/2005 0:0:0", "99999999999999999999", false, 0},
        {"1/1/2005 0:0:0", "123456789.999", true, 123456789999},
        {"1/1/2005 0:0:0", "1234567890.000", false, 0},
        {"1/1/2005 0:0:0", "0.0a0", false, 0},
        {"1/1/2005 0:0:0", "1.-00", true, 1000},
        {"1/1/2005 0:0:0", "-1.500", true, -1500},
        {"1/1/2005 0:0:0", "12.345", true, 12345},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.start) + " / " + c.cost);
        OldRecord fields;
        fields.start = c.start;
        fields.cost = c.cost;
        const std::string text = OldRecordText(fields, false);
        const auto records = ReadAll(text);
        ASSERT_EQ(records.size(), 1u);
        const CCostLogRecord& record = records[0];
        EXPECT_EQ(record.IsReadable(), c.readable);
        int64_t milli = 0;
        if (c.readable)
        {
            ASSERT_TRUE(record.CostMilliEuros(milli));
            EXPECT_EQ(milli, c.milli);
        }
    }
}

// The starts of a log are read one after another, a day taken from the
// start before it: each must read as it reads alone.
TEST(CostLogRecord, StartsReadInTurnReadAsEachAlone)
{
    // The order matters. Good and bad times follow a good start of the same day, so a remembered
    // day must not excuse a bad time. 03/8/2005 is the same day spelled differently, 2/29/2005
    // comes twice so that a refused day is refused again, and a bare date follows starts that had
    // a time.
    const char* const starts[] = {
        "3/7/2005 9:5:2",
        "3/7/2005 23:59:59",
        "3/7/2005 24:0:0",
        "3/7/2005 9:05:002",
        "3/7/2005 9:5:2 x",
        "3/7/2005 9:5",
        "3/7/2005  9:5:2",
        "3/7/2005 +9:5:2",
        "3/7/2005 9:5:",
        "3/7/2005 0:60:0",
        "3/7/2005 99:0:0",
        "3/7/2005 9:5:2",
        "3/8/2005 0:0:0",
        "03/8/2005 0:0:0",
        "3/8/2005 0:0:0",
        "3/8/2005 0:0:0:1",
        "2/29/2004 1:1:1",
        "2/29/2005 1:1:1",
        "2/29/2005 1:1:2",
        "3/8/2005 1:1:1",
        "12/31/9999 23:59:59",
        "1/1/100 0:0:0",
        "1/1/100 0:0:1",
        "1/1/1000 0:0:1",
        "3/8/2005",
        "3/8/2005 ",
        "3/8/2005 7:7:7",
        "3/8/2005 123456:0:0",
    };
    std::string log;
    for (const char* start : starts)
    {
        OldRecord fields;
        fields.start = start;
        log += OldRecordText(fields, true);
    }
    const auto records = ReadAll(log);
    // Records with an unreadable start are returned as well: the reader only splits the log into
    // fields, and judging the start is left to whoever uses the record.
    ASSERT_EQ(records.size(), std::size(starts));
    // One object serves the whole log on purpose, since what it keeps from one start to the next
    // is what is tested here. alone is parsed from the record by itself and gives the standard to
    // compare with.
    CCostLogStarts inTurn;
    for (const CCostLogRecord& record : records)
    {
        SCOPED_TRACE(std::string(record.Get(CCostLogRecord::kStart)));
        CCostLogRecord::Start alone, read;
        int64_t aloneSeconds = 0, readSeconds = 0;
        const bool readable = record.ParseStart(alone) && record.StartSeconds(aloneSeconds);
        ASSERT_EQ(inTurn.Read(record, read, readSeconds), readable);
        if (!readable)
            continue;
        EXPECT_EQ(readSeconds, aloneSeconds);
        EXPECT_EQ(
            std::tie(read.year, read.month, read.day, read.hour, read.minute, read.second),
            std::tie(alone.year, alone.month, alone.day, alone.hour, alone.minute, alone.second));
    }
}

TEST_F(CostLogTest, WriteEntryCreatesTheLogAndAppends)
{
    EXPECT_FALSE(platform::FileExists(LogPath()));
    ASSERT_TRUE(m_log.WriteEntry(Segment(kMarch7, 61, 60, 1.99f, 0, 2)));
    ASSERT_TRUE(m_log.WriteEntry(Segment(kMarch7 + 0.5, 5, 1, 1.0f, 0, 5, "Tarif B")));
    const std::string data = ReadFile(LogPath());
    std::string expected =
        CCostLog::ComposeRecord(Segment(kMarch7, 61, 60, 1.99f, 0, 2)) +
        CCostLog::ComposeRecord(Segment(kMarch7 + 0.5, 5, 1, 1.0f, 0, 5, "Tarif B"));
    CCostLog::Scramble(expected);
    // The bytes on the disk are the two scrambled records and nothing else, with no header, line
    // end or separator of their own. Scrambling both at once gives the same bytes as one after the
    // other.
    EXPECT_EQ(data, expected);
    EXPECT_EQ(data.find("default"), std::string::npos) << "nothing readable in an editor";
}

// The start-up check asks it for the records a killed run may have written.
TEST_F(CostLogTest, TheLogTellsWhetherItsEndHoldsTheRecordOfASegment)
{
    // The fee of 10 ct lets the continued copy differ: its record has 0.00 as fee and a smaller
    // cost. The later end changes the duration and the third unit the cost, so each of the copies
    // would be written as another record.
    const CCostSegment kept = Segment(kMarch7, 61, 60, 1.99f, 10.0f, 2);
    EXPECT_FALSE(m_log.HasSegment(kept)) << "no log";
    CCostSegment later = kept;
    later.end += 1.0 / platform::kSecondsPerDay;
    CCostSegment more = kept;
    more.units = 3;
    CCostSegment continued = kept;
    continued.continued = true;
    ASSERT_TRUE(m_log.WriteEntry(Segment(kMarch7 - 1, 60, 60, 1.0f, 0, 1, "Davor")));
    ASSERT_TRUE(m_log.WriteEntry(kept));
    EXPECT_TRUE(m_log.HasSegment(kept));
    for (const CCostSegment& other : {later, more, continued})
        EXPECT_FALSE(m_log.HasSegment(other));

    // behind a torn record, and behind the records of a long connection
    std::string record = CCostLog::ComposeRecord(Segment(kMarch7 + 1, 5, 1, 1.0f, 0, 5));
    CCostLog::Scramble(record);
    WriteLog(ReadFile(LogPath()) + record.substr(0, 30));
    EXPECT_TRUE(m_log.HasSegment(kept));
    std::string many;
    while (many.size() < (1u << 20))
        many += record;
    // Leaving off twice the length of a record makes room for the torn 30 bytes and for the record
    // looked for, which so still lies within the last mebibyte.
    WriteLog(ReadFile(LogPath()) + many.substr(0, (1u << 20) - 2 * record.size()));
    EXPECT_TRUE(m_log.HasSegment(kept));
    // a mebibyte behind it it is no record of a connection now ended
    WriteLog(ReadFile(LogPath()) + many);
    EXPECT_FALSE(m_log.HasSegment(kept));
}

TEST_F(CostLogTest, ARecordThatBrokeOffIsCutBeforeTheNextIsAppended)
{
    const auto stored = [](const CCostSegment& segment)
    {
        std::string record = CCostLog::ComposeRecord(segment);
        CCostLog::Scramble(record);
        return record;
    };
    const std::string before = stored(Segment(kMarch7, 61, 60, 1.99f, 0, 2));
    const std::string torn = stored(Segment(kMarch7 + 0.1, 300, 60, 1.0f, 0, 5, "Abgerissen"));
    const CCostSegment next = Segment(kMarch7 + 0.2, 5, 1, 1.0f, 0, 5, "Danach");
    // Every cut leaves a tail that can be the start of a record, so WriteEntry must remove exactly
    // that tail. If it stayed, the new record would be appended to a half field and the torn start
    // would remain in the log for good.
    for (size_t cut = 1; cut < torn.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        WriteLog(before + torn.substr(0, cut));
        ASSERT_TRUE(m_log.WriteEntry(next));
        EXPECT_EQ(ReadFile(LogPath()), before + stored(next));
    }
    WriteLog(torn.substr(0, 30));
    ASSERT_TRUE(m_log.WriteEntry(next));
    EXPECT_EQ(ReadFile(LogPath()), stored(next)) << "a log of one torn record";

    // whole records of every layout, and bytes that are no record, stay
    OldRecord old;
    old.start = "3/6/2005 8:0:0";
    // Only a tail that could be a record breaking off may be cut. 300 bytes without a ';' are too
    // long for a field and so are kept, as is an empty log, which has nothing to cut.
    for (const std::string& kept :
         {std::string(), OldRecordText(old, true), before + OldRecordText(old, false),
          before + std::string(300, 'x'), std::string(300, 'x') + ";"})
    {
        WriteLog(kept);
        ASSERT_TRUE(m_log.WriteEntry(next));
        EXPECT_EQ(ReadFile(LogPath()), kept + stored(next));
    }
}

// A full disk or a size limit stops a write part way: the log is left as
// it was, not with the start of a record at its end.
TEST_F(CostLogTest, ARecordThatCannotBeWrittenWholeLeavesTheLogAsItWas)
{
    platform::ScriptedPrompter prompter;
    prompter.Script({platform::PromptAnswer::Ok});
    std::string before = CCostLog::ComposeRecord(Segment(kMarch7, 61, 60, 1.99f, 0, 2));
    CCostLog::Scramble(before);
    WriteLog(before);
    const CCostSegment next = Segment(kMarch7 + 0.2, 5, 1, 1.0f, 0, 5, "Danach");
    // The size limit holds for the whole process and, once lowered, cannot be raised again without
    // privileges, so it is set in a child. The parent stays able to write and checks the file
    // afterwards.
    platform::test::ForkedChild child(
        [&](int, int report)
        {
            // There is room for ten more bytes, so the write gets under way and then fails. The
            // start of the record is by then in the file and has to be taken out again.
            const rlim_t limit = before.size() + 10;
            // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write fail
            // with an error that WriteEntry can act on.
            const struct rlimit size = {limit, limit};
            ::signal(SIGXFSZ, SIG_IGN);
            // The child reports '?' if the limit could not be set, so that a test that never met
            // the full disk is not taken for a passed one.
            const char written = ::setrlimit(RLIMIT_FSIZE, &size) != 0 ? '?'
                                 : m_log.WriteEntry(next)              ? 'w'
                                                                       : 'n';
            (void)::write(report, &written, 1);
        });
    EXPECT_EQ(child.Receive(), 'n');
    child.Reap();
    EXPECT_EQ(ReadFile(LogPath()), before);
    // With no limit in the parent the same segment goes in directly behind the old record, which
    // shows that the failed attempt left no trace.
    ASSERT_TRUE(m_log.WriteEntry(next));
    std::string after = CCostLog::ComposeRecord(next);
    CCostLog::Scramble(after);
    EXPECT_EQ(ReadFile(LogPath()), before + after);
}

TEST_F(CostLogTest, ALogThatCannotBeWrittenIsTold)
{
    platform::ScriptedPrompter prompter;
    prompter.Script({platform::PromptAnswer::Ok});
    ASSERT_TRUE(platform::MakeDirectories(LogPath())); // a folder where the log should be
    EXPECT_FALSE(m_log.WriteEntry(Segment(kMarch7, 61, 60, 1.99f, 0, 2)));
    const auto questions = prompter.Questions();
    // The user is asked exactly once for one failed write.
    ASSERT_EQ(questions.size(), 1u);
    // The text is in a single-byte code page, with \xDC and \xFC as umlauts. The literals are
    // split behind them because the letters b, e and f that follow are hex digits and would be
    // drawn into the escape.
    EXPECT_EQ(questions[0].request.text,
              "Das Rechnungsprotokoll kann nicht geschrieben werden.\xDC"
              "berpr\xFC"
              "fen\r\nSie Bitte Ihre Nutzerrechte auf das Dalvano Programmverzeichnis.");
    EXPECT_EQ(questions[0].request.caption, "Dalvano 3.0");
    // The sum is -1 when the log cannot be read, which keeps that apart from a readable log
    // without costs in the period, whose sum is 0.
    EXPECT_EQ(m_log.SumCosts(0, kMarch7 + 1), -1) << "nor read";
}

TEST(CostLogPaths, WithoutAnInstallationFolderNothingIsWritten)
{
    platform::test::TempRoot root;
    CSettings settings; // no folder stored
    CCostLog log;
    log.SetSettings(&settings);
    log.BuildPaths();
    // With no folder stored the path stays empty, and that alone must make writing fail and the
    // sum -1. A path made up from the file name would put a log into whatever directory is
    // current.
    EXPECT_EQ(log.GetLogPath(), "");
    EXPECT_FALSE(log.WriteEntry(Segment(kMarch7, 61, 60, 1.99f, 0, 2)));
    EXPECT_EQ(log.SumCosts(0, kMarch7 + 1), -1);
}
