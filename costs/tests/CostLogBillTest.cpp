#include "CostLogTestSupport.h"

#include "platform/base/Numbers.h"
#include "platform/loop/ScriptedPrompter.h"

using costlog_test::CostLogTest;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using costlog_test::Segment;

namespace
{
const double kFrom = platform::MakeDate(2005, 3, 7, 0, 0, 0);
const double kTo = platform::MakeDate(2005, 3, 9, 23, 59, 0);

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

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
    return platform::FormatC("08.03.2005 %02d:%02d:00", 10 + row / 60, row % 60);
}
} // namespace

TEST_F(CostLogTest, TheBillListsThePeriodsRowsWithAPrintHeaderEvery56Rows)
{
    std::string log = OldAt("3/6/2005 23:59:59", "Vorher", "9.000");
    for (int i = 0; i < 120; ++i)
    {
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
    EXPECT_EQ(Count(bill, "page-break-before:always"), 2u);
    const size_t firstBreak = bill.find("page-break-before:always");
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
    EXPECT_EQ(ReadFile(m_folder + "/print.css"), "#Print {}\n#NoPrint {display:none;}");
    EXPECT_EQ(ReadFile(m_folder + "/screen.css"), "#Print {display:none;}\n#NoPrint {}");
    EXPECT_NE(bill.find("<B>Summe:</B> 0.00&nbsp; &nbsp;EUR"), std::string::npos)
        << "a period without records";
    EXPECT_NE(bill.find("Anfallende Grundgeb&uuml;hren werden nicht mit aufgef&uuml;hrt"),
              std::string::npos);
    EXPECT_NE(bill.find("Firma Korvex AG keine Gew\xE4hr"), std::string::npos);
    const std::string help = CSettings::GetServer(platform::servers::kHelpPages).Url();
    EXPECT_NE(bill.find("<A href=\"" + help + "\">" + help + "</A>."), std::string::npos);
    EXPECT_NE(bill.find("</HTML>"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

TEST_F(CostLogTest, TheGroupedBillOrdersProvidersAndKeepsLogOrderWithinOne)
{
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
    const size_t b10 = bill.find("07.03.2005 10:00:00");
    const size_t b12 = bill.find("07.03.2005 12:00:00");
    EXPECT_LT(b, b10);
    EXPECT_LT(b10, b12);
    EXPECT_LT(b12, lower);
    EXPECT_EQ(Count(bill, "Summe:</B> 0.01&nbsp; &nbsp;EUR"), 2u) << "A 0.004, B 0.005";
    EXPECT_NE(bill.find("Summe:</B> 0.02&nbsp; &nbsp;EUR"), std::string::npos) << "a";
    // 0.029 from the rows as the costs page adds them, not 0.04 from the subtotals
    EXPECT_NE(bill.find("Gesamtsumme:</B> 0.03&nbsp;&nbsp;&nbsp;EUR"), std::string::npos);
    EXPECT_EQ(m_log.SumCosts(kFrom, kTo), 3);
    EXPECT_EQ(Count(bill, ">Tarifname</TD>"), 0u) << "no name column in groups";
    EXPECT_NE(bill.find("Kosten vom 07.03.2005 00:00:00 bis 09.03.2005 23:59:00"),
              std::string::npos);
    EXPECT_EQ(bill.find("screen.css"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}

TEST_F(CostLogTest, AnEmptyGroupedBillHasOnlyTitleAndFoot)
{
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
    OldRecord r;
    r.start = "3/7/2005 10:0:0";
    r.name = "<b>A&B</b>";
    r.number = "\"><script>alert(1)</script>";
    r.takt = "<i>";
    r.duration = "'1'";
    for (bool grouped : {false, true})
    {
        WriteLog(OldRecordText(r, false) + OldRecordText(r, true));
        m_log.SetSortByProvider(grouped);
        ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
        const std::string bill = Bill();
        EXPECT_EQ(bill.find("<script"), std::string::npos);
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
    WriteLog(OldAt("3/7/2005 10:0:0", "A", "0.100") + OldAt("1/1/1999 10:0:0", "B", "1,00"));
    ASSERT_TRUE(platform::AtomicReplace(BillPath(), "old bill"));
    for (bool grouped : {false, true})
    {
        m_log.SetSortByProvider(grouped);
        EXPECT_FALSE(m_log.ShowBill(kFrom, kTo)) << "also when it lies outside the period";
        EXPECT_EQ(Bill(), "");
        EXPECT_TRUE(platform::FileExists(m_folder + "/print.css"));
    }
    EXPECT_TRUE(OpenerArguments(false).empty());
    EXPECT_TRUE(prompter.Questions().empty());
}

TEST_F(CostLogTest, EveryLayoutIsBilledAlike)
{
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
    ASSERT_TRUE(m_log.ShowBill(kFrom, kTo));
    EXPECT_TRUE(platform::FileExists(LogPath()));
    EXPECT_NE(Bill().find("<B>Summe:</B> 0.00"), std::string::npos);
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
}
