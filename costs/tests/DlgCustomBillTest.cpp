/*
 * Checks the dialog that opens a bill for a typed period. CheckDate and CheckTime are run over
 * tables of texts; the other tests fill the fake view's fields, call OnShow or OnHelp and look at
 * the prompts or at the path handed to the opener. OnShow checks both dates, then both times, then
 * their order, and tells only the first mistake. For a correct period it reads the log, writes the
 * bill and opens it.
 */
#include "CostLogTestSupport.h"

#include "costs/DlgCustomBill.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/ScriptedPrompter.h"

#include <map>

using costlog_test::CostLogTest;
using costlog_test::OldRecord;
using costlog_test::OldRecordText;
using platform::PromptIcon;

namespace
{
// Field texts are kept by control id, and a field nobody has filled reads as empty. Each rich info
// text is appended, so a test can also count how often it was shown.
class FakeView : public CDlgCustomBill::View
{
  public:
    std::string GetFieldText(int id) override { return texts[id]; }
    void SetFieldText(int id, const std::string& text) override { texts[id] = text; }
    void ShowRichInfo(const std::string& text, bool helpMode) override
    {
        richInfo.push_back(text);
        lastHelpMode = helpMode;
    }
    std::map<int, std::string> texts;
    std::vector<std::string> richInfo;
    bool lastHelpMode = false;
};

class CustomBillTest : public CostLogTest
{
  protected:
    // OnInitDialog is left out on purpose of the fixture: it reads the clock, so the one test that
    // needs it sets a fake clock first.
    void SetUp() override
    {
        CostLogTest::SetUp();
        m_dialog.SetView(&m_view);
        m_dialog.SetSettings(m_settings.get());
    }
    // Sets all four fields, so nothing typed for an earlier case remains.
    void Type(const char* fromDate, const char* fromTime, const char* toDate, const char* toTime)
    {
        m_view.texts[CDlgCustomBill::kFromDate] = fromDate;
        m_view.texts[CDlgCustomBill::kFromTime] = fromTime;
        m_view.texts[CDlgCustomBill::kToDate] = toDate;
        m_view.texts[CDlgCustomBill::kToTime] = toTime;
    }

    FakeView m_view;
    CDlgCustomBill m_dialog;
    platform::ScriptedPrompter m_prompter;
};
} // namespace

