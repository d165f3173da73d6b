/*
 * Checks the HTML bill that ShowBill makes from the cost log, in its plain form with one table and
 * in its form grouped by provider. Each test writes a log from composed or old-style records,
 * calls ShowBill for a period and searches the resulting text for rows, sums, page breaks and
 * escapes. The tests also cover the files around the bill: the two style sheets, the path handed
 * to the opener, and what is left when a record is unreadable or the bill cannot be written. The
 * grouping is a setting of m_log, so a test that needs groups switches it on before ShowBill. Most
 * of the expected sums are worked out by hand from the records.
 */
#include "CostLogTestSupport.h"

#include "platform/base/Numbers.h"
#include "platform/loop/ScriptedPrompter.h"

using costlog_test::CostLogTest;
using costlog_test::Count;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using costlog_test::Segment;

namespace
{
// The period runs from midnight on 7 March to 23:59:00 on 9 March. The end is exact to the second,
// so a record at 23:59:01 is already outside.
const double kFrom = platform::MakeDate(2005, 3, 7, 0, 0, 0);
const double kTo = platform::MakeDate(2005, 3, 9, 23, 59, 0);

// Makes a record in the old layout, with the start written month first and without leading zeros.
// The scrambled flag chooses between the two forms in which such a record can stand in a log.
std::string OldAt(const std::string& start, const std::string& name, const std::string& cost,
                  bool scrambled = true)
{
    OldRecord r;
    r.start = start;
    r.name = name;
    r.cost = cost;
    return OldRecordText(r, scrambled);
}

// Rows start on 8 March 2005, one a minute from 10:00, so no row text is
// also a date of the title.
std::string RowStart(int row)
{
    // Row numbers count from 0: row 59 starts at 10:59:00 and row 60 at 11:00:00.
    return platform::FormatC("08.03.2005 %02d:%02d:00", 10 + row / 60, row % 60);
}
} // namespace