TEST(CustomBillChecks, Dates)
{
    // Day and month take one or two digits, the year two or four. Two-digit years below 50 belong
    // to 2000 and the others to 1900: 49 gives 2049, 50 gives 1950. 29 February passes in 2000,
    // which 400 divides, and fails in 1900, which only 100 divides.
    const struct
    {
        const char* text;
        bool ok;
        int day, month, year;
    } cases[] = {
        {"1.1.05", true, 1, 1, 2005},
        {"1.1.49", true, 1, 1, 2049},
        {"1.1.50", true, 1, 1, 1950},
        {"31.12.99", true, 31, 12, 1999},
        {"01.01.2005", true, 1, 1, 2005},
        {"1.1.2005", true, 1, 1, 2005},
        {"29.2.2004", true, 29, 2, 2004},
        {"29.2.2000", true, 29, 2, 2000},
        {"14.12.2005", true, 14, 12, 2005},
        {"31.4.2005", false, 0, 0, 0},
        {"29.2.2005", false, 0, 0, 0},
        {"29.2.1900", false, 0, 0, 0},
        {"001.01.2005", false, 0, 0, 0},
        {"1.1.205", false, 0, 0, 0},
        {"1.1.5", false, 0, 0, 0},
        {"0.1.2005", false, 0, 0, 0},
        {"1.13.2005", false, 0, 0, 0},
        {"1.0.2005", false, 0, 0, 0},
        {"1.1.20051", false, 0, 0, 0},
        {"a.1.2005", false, 0, 0, 0},
        {"1.1a.2005", false, 0, 0, 0},
        {"1.1.2oo5", false, 0, 0, 0},
        {"1/1/2005", false, 0, 0, 0},
        {"1.1.2005.", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"32.1.2005", false, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        int day = 0, month = 0, year = 0;
        EXPECT_EQ(CDlgCustomBill::CheckDate(c.text, day, month, year), c.ok) << c.text;
        // The numbers are compared for accepted dates only; what a refused text leaves in them is
        // not laid down here.
        if (c.ok)
        {
            EXPECT_EQ((std::vector<int>{day, month, year}),
                      (std::vector<int>{c.day, c.month, c.year}))
                << c.text;
        }
    }
}

TEST(CustomBillChecks, Times)
{
    // The hour needs two digits while the minute may have one: "9:30" is refused, "12:5" means
    // five past twelve.
    const struct
    {
        const char* text;
        bool ok;
        int hour, minute;
    } cases[] = {
        {"09:30", true, 9, 30},  {"23:59", true, 23, 59}, {"00:00", true, 0, 0},
        {"12:5", true, 12, 5},   {"9:30", false, 0, 0},   {"24:00", false, 0, 0},
        {"12:60", false, 0, 0},  {"12.30", false, 0, 0},  {"12:", false, 0, 0},
        {"12:300", false, 0, 0}, {"ab:cd", false, 0, 0},  {"1a:30", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Starts at -1 so that "00:00" passes only if both values are really written.
        int hour = -1, minute = -1;
        EXPECT_EQ(CDlgCustomBill::CheckTime(c.text, hour, minute), c.ok) << c.text;
        if (c.ok)
        {
            EXPECT_EQ((std::pair{hour, minute}), (std::pair{c.hour, c.minute})) << c.text;
        }
    }
}

TEST_F(CustomBillTest, OpensWithTodayAndTheCurrentTime)
{
    // The clock must be set before the dialog opens. The 37 seconds are dropped and the hour gets
    // its leading zero, without which CheckTime would refuse the dialog's own text.
    platform::FakeClock clock(platform::MakeDate(2005, 12, 14, 9, 41, 37));
    m_dialog.OnInitDialog();
    EXPECT_EQ(m_view.texts[CDlgCustomBill::kFromDate], "14.12.2005");
    EXPECT_EQ(m_view.texts[CDlgCustomBill::kToDate], "14.12.2005");
    EXPECT_EQ(m_view.texts[CDlgCustomBill::kFromTime], "09:41");
    EXPECT_EQ(m_view.texts[CDlgCustomBill::kToTime], "09:41");
}

TEST_F(CustomBillTest, WrongInputIsToldInOrder)
{
    // Most rows hold more than one mistake to pin down the order. In the first all four fields are
    // wrong and the "Von" date is told; in the second the "Bis" date wins over both times. The
    // last two compare the ends as whole moments: one minute too early on the same day, then an
    // earlier day despite the later time.
    const struct
    {
        const char* fromDate;
        const char* fromTime;
        const char* toDate;
        const char* toTime;
        const char* text;
        PromptIcon icon;
    } cases[] = {
        {"31.4.2005", "xx", "x", "xx", "Fehler bei der Eingebe des Datums bei \"Von\"",
         PromptIcon::None},
        {"1.4.2005", "xx", "x", "xx", "Fehler bei der Eingebe des Datums bei \"Bis\"",
         PromptIcon::None},
        {"1.4.2005", "9:30", "1.4.2005", "xx", "Fehler bei der Eingabe der Uhrzeit im Feld \"Von\"",
         PromptIcon::Warning},
        {"1.4.2005", "09:30", "1.4.2005", "24:00",
         "Fehler bei der Eingabe der Uhrzeit im Feld \"Bis\"", PromptIcon::Warning},
        {"1.4.2005", "09:31", "1.4.2005", "09:30", "Das Enddatum liegt vor dem Anfangsdatum",
         PromptIcon::Warning},
        {"2.4.2005", "00:00", "1.4.2005", "23:59", "Das Enddatum liegt vor dem Anfangsdatum",
         PromptIcon::Warning},
    };
    for (const auto& c : cases)
    {
        m_prompter.Script({platform::PromptAnswer::Ok});
        Type(c.fromDate, c.fromTime, c.toDate, c.toTime);
        m_dialog.OnShow();
        const auto questions = m_prompter.Questions();
        ASSERT_FALSE(questions.empty());
        EXPECT_EQ(questions.back().request.text, c.text);
        EXPECT_EQ(questions.back().request.icon, c.icon) << c.text;
        EXPECT_EQ(questions.back().request.caption, "Dalvano 3.0");
        EXPECT_EQ(questions.back().request.buttons, platform::PromptButtons::Ok);
    }
    // One message for each row: no row goes on to a second mistake.
    EXPECT_EQ(m_prompter.Questions().size(), std::size(cases));
    EXPECT_TRUE(OpenerArguments(false).empty()) << "no bill for a wrong period";
}

TEST_F(CustomBillTest, TheBillCoversTheTypedMinutesBothIncluded)
{
    OldRecord r;
    std::string log;
    // The log writes month/day/year, so these are three starts on 1 April, one second apart around
    // 09:30:00.
    for (const char* start : {"4/1/2005 9:29:59", "4/1/2005 9:30:0", "4/1/2005 9:30:1"})
    {
        r.start = start;
        log += OldRecordText(r, true);
    }
    WriteLog(log);
    // Both ends are the same minute, and the short year stands for 2005. The period reaches from
    // 09:30:00 to 09:30:00, so the start one second later is already outside.
    Type("01.04.2005", "09:30", "1.4.05", "09:30");
    m_dialog.OnShow();
    EXPECT_TRUE(m_prompter.Questions().empty());
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{BillPath()});
    const std::string bill = Bill();
    // The angle brackets make the search match a whole cell of the bill's page.
    EXPECT_NE(bill.find(">01.04.2005 09:30:00<"), std::string::npos);
    EXPECT_EQ(bill.find(">01.04.2005 09:29:59<"), std::string::npos);
    EXPECT_EQ(bill.find(">01.04.2005 09:30:01<"), std::string::npos);

    m_dialog.SetSortByProvider(true);
    // Moving the start back one minute, to 09:29:00, takes in the record of 09:29:59 that the
    // first bill left out.
    Type("01.04.2005", "09:29", "1.4.05", "09:30");
    m_dialog.OnShow();
    EXPECT_NE(Bill().find("Tarifname : Alt"), std::string::npos) << "grouped as the page asked";
    EXPECT_NE(Bill().find(">01.04.2005 09:29:59<"), std::string::npos);
    OpenerArguments();
}

TEST_F(CustomBillTest, AnUnreadableLogIsTold)
{
    OldRecord r;
    // Hour 25 cannot be read as a start. The typed period covers the whole day, so the message
    // comes from the record and not from the fields.
    r.start = "4/1/2005 25:0:0";
    WriteLog(OldRecordText(r, true));
    m_prompter.Script({platform::PromptAnswer::Ok});
    Type("01.04.2005", "00:00", "01.04.2005", "23:59");
    m_dialog.OnShow();
    const auto questions = m_prompter.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].request.text,
              "Ihre Rechnungsdaten konnten nicht korrekt gelesen werden!");
    EXPECT_EQ(questions[0].request.icon, PromptIcon::Stop);
    EXPECT_EQ(questions[0].request.caption, "Dalvano 3.0");
}