TEST_F(CostLogTest, TheBillListsThePeriodsRowsWithAPrintHeaderEvery56Rows)
{
    // This record starts one second before the period and the one added after the loop one second
    // past its end. Their cost of 9.000 would show in the sum at once if either were billed.
    std::string log = OldAt("3/6/2005 23:59:59", "Vorher", "9.000");
    for (int i = 0; i < 120; ++i)
    {
        // One minute at 1 ct a minute, so each row costs 0.010 EUR and the 120 rows come to the
        // 1.20 expected below.
        std::string record = CCostLog::ComposeRecord(
            Segment(platform::MakeDate(2005, 3, 8, 10 + i / 60, i % 60, 0), 60, 60, 1.0f, 0, 1));
        CCostLog::Scramble(record);
        log += record;
    }
    log += OldAt("3/9/2005 23:59:1", "Nachher", "9.000");
    WriteLog(log);
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    const std::string bill = Bill();

    EXPECT_EQ(Count(bill, "08.03.2005 "), 120u);
    EXPECT_EQ(Count(bill, "Vorher"), 0u);
    EXPECT_EQ(Count(bill, "Nachher"), 0u) << "after the typed minute";
    // A break goes before the 56th and the 112th row, so 120 rows give two of them. The next would
    // need a 168th row.
    EXPECT_EQ(Count(bill, "page-break-before:always"), 2u);
    const size_t firstBreak = bill.find("page-break-before:always");
    // RowStart counts from 0, so RowStart(54) is the 55th row and RowStart(55) the 56th, the first
    // one after the break.
    EXPECT_LT(bill.find(RowStart(54)), firstBreak) << "row 55 is before the first print header";
    EXPECT_GT(bill.find(RowStart(55)), firstBreak) << "row 56 follows it";
    const size_t secondBreak = bill.find("page-break-before:always", firstBreak + 1);
    EXPECT_LT(bill.find(RowStart(110)), secondBreak);
    EXPECT_GT(bill.find(RowStart(111)), secondBreak) << "row 112";
    EXPECT_EQ(Count(bill, ">Beginn</TD>"), 3u) << "the column header, and again per print page";
    EXPECT_EQ(Count(bill, "id=\"Print\""), 6u) << "each print header: rule, columns, rule";
    EXPECT_NE(bill.find("<B>Summe:</B> 1.20&nbsp; &nbsp;EUR"), std::string::npos);
    EXPECT_NE(bill.find("Kosten vom 07.03.2005   00:00:00 bis 09.03.2005   23:59:00"),
              std::string::npos);
    EXPECT_NE(bill.find("<TD class=\"a n\" align=\"left\">&nbsp;Tarif A</TD>"), std::string::npos);
    EXPECT_NE(bill.find(">1.00 Ct<"), std::string::npos);
    EXPECT_NE(bill.find(">0.010 EUR<"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

TEST_F(CostLogTest, TheBillDeclaresItsCharsetAndWritesItsStyleSheets)
{
    // An empty log still gives a complete bill, so the fixed parts can be checked without rows.
    WriteLog("");
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    const std::string bill = Bill();
    EXPECT_NE(bill.find("charset=windows-1252"), std::string::npos);
    EXPECT_NE(bill.find("href=\"screen.css\" media=\"screen\""), std::string::npos);
    EXPECT_NE(bill.find("href=\"print.css\" media=\"print\""), std::string::npos);
    for (const char* image : {"logo.gif\" width=\"64\" height=\"95\"",
                              "rechnung.gif\" width=\"468\" height=\"60\" alt=\"Banner\"",
                              "wirbo.gif\" width=\"91\" height=\"95\""})
        EXPECT_NE(bill.find(image), std::string::npos) << image;
    // The two sheets mirror each other: print hides what is marked NoPrint and screen hides what
    // is marked Print. This is why the repeated column headers do not appear on the screen.
    EXPECT_EQ(ReadFile(m_folder + "/print.css"), "#Print {}\n#NoPrint {display:none;}");
    EXPECT_EQ(ReadFile(m_folder + "/screen.css"), "#Print {display:none;}\n#NoPrint {}");
    EXPECT_NE(bill.find("<B>Summe:</B> 0.00&nbsp; &nbsp;EUR"), std::string::npos)
        << "a period without records";
    EXPECT_NE(bill.find("Anfallende Grundgeb&uuml;hren werden nicht mit aufgef&uuml;hrt"),
              std::string::npos);
    EXPECT_NE(bill.find("Firma Korvex AG keine Gew\xE4hr"), std::string::npos);
    const std::string help = CSettings::GetServer(platform::servers::kHelpPages).Url();
    // The address stands in the link twice, as its target and as its visible text.
    EXPECT_NE(bill.find("<A href=\"" + help + "\">" + help + "</A>."), std::string::npos);
    EXPECT_NE(bill.find("</HTML>"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

TEST_F(CostLogTest, TheGroupedBillOrdersProvidersAndKeepsLogOrderWithinOne)
{
    // B comes first in the log and has two rows with A between them, so the test can tell sorting
    // by name from keeping log order. One row is unscrambled, and the name "a" differs from "A"
    // only in case.
    WriteLog(OldAt("3/7/2005 10:0:0", "B", "0.004") + OldAt("3/7/2005 11:0:0", "A", "0.004") +
             OldAt("3/7/2005 12:0:0", "B", "0.001", false) +
             OldAt("3/7/2005 13:0:0", "a", "0.020"));
    m_log.SetSortByProvider(true);
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    const std::string bill = Bill();
    const size_t a = bill.find("Tarifname : A</B>");
    const size_t b = bill.find("Tarifname : B</B>");
    const size_t lower = bill.find("Tarifname : a</B>");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(lower, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, lower) << "byte order: upper case first";
    // Both rows of B have to lie between the heading of B and that of "a", the earlier one first.
    const size_t b10 = bill.find("07.03.2005 10:00:00");
    const size_t b12 = bill.find("07.03.2005 12:00:00");
    EXPECT_LT(b, b10);
    EXPECT_LT(b10, b12);
    EXPECT_LT(b12, lower);
    EXPECT_EQ(Count(bill, "Summe:</B> 0.01&nbsp; &nbsp;EUR"), 2u) << "A 0.004, B 0.005";
    EXPECT_NE(bill.find("Summe:</B> 0.02&nbsp; &nbsp;EUR"), std::string::npos) << "a";
    // the subtotals as shown, 0.01 + 0.01 + 0.02, not the rows' 0.029
    EXPECT_NE(bill.find("Gesamtsumme:</B> 0.04&nbsp;&nbsp;&nbsp;EUR"), std::string::npos);
    // SumCosts rounds once, over all rows: 0.029 EUR are 3 cents. The grouped bill shows 0.04
    // because it adds subtotals that are already rounded.
    EXPECT_EQ(m_log.SumCosts(kFrom, kTo), 3);
    EXPECT_EQ(Count(bill, ">Tarifname</TD>"), 0u) << "no name column in groups";
    EXPECT_NE(bill.find("Kosten vom 07.03.2005 00:00:00 bis 09.03.2005 23:59:00"),
              std::string::npos);
    EXPECT_EQ(bill.find("screen.css"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

// The cases pin down how a subtotal is rounded. 0.004 is shown as 0.01 although it is less than
// half a cent, while 0.014 is also shown as 0.01, so a small cost does not vanish but others round
// normally. Halves go up: 0.015 gives 0.02 and 0.125 gives 0.13. The total is then the sum of the
// shown figures, as 0.01 + 0.01 = 0.02 for two costs of 0.014.
TEST_F(CostLogTest, TheGrandTotalAddsTheSubtotalsAsShown)
{
    const struct
    {
        std::vector<std::pair<const char*, const char*>> rows; // name, cost
        const char* subtotals[2];
        const char* total;
    } cases[] = {
        {{{"A", "0.004"}, {"B", "0.004"}}, {"0.01", "0.01"}, "0.02"},
        {{{"A", "0.014"}, {"B", "0.014"}}, {"0.01", "0.01"}, "0.02"},
        {{{"A", "0.010"}, {"B", "0.005"}, {"A", "0.005"}, {"B", "0.010"}},
         {"0.02", "0.02"},
         "0.04"},
        {{{"B", "0.125"}, {"A", "0.125"}}, {"0.13", "0.13"}, "0.26"},
    };
    for (const auto& c : cases)
    {
        std::string log;
        int minute = 0;
        // Each row starts a minute after the one before, so the log order is the order of the
        // list.
        for (const auto& [name, cost] : c.rows)
            log += OldAt("3/8/2005 10:" + std::to_string(minute++) + ":0", name, cost);
        WriteLog(log);
        m_log.SetSortByProvider(true);
        ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
        const std::string bill = Bill();
        SCOPED_TRACE(c.total);
        // The search goes on behind the last match. Both subtotals of a case are equal, so a
        // search from the start would find the first one twice. The grand total cannot be taken
        // for a subtotal, as its label has a small s in "summe".
        size_t at = 0;
        for (const char* subtotal : c.subtotals)
        {
            at = bill.find(std::string("Summe:</B> ") + subtotal + "&nbsp;", at);
            ASSERT_NE(at, std::string::npos) << subtotal;
            ++at;
        }
        EXPECT_NE(bill.find(std::string("Gesamtsumme:</B> ") + c.total + "&nbsp;&nbsp;&nbsp;EUR"),
                  std::string::npos);
        OpenerArguments();
    }
}

// A log far longer than the blocks it is read and written in: the bill
// holds every row once, each provider's rows in log order under its name.
TEST_F(CostLogTest, ALongLogIsBilledRowByRow)
{
    constexpr int kRows = 9000;
    // Provider C writes rows 0, 3, 6 and so on, A the rows from 1 and B those from 2. The names
    // are out of order on purpose, so that the grouped bill has to move C to the end.
    const std::string names[] = {"Anbieter C", "Anbieter A", "Anbieter B"};
    std::string log;
    for (int i = 0; i < kRows; ++i)
    {
        // The rows start at noon on 7 March, one second apart (86400 seconds make a day), and end
        // at 14:29:59. The price follows the provider: 1 ct for C, 1.5 ct for A and 2 ct for B.
        std::string record = CCostLog::ComposeRecord(
            Segment(kFrom + 0.5 + i / 86400.0, 60, 60, 1.0f + (i % 3) * 0.5f, 0, 1, names[i % 3]));
        CCostLog::Scramble(record);
        log += record;
    }
    WriteLog(log);
    const int64_t cents[] = {100, 150, 200}; // per 100 rows of each provider, at 1, 1.5, 2 ct
    // Each provider has 3000 rows, which is 30 times a hundred: (100 + 150 + 200) * 9000 / 300 =
    // 13500 cents.
    EXPECT_EQ(m_log.SumCosts(kFrom, kTo), (cents[0] + cents[1] + cents[2]) * kRows / 300);

    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    EXPECT_EQ(Count(Bill(), " EUR</TD>"), static_cast<size_t>(kRows)) << "every row's cost";
    // 9000 / 56 is 160 in whole numbers; the 40 rows left over get no further break.
    EXPECT_EQ(Count(Bill(), "page-break-before:always"), static_cast<size_t>(kRows / 56));
    OpenerArguments();

    m_log.SetSortByProvider(true);
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    const std::string bill = Bill();
    // A gap left between separately written parts of the file would read as zero bytes.
    EXPECT_EQ(bill.find('\0'), std::string::npos) << "every part where it was placed";
    EXPECT_EQ(bill.substr(bill.size() - 8), "</HTML>\n");
    std::vector<size_t> headers;
    for (const char* name : {"Anbieter A", "Anbieter B", "Anbieter C"})
        headers.push_back(bill.find(std::string("Tarifname : ") + name + "</B>"));
    // The grand total serves as the end of the last group, so each group can be cut out as the
    // text between two neighbouring entries.
    headers.push_back(bill.find("Gesamtsumme:"));
    for (size_t group = 0; group < 3; ++group)
    {
        SCOPED_TRACE(group);
        ASSERT_NE(headers[group], std::string::npos);
        ASSERT_LT(headers[group], headers[group + 1]);
        const std::string rows = bill.substr(headers[group], headers[group + 1] - headers[group]);
        // provider A wrote rows 1, 4, 7, ..., one second apart
        const size_t first = (group + 1) % 3;
        size_t at = 0;
        size_t found = 0;
        for (size_t row = first; row < kRows; row += 3, ++found)
        {
            const int second = static_cast<int>(row);
            const std::string start = platform::FormatC(
                ">07.03.2005 %02d:%02d:%02d<", 12 + second / 3600, second / 60 % 60, second % 60);
            // Each search starts at the previous match. A row out of order would lie before that
            // point and not be found, which ends the loop with found below 3000.
            at = rows.find(start, at);
            if (at == std::string::npos)
                break;
        }
        EXPECT_EQ(found, static_cast<size_t>(kRows / 3)) << "in log order";
        EXPECT_EQ(Count(rows, " EUR</TD>"), static_cast<size_t>(kRows / 3)) << "and no other rows";
        // For A this is 150 * 9000 / 300 = 4500 cents.
        EXPECT_NE(rows.find("<B>Summe:</B> " + CCostLog::EuroText(cents[first] * kRows / 300)),
                  std::string::npos);
    }
    EXPECT_NE(bill.find("Gesamtsumme:</B> " + CCostLog::EuroText(450 * kRows / 300)),
              std::string::npos);
    OpenerArguments();
}

TEST_F(CostLogTest, ABillEndsWhereItsTextEndsWhateverStoodThereBefore)
{
    WriteLog(OldAt("3/7/2005 10:0:0", "B", "0.004") + OldAt("3/7/2005 11:0:0", "A", "0.004"));
    for (bool grouped : {false, true})
    {
        m_log.SetSortByProvider(grouped);
        // Puts a megabyte of x in place of the bill, far more than the new text needs. Any
        // remainder would show as a run of x behind or inside the bill.
        ASSERT_TRUE(platform::AtomicReplace(BillPath(), std::string(1 << 20, 'x')));
        ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
        const std::string bill = Bill();
        EXPECT_EQ(bill.find("xxxx"), std::string::npos) << grouped;
        // Must hold before the next line, where a shorter text would make size() - 8 wrap around
        // and substr throw.
        ASSERT_GE(bill.size(), 8u);
        EXPECT_EQ(bill.substr(bill.size() - 8), "</HTML>\n") << grouped;
        EXPECT_EQ(bill.find("<!DOCTYPE html>"), 0u) << grouped;
        OpenerArguments();
    }
}

TEST_F(CostLogTest, AStyleSheetThatWasChangedIsWrittenAgain)
{
    WriteLog("");
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    OpenerArguments();
    // The contents are empty, too short, one character too long, and of the right length with one
    // wrong character. The last one shows that comparing sizes is not enough to decide whether the
    // sheet has to be written.
    for (const char* changed :
         {"", "#Print {display:none;}", "#Print {}\n#NoPrint {display:none;}x",
          "#Print {}\n#NoPrint {display:none:}"})
    {
        ASSERT_TRUE(platform::AtomicReplace(m_folder + "/print.css", changed));
        ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
        EXPECT_EQ(ReadFile(m_folder + "/print.css"), "#Print {}\n#NoPrint {display:none;}")
            << changed;
        OpenerArguments();
    }
}

TEST_F(CostLogTest, AnEmptyGroupedBillHasOnlyTitleAndFoot)
{
    // The only record lies before the period, so no group is opened and neither a subtotal nor a
    // name heading may appear.
    WriteLog(OldAt("3/1/2005 10:0:0", "B", "0.004"));
    m_log.SetSortByProvider(true);
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    const std::string bill = Bill();
    EXPECT_NE(bill.find("Kosten vom"), std::string::npos);
    EXPECT_EQ(bill.find("Summe:"), std::string::npos);
    EXPECT_EQ(bill.find("Tarifname"), std::string::npos);
    EXPECT_NE(bill.find("Anfallende Grundgeb"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

TEST_F(CostLogTest, TextsFromOutsideAreEscaped)
{
    // Each field carries markup of its own, so a field written without escaping can be told from
    // the others.
    OldRecord r;
    r.start = "3/7/2005 10:0:0";
    r.name = "<b>A&B</b>";
    r.number = "\"><script>alert(1)</script>";
    r.takt = "<i>";
    r.duration = "'1'";
    // Both forms of the bill are needed because the name takes different paths: into a group
    // heading in one and into a table cell in the other.
    for (bool grouped : {false, true})
    {
        WriteLog(OldRecordText(r, false) + OldRecordText(r, true));
        m_log.SetSortByProvider(grouped);
        ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
        const std::string bill = Bill();
        EXPECT_EQ(bill.find("<script"), std::string::npos);
        // The bill writes its own bold tags in capitals, so a small <b> could only come from the
        // record.
        EXPECT_EQ(bill.find("<b>"), std::string::npos);
        EXPECT_EQ(bill.find("<i>"), std::string::npos);
        EXPECT_NE(bill.find("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(bill.find("&#39;1&#39;"), std::string::npos);
        EXPECT_NE(bill.find(grouped ? "Tarifname : &lt;b&gt;A&amp;B&lt;/b&gt;"
                                    : "&nbsp;&lt;b&gt;A&amp;B&lt;/b&gt;"),
                  std::string::npos);
        OpenerArguments();
    }
}

TEST_F(CostLogTest, AnUnreadableRecordWritesNoBill)
{
    platform::ScriptedPrompter prompter;
    // The cost "1,00" has a comma where a point belongs, which makes the record unreadable. It is
    // dated 1999, so skipping records outside the period before reading them fully would miss it.
    WriteLog(OldAt("3/7/2005 10:0:0", "A", "0.100") + OldAt("1/1/1999 10:0:0", "B", "1,00"));
    ASSERT_TRUE(platform::AtomicReplace(BillPath(), "old bill"));
    for (bool grouped : {false, true})
    {
        m_log.SetSortByProvider(grouped);
        EXPECT_FALSE(m_log.ShowBill(kFrom, kTo)) << "also when it lies outside the period";
        // The former content is gone too: after a failure no older bill stands there that could be
        // taken for the new one.
        EXPECT_EQ(Bill(), "");
        EXPECT_TRUE(platform::FileExists(m_folder + "/print.css"));
    }
    // Nothing is opened and nothing is asked; the caller learns of the failure from the false
    // result alone.
    EXPECT_TRUE(OpenerArguments(false).empty());
    EXPECT_TRUE(prompter.Questions().empty());
}

TEST_F(CostLogTest, ABillThatCannotBeWrittenIsTold)
{
    platform::ScriptedPrompter prompter;
    prompter.Script({platform::PromptAnswer::Ok});
    WriteLog(OldAt("3/7/2005 10:0:0", "A", "0.100"));
    ASSERT_TRUE(platform::MakeDirectories(BillPath())); // a folder where the bill should be
    // The result is true although no bill was written. The user has been told by then, and false
    // is what ShowBill returned for a log it could not read.
    EXPECT_TRUE(m_log.ShowBill(kFrom, kTo));
    const auto questions = prompter.Questions();
    ASSERT_EQ(questions.size(), 1u);
    // Compares the first sentence only, which is 53 characters long; whatever follows it is left
    // open.
    EXPECT_EQ(questions[0].request.text.substr(0, 53),
              "Das Rechnungsprotokoll kann nicht geschrieben werden.");
    EXPECT_EQ(ReadFile(m_folder + "/print.css"), "#Print {}\n#NoPrint {display:none;}");
}

TEST_F(CostLogTest, EveryLayoutIsBilledAlike)
{
    // 61 seconds in steps of 60 start a second step, so the record costs 2 * 1.99 = 3.98 ct. With
    // the 0.100 and 0.200 of the old records that makes the 0.34 expected below.
    std::string current = CCostLog::ComposeRecord(
        Segment(platform::MakeDate(2005, 3, 7, 9, 5, 2), 61, 60, 1.99f, 0, 2, "Neu", "0191"));
    CCostLog::Scramble(current);
    WriteLog(OldAt("3/7/2005 8:0:0", "Alt", "0.100") + current +
             OldAt("3/7/2005 10:0:0", "Offen", "0.200", false));
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    const std::string bill = Bill();
    EXPECT_NE(bill.find(">07.03.2005 08:00:00<"), std::string::npos);
    EXPECT_NE(bill.find(">07.03.2005 09:05:02<"), std::string::npos);
    EXPECT_NE(bill.find(">00:01:01<"), std::string::npos);
    EXPECT_NE(bill.find(">1.99 Ct<"), std::string::npos);
    EXPECT_NE(bill.find(">0191<"), std::string::npos);
    EXPECT_NE(bill.find(">07.03.2005 10:00:00<"), std::string::npos);
    EXPECT_NE(bill.find("&nbsp;Offen<"), std::string::npos);
    EXPECT_NE(bill.find("<B>Summe:</B> 0.34&nbsp; &nbsp;EUR"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

TEST_F(CostLogTest, AMissingLogGivesAnEmptyBill)
{
    // No log is written first. ShowBill succeeds all the same, and afterwards an actual log file
    // exists.
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    EXPECT_TRUE(platform::FileExists(LogPath()));
    EXPECT_NE(Bill().find("<B>Summe:</B> 0.00"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}