TEST_F(CustomBillTest, HelpOpensTheTopicOrShowsTheTextWithoutSettings)
{
    ASSERT_TRUE(platform::MakeDirectories(m_folder + "/help"));
    ASSERT_TRUE(platform::AtomicReplace(m_folder + "/help/3300.html", "<p>Hilfe</p>"));
    m_dialog.OnHelp();
    EXPECT_EQ(OpenerArguments(), std::vector<std::string>{m_folder + "/help/3300.html"});
    EXPECT_TRUE(m_view.richInfo.empty());

    m_dialog.SetSettings(nullptr);
    m_dialog.OnHelp();
    ASSERT_EQ(m_view.richInfo.size(), 1u);
    const std::string& text = m_view.richInfo[0];
    // rfind with position 0 looks at the beginning only, so the result 0 means that the text
    // starts this way.
    EXPECT_EQ(text.rfind("\\bBenutzerdefinierte Rechnung\\b\n\nHier k\xF6nnen Sie", 0), 0u);
    EXPECT_NE(text.find("Klicken Sie auf \"Anzeigen\", um"), std::string::npos);
    const std::string tail = "\n\nEine ausf\xFChrliche Hilfe zum Programm erhalten Sie unter: " +
                             CSettings::GetServer(platform::servers::kHelpPages).Url();
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_TRUE(m_view.lastHelpMode);
    // The call above has already taken the help page's path, so an empty list shows that nothing
    // more was opened.
    EXPECT_TRUE(OpenerArguments(false).empty());
}
