/*
 * Drives the main dialog with a fake view, a scripted prompter, a fake clock and simulated lines,
 * and checks what it shows, asks, bills and writes. A test writes user values before Start(),
 * scripts an answer before the call that asks, and then either calls a handler such as OnTimer,
 * OnMessage or OnCancel itself or lets the loop work with Run(). AdvanceMs lets time pass for the
 * line, while Set moves the wall clock alone, which is how a changed clock is told from a line
 * that has stood longer. Results are read from the view, the controller's session and the files in
 * the install folder, chiefly status.etc. Tests that loop over full starts drop the old dialog and
 * take a new view before each Start().
 */
#include "MainDialogTestSupport.h"

#include "config/Registry.h"
#include "connection/ActiveProvider.h"
#include "costs/CostLogReader.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/ScopedEnv.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "tariffs/TarifProvider.h"

#include <cstdlib>
#include <limits>

namespace ui_core_test
{
using namespace main_ids;
using platform::PromptAnswer;

// CentsText has to agree with the formatter to the last digit. 0.125 is exact in binary, a true
// tie, and goes to the even 0.12, and 0.375 goes to 0.38; 1.005 as a float lies just below the
// half and gives 1.00. A version that adds a half and cuts off would differ on such values.
TEST(MainDialogCents, AreWrittenAsPrintfWritesThem)
{
    // ties of the binary value, halves that are not ties, signs, huge and
    // special values
    for (float cents :
         {0.0f, -0.0f, 0.125f, 0.375f, 0.005f, 1.005f, 2.675f, 9.995f, -0.5f, 79.0f, 1e10f, 3.4e38f,
          -3.4e38f, std::numeric_limits<float>::denorm_min(),
          std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
          std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(CDalvano2xDlg::CentsText(cents), platform::FormatC("%2.2f Ct", cents)) << cents;
}

TEST_F(MainDialogTest, InitialisationFillsTheRankingByPrice)
{
    Start();
    // id-4 leads the list by price but still needs a registration, so the preselection checked
    // below passes over it and takes id-2.
    EXPECT_EQ(m_view.RowIds(), (std::vector<std::string>{"id-4", "id-2", "id-1", "id-5"}));
    // The first cell holds the marks: _A and image 0 belong to a provider that requires a
    // registration and has none yet. RankingMarksForEachFlagCombination has the full table.
    EXPECT_EQ(m_view.rows[0].cells[0], "_A");
    EXPECT_EQ(m_view.rows[0].image, 0);
    EXPECT_EQ(m_view.rows[1].cells,
              (std::vector<std::string>{"__", "1.20 Ct", "0 unbek.", "Sekundenfunk"}));
    EXPECT_EQ(m_view.rows[1].image, 1);
    // the cheapest usable provider is preselected and shown under the list
    EXPECT_EQ(m_view.GetRowProviderId(m_view.selected), "id-2");
    // The fields under the list follow the preselected row, so these are the values of id-2 and
    // not those of the first row.
    EXPECT_EQ(m_view.GetItemText(kPrice), "1.20 Ct");
    EXPECT_EQ(m_view.GetItemText(kTakt), " 1 ");
    EXPECT_EQ(m_view.GetItemText(kDialInFee), "0.00 Ct");
    EXPECT_FALSE(m_view.IsItemEnabled(kChangeLogin));
    EXPECT_EQ(m_view.GetItemText(kInfoLine), "Achtung - Anbieter-Test nicht aktiviert");
    EXPECT_TRUE(m_loop.HasTimer(m_dlg.get(), IDT_CLOCK));
    EXPECT_TRUE(m_loop.HasTimer(m_dlg.get(), IDT_RANKING_TICK));
    // This timer is armed when the user value Automatic is "1", as
    // AutoConnectDialsTheDefaultProvider shows; it is not set here.
    EXPECT_FALSE(m_loop.HasTimer(m_dlg.get(), IDT_AUTO_CONNECT));
    EXPECT_TRUE(m_dlg->IsInitComplete());
}

TEST_F(MainDialogTest, TheWindowsMenuOffersTheAboutBox)
{
    Start();
    // The literal is split after \xfc because a hex escape takes in every hex digit that follows,
    // and the b and e of the next word are such digits. Joined up, the escape would be a
    // different, too large one.
    EXPECT_EQ(m_view.menuItems, (std::map<int, std::string>{{16, "Inf&o \xfc"
                                                                 "ber Dalvano 3.0..."}}));
    m_dlg->OnCommand(kCmdAbout);
    EXPECT_EQ(m_view.abouts, 1);
}

TEST_F(MainDialogTest, HelpThatCannotBeShownIsExplained)
{
    Start();
    const char* path = std::getenv("PATH");
    // Copied into a string at once, because the pointer from getenv need not stay valid after the
    // setenv below.
    const std::string savedPath = path ? path : "";
    setenv("PATH", m_root.File("leer").c_str(), 1); // no program opens pages
    // First of four calls: there is no help page at all yet, so the box speaks of the missing help
    // and not of a browser.
    m_dlg->OnHelpTopic();
    EXPECT_EQ(BoxTexts().find("[Korvex Dalvano 3.0] Die Hilfe wurde nicht gefunden."), 0u)
        << BoxTexts();
    const std::string help = platform::JoinPath(m_folder, "help");
    ASSERT_TRUE(platform::MakeDirectories(help));
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(help, "1000.html"), "<p>Hilfe</p>"));
    // The page now exists but PATH still leads to no opener, so the complaint changes to the
    // missing browser.
    m_dlg->OnHelpTopic();
    // an opener that finds no browser that starts ends with an error
    const std::string bin = m_root.File("bin");
    ASSERT_TRUE(platform::MakeDirectories(bin));
    ASSERT_TRUE(
        platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"), "#!/bin/sh\nexit 3\n", 0755));
    // PATH now holds this directory alone, which is why the scripts name /bin/sh and /bin/sleep by
    // their full paths.
    setenv("PATH", bin.c_str(), 1);
    m_dlg->OnHelpTopic();
    // and one that runs on has started one
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"),
                                        "#!/bin/sh\nexec /bin/sleep 4\n", 0755));
    // The opener is still running when the dialog has finished looking at it, which counts as
    // success and brings no box.
    m_dlg->OnHelpTopic();
    setenv("PATH", savedPath.c_str(), 1);
    // Four calls, three boxes: no page, no opener, an opener that ended with 3. The fourth call
    // adds none.
    ASSERT_EQ(m_prompter.Questions().size(), 3u) << BoxTexts();

    // Box 0 is the one about the missing page and was checked above; the two about the browser
    // must also name the file.
    for (size_t i : {1u, 2u})
    {
        const platform::PromptRequest& box = m_prompter.Questions()[i].request;
        EXPECT_NE(box.text.find("kein Browser"), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(platform::JoinPath(help, "1000.html")), std::string::npos)
            << "names the page to open by hand";
        EXPECT_EQ(box.icon, platform::PromptIcon::Warning);
    }
}

TEST_F(MainDialogTest, RankingMarksForEachFlagCombination)
{
    struct Case
    {
        bool required, registered, freeMinutes;
        const char* marks;
        int image;
    };
    // Free minutes win over the registration marks, so _F stands even where _A would be due.
    // Without them a required registration gives _R when done and _A when open, and a registration
    // that is not required gives no mark. The image goes by its own rule: 0 when a registration is
    // required and still open, whatever the marks say, else 1.
    const Case cases[] = {
        {false, false, false, "__", 1}, {false, true, false, "__", 1}, {true, true, false, "_R", 1},
        {true, false, false, "_A", 0},  {false, false, true, "_F", 1}, {true, true, true, "_F", 1},
        {true, false, true, "_F", 0},
    };
    for (const Case& c : cases)
    {
        // Both functions are static and need nothing but the provider, so this test has no
        // Start().
        CTarifProvider p;
        p.SetRegistrationRequired(c.required);
        p.SetRegistered(c.registered);
        p.SetHasFreeMinutes(c.freeMinutes);
        EXPECT_EQ(CDalvano2xDlg::RankingMarks(p), c.marks)
            << c.required << c.registered << c.freeMinutes;
        EXPECT_EQ(CDalvano2xDlg::RankingImage(p), c.image)
            << c.required << c.registered << c.freeMinutes;
    }
}

TEST_F(MainDialogTest, UserSortAndSelectionSurviveARefresh)
{
    Start();
    m_view.Sort(3, false); // Name, descending
    ConnectTo("id-1");
    m_dlg->OnDisconnect();
    m_dlg->RefreshRanking(false, false);
    // The refresh must keep the name order the user chose and not fall back to the order by price.
    EXPECT_EQ(m_view.RowIds(), (std::vector<std::string>{"id-2", "id-5", "id-1", "id-4"}));
    // id-2 is the selected row at the end, although the connection in between was made with id-1.
    EXPECT_EQ(m_view.GetRowProviderId(m_view.selected), "id-2");
}

TEST_F(MainDialogTest, DefaultConnectionIsPreselected)
{
    WriteUserValue("DefaultConnection", "id-5");
    Start();
    EXPECT_EQ(m_view.GetRowProviderId(m_view.selected), "id-5");
    // The controller must hold the same provider as the selected row, as a dial goes through the
    // controller.
    EXPECT_EQ(m_dlg->GetController()->GetProvider()->GetId(), "id-5");
}

TEST_F(MainDialogTest, ConnectAndHangUpWriteACostLogLine)
{
    Start();
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    // The mutex is held exactly as long as the line: owned here and given up again after
    // OnDisconnect below.
    EXPECT_TRUE(m_dlg->OwnsConnectedMutex());
    EXPECT_EQ(m_view.GetItemText(kDisconnect), "&Trennen");
    EXPECT_TRUE(m_view.IsItemEnabled(kDisconnect));
    EXPECT_FALSE(m_view.IsItemEnabled(kConnect));
    EXPECT_EQ(m_view.GetItemText(kConnectionGroup), "Aktuelle Verbindung : Minutenwerk");
    EXPECT_TRUE(m_view.IsItemShown(kOnlineCost));
    EXPECT_EQ(m_dlg->GetStatus(), "OK");
    EXPECT_EQ(m_dlg->GetStatusMessage(), "Verbindung zu Minutenwerk hergestellt.");
    Run(5);
    m_dlg->OnDisconnect();
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_FALSE(m_dlg->OwnsConnectedMutex());
    EXPECT_TRUE(m_view.IsItemEnabled(kConnect));
    EXPECT_FALSE(m_view.IsItemEnabled(kDisconnect));
    EXPECT_FALSE(m_view.IsItemShown(kOnlineCost));
    EXPECT_EQ(m_dlg->GetStatusMessage(), "Verbindung wurde getrennt.");
    // Asks just for a log that is not empty; what a record holds is checked in
    // MainDialogMeterTest.cpp.
    EXPECT_FALSE(platform::FileSize(m_dlg->GetCostLog().GetLogPath()) <= 0);
    EXPECT_TRUE(m_view.IsItemEnabled(kRanking));
}

TEST_F(MainDialogTest, TheControllerRunsTheOnlineJobsAfterConnecting)
{
    WriteUserValue("ProviderCheck", "0");
    Start();
    // Empty before the dial, so the date found further down can only come from the jobs of this
    // connection.
    EXPECT_EQ(m_dlg->GetSettings().GetCheckTarif(), "");
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    // The jobs need the loop to run after the connection is up, so time is given to it before
    // looking.
    Run(2);
    // the daily tariff-update check ran (its server is a closed local port)
    EXPECT_EQ(m_dlg->GetSettings().GetCheckTarif(), "01.01.2026");
    EXPECT_FALSE(m_dlg->GetController()->GetServerInfoFetched());
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogTest, TheMailResultTimerOffersTheWebMailbox)
{
    Start();
    // Answered with No, so the mailbox page is not opened.
    m_prompter.Script({PromptAnswer::No});
    m_dlg->OnTimer(IDT_MAIL_RESULT);
    ASSERT_EQ(m_prompter.Questions().size(), 1u) << BoxTexts();
    // The literals break after each \xF6 because the c and f that follow would be read as further
    // hex digits.
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Sie haben zur Zeit keine ungelesenen Mails!\nM\xF6"
              "chten Sie Ihr Mailvork Postfach \xF6"
              "ffnen?");
}

TEST_F(MainDialogTest, FailedDialLeavesTheWindowOffline)
{
    Start();
    // The scenario belongs to the number of id-1 and has to be set before that number is dialled.
    dialtest::SetScenario("019301001", "fail 1 678");
    m_prompter.Script({PromptAnswer::Ok});
    ConnectTo("id-1");
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_EQ(m_dlg->GetStatus(), "ERROR");
    EXPECT_EQ(m_dlg->GetStatusMessage(), "Fehler beim Verbindungsaufbau zu Minutenwerk.");
    // After a failure the buttons and the mutex must stand as they do after a plain hang-up, or
    // the user could not dial again.
    EXPECT_TRUE(m_view.IsItemEnabled(kConnect));
    EXPECT_FALSE(m_view.IsItemEnabled(kDisconnect));
    EXPECT_EQ(m_view.GetItemText(kDisconnect), "&Trennen");
    EXPECT_FALSE(m_dlg->OwnsConnectedMutex());
}

TEST_F(MainDialogTest, CloseMatrix)
{
    struct Case
    {
        const char* what;
        bool online;
        bool busy;
        PromptAnswer answer; // None: no question expected
        bool ends;
    };
    // Online, the answer decides whether the window ends. While the controller is busy, the cancel
    // is dropped without a question and the line stays up.
    const Case cases[] = {
        {"offline", false, false, PromptAnswer::None, true},
        {"online, No", true, false, PromptAnswer::No, false},
        {"online, Yes", true, false, PromptAnswer::Yes, true},
        {"busy", true, true, PromptAnswer::None, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old dialog goes first, so that it does not act on the view and app the next case
        // starts with.
        m_dlg.reset();
        m_view = FakeView();
        m_app = CDalvanoApp();
        // The signed -connect makes this a command-driven run, which is what brings the report
        // into status.etc. It does not dial by itself here, as Automatic is not set, so the online
        // cases call ConnectTo.
        Start({"-connect", "-sig", CDalvanoApp::MakeSignature(m_clock.Now())});
        platform::RemoveFile(platform::JoinPath(m_folder, "status.etc"));
        if (c.online)
        {
            ConnectTo("id-2");
            ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
            // Connecting has written a status of its own; it is removed so that the text read
            // below comes from OnCancel.
            platform::RemoveFile(platform::JoinPath(m_folder, "status.etc"));
        }
        if (c.busy)
            m_dlg->GetController()->SetBusy();
        // The prompter keeps the questions of all cases, so each case counts from here.
        const size_t asked = m_prompter.Questions().size();
        if (c.answer != PromptAnswer::None)
            m_prompter.Script({c.answer});
        m_dlg->OnCancel();
        EXPECT_EQ(m_prompter.Questions().size() - asked, c.answer != PromptAnswer::None ? 1u : 0u);
        // -1 is what a fresh view holds and means that the window has not ended.
        EXPECT_EQ(m_view.endCode, c.ends ? kCancel : -1);
        EXPECT_EQ(m_dlg->GetController()->IsConnected(), c.online && !c.ends);
        EXPECT_EQ(m_dlg->OwnsConnectedMutex(), c.online && !c.ends);
        // a command-driven run that the user ends reports it
        EXPECT_EQ(ReadInstallFile("status.etc"),
                  c.ends ? "ERROR\r\nUser hat den Dalvano beendet.\r\n" : "");
        // The busy state is ended before the hang-up, and both are done here so that the next case
        // does not begin with a line still open.
        if (c.busy)
            m_dlg->GetController()->EndBusy();
        if (m_dlg->GetController()->IsConnected())
            m_dlg->GetController()->HangUp();
    }
}

TEST_F(MainDialogTest, ForcedExitHangsUpWithoutAsking)
{
    Start();
    ConnectTo("id-2");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    // Online, OnCancel would ask first, as CloseMatrix shows. The end of the Windows session must
    // not, and no answer is scripted for it.
    m_dlg->OnMessage(platform::kMsgQueryEndSession, 0, 0);
    EXPECT_TRUE(m_prompter.Questions().empty()) << BoxTexts();
    EXPECT_EQ(m_view.endCode, kCancel);
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_EQ(m_dlg->GetStatusMessage(), "Dalvano ist beendet.");
}

TEST_F(MainDialogTest, ClockTimerRecordsJumpsAboveTenSeconds)
{
    Start();
    const double start = m_dlg->GetActualTime();
    m_clock.AdvanceSeconds(1);
    m_dlg->OnTimer(IDT_CLOCK);
    // Each tick moves the actual time into the previous time before it takes the new one.
    EXPECT_DOUBLE_EQ(m_dlg->GetPreviousTime(), start);
    EXPECT_EQ(m_dlg->GetTimeJump(), 0.0);
    // Times are doubles in days, so kSecond turns seconds into them. Set shifts the wall clock
    // without letting time pass.
    m_clock.Set(m_clock.Now() + 10 * kSecond);
    m_dlg->OnTimer(IDT_CLOCK);
    EXPECT_EQ(m_dlg->GetTimeJump(), 0.0); // exactly 10 s is no jump
    m_clock.Set(m_clock.Now() - 11 * kSecond);
    m_dlg->OnTimer(IDT_CLOCK);
    // The jump keeps its sign: a clock set back by 11 s is recorded as -11.
    EXPECT_EQ(m_dlg->GetTimeJump(), -11.0);
}

TEST_F(MainDialogTest, ClockChangeWhileOnlineMovesTheSessionAboveThirtySeconds)
{
    struct Case
    {
        const char* what;
        double seenByTimer; // a jump the clock timer saw a second before, 0 for none
        double jump;        // what WM_TIMECHANGE finds
        double moved;       // seconds the session's start moves
    };
    // The message can find the jump itself or use one that the clock timer recorded shortly
    // before. Either way the start moves when the amount is above 30 s: 40 and -31 are applied in
    // full, 20 and exactly 30 not at all.
    const Case cases[] = {
        {"20 s: below the limit", 0, 20, 0},
        {"40 s", 0, 40, 40},
        {"-31 s", 0, -31, -31},
        {"40 s seen by the clock timer first", 40, 0, 40},
        {"30 s seen by the clock timer", 30, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_dlg.reset();
        m_view = FakeView();
        Start();
        ConnectTo("id-2");
        ASSERT_TRUE(m_dlg->GetController()->IsConnected());
        COnlineSession& session = m_dlg->GetController()->GetSession();
        // Brings the dialog's actual time up to date, so that the time the dial took is not taken
        // for part of the jump.
        m_dlg->OnTimer(IDT_CLOCK);
        const double before = session.GetConnectionStart();
        if (c.seenByTimer != 0)
        {
            m_clock.Set(m_clock.Now() + c.seenByTimer * kSecond);
            // The timer takes over the new time, so the message below sees no difference of its
            // own and has to go by the recorded jump.
            m_dlg->OnTimer(IDT_CLOCK);
        }
        m_clock.Set(m_clock.Now() + c.jump * kSecond);
        m_dlg->OnMessage(platform::kMsgTimeChange, 0, 0);
        EXPECT_NEAR((session.GetConnectionStart() - before) / kSecond, c.moved, 0.01);
        // The message uses up the recorded jump, whether it was applied or was too small.
        EXPECT_EQ(m_dlg->GetTimeJump(), 0.0);
        EXPECT_DOUBLE_EQ(m_dlg->GetActualTime(), m_clock.Now());
        m_dlg->OnDisconnect();
    }
}

TEST_F(MainDialogTest, BillingTickWithAndWithoutBusy)
{
    Start();
    ConnectTo("id-1");
    CActiveProvider& c = *m_dlg->GetController();
    ASSERT_TRUE(c.IsConnected());
    // All amounts below are differences from this one, so the dial-in fee and what was billed at
    // the start drop out.
    const double cost = c.GetSession().GetCost();
    // A tick does not bill by itself: the time the line has stood decides whether a new unit has
    // begun.
    m_dlg->OnTimer(IDT_BILLING_UNIT); // before the next minute of the line: nothing
    EXPECT_NEAR(c.GetSession().GetCost(), cost, 1e-6);
    m_clock.AdvanceMs(60000);
    m_dlg->OnTimer(IDT_BILLING_UNIT);
    EXPECT_NEAR(c.GetSession().GetCost() - cost, 1.5, 1e-6);
    c.SetBusy();
    m_clock.AdvanceMs(60000);
    m_dlg->OnTimer(IDT_BILLING_UNIT);
    // While busy the unit is noted but not charged, so the cost stays at one unit of 1.5 ct above
    // the start.
    EXPECT_EQ(c.GetPendingUnits(), 1);
    EXPECT_NEAR(c.GetSession().GetCost() - cost, 1.5, 1e-6);
    c.EndBusy(); // the pending unit is billed now
    // Two minutes have passed in all: 2 units of 1.5 ct make 3.0, none lost and none charged
    // twice.
    EXPECT_NEAR(c.GetSession().GetCost() - cost, 3.0, 1e-6);
    m_dlg->OnDisconnect();
    const double after = c.GetSession().GetCost();
    m_dlg->OnTimer(IDT_BILLING_UNIT); // offline: nothing
    EXPECT_EQ(c.GetSession().GetCost(), after);
}

TEST_F(MainDialogTest, OnlineSecondShowsTheRunningConnection)
{
    Start();
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    // the time the line has stood, not what the wall clock says meanwhile
    COnlineSession& session = m_dlg->GetController()->GetSession();
    // Takes off what the dial has already used, so the line has stood exactly 3725 s: 1 h, 2 min
    // and 5 s.
    m_clock.AdvanceMs(3725000 - (platform::TickMs() - session.GetSegmentTick()));
    m_clock.Set(platform::Now() - 1.0 / 24); // summer time ends
    m_dlg->OnTimer(IDT_ONLINE_SECOND);
    EXPECT_EQ(m_view.GetItemText(kOnlineTime), "01:02:05");
    EXPECT_EQ(m_view.GetItemText(kOnlinePrice), "1.50 Ct");
    EXPECT_EQ(m_view.GetItemText(kOnlineTakt), " 60");
    EXPECT_EQ(m_view.GetItemText(kOnlineFee), "10.00 Ct");
    // the units the line has begun, billed or not yet
    const double cents = session.GetCostAt(platform::TickMs());
    // 3725 / 60 is 62 in whole numbers, and the unit begun at the start makes 63. 63 times 1.5 ct
    // plus the fee of 10 ct gives 104.5 ct, shown as 1.045.
    EXPECT_NEAR(cents, 10.0 + (3725 / 60 + 1) * 1.5, 1e-9);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%3.3f", cents / 100.0);
    EXPECT_EQ(m_view.GetItemText(kOnlineCost), expected);
    // The ranking timer rests while the line is up, as the online second does the refreshing then,
    // and it is back after the hang-up.
    EXPECT_FALSE(m_loop.HasTimer(m_dlg.get(), IDT_RANKING_TICK));
    m_dlg->OnDisconnect();
    EXPECT_TRUE(m_loop.HasTimer(m_dlg.get(), IDT_RANKING_TICK));
}

TEST_F(MainDialogTest, OnlineSecondRefreshesInEveryNewMinute)
{
    Start();
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    // Marks the current minute as refreshed, so the first tick below has no reason to do it again.
    m_dlg->RefreshRanking(false, true);
    // With the rows emptied by hand, rows seen later can only come from a refresh.
    m_view.rows.clear();
    m_dlg->OnTimer(IDT_ONLINE_SECOND); // the same minute as the last refresh
    EXPECT_TRUE(m_view.rows.empty());
    // the timer skipped the minute's first second: the refresh comes all the same
    m_clock.Set(m_clock.Now() + 61 * kSecond);
    // 61 s on lies in another minute whatever second the clock stood at, so this tick has to
    // refresh.
    m_dlg->OnTimer(IDT_ONLINE_SECOND);
    EXPECT_EQ(m_view.GetRowCount(), 4);
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogTest, LineLostOutsideTheProgram)
{
    for (bool warn : {false, true})
    {
        SCOPED_TRACE(warn);
        m_dlg.reset();
        m_view = FakeView();
        // Read at the start, so it is written before it. With "1" the loss of the line brings a
        // box, with "0" it passes without one.
        WriteUserValue("ProviderTyp", warn ? "1" : "0");
        Start();
        ConnectTo("id-1");
        ASSERT_TRUE(m_dlg->GetController()->IsConnected());
        const size_t asked = m_prompter.Questions().size();
        // Cuts the line by its handle, past the controller, which learns of it at the next online
        // second.
        ASSERT_EQ(0u, platform::RasControl::Drop(
                          m_dlg->GetController()->GetSession().GetRasConnHandle()));
        if (warn)
            m_prompter.Script({PromptAnswer::Ok});
        m_dlg->OnTimer(IDT_ONLINE_SECOND);
        EXPECT_FALSE(m_dlg->GetController()->GetSession().IsMetering());
        EXPECT_EQ(m_prompter.Questions().size() - asked, warn ? 1u : 0u);
        EXPECT_TRUE(m_view.IsItemEnabled(kConnect));
        // The loss has been dealt with within that one tick: the flag is cleared again and a new
        // dial is possible.
        EXPECT_FALSE(m_dlg->GetController()->IsConnectionLost());
    }
}

TEST_F(MainDialogTest, RankingTickRefreshesOncePerTenMinutes)
{
    Start();
    m_view.rows.clear();
    m_clock.Set(m_clock.Now() + 5 * 60 * kSecond); // 09:05
    m_dlg->OnTimer(IDT_RANKING_TICK);
    // 09:05 lies in the same ten minutes as the start at 09:00, so nothing is due.
    EXPECT_TRUE(m_view.rows.empty());
    m_clock.Set(m_clock.Now() + 6 * 60 * kSecond); // 09:11: the 09:10 tick came late
    // The refresh hangs on a new block of ten minutes having begun, not on a tick landing in its
    // first minute.
    m_dlg->OnTimer(IDT_RANKING_TICK);
    EXPECT_EQ(m_view.GetRowCount(), 4);
}

TEST_F(MainDialogTest, AutoConnectDialsTheDefaultProvider)
{
    WriteUserValue("Automatic", "1");
    WriteUserValue("DefaultConnection", "id-5");
    Start();
    // Start() only arms the timer; the dial comes when the loop runs.
    EXPECT_TRUE(m_loop.HasTimer(m_dlg.get(), IDT_AUTO_CONNECT));
    Run(0.2);
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    EXPECT_EQ(m_dlg->GetController()->GetSession().GetProvider()->GetId(), "id-5");
    // The timer is gone after it has fired, so a later hang-up is not followed by another
    // automatic dial.
    EXPECT_FALSE(m_loop.HasTimer(m_dlg.get(), IDT_AUTO_CONNECT));
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogTest, RemoteCommandsNeedTheGuardPair)
{
    // Needed twice: for the first connection and for the remote connect further down, which would
    // otherwise just refresh the list.
    WriteUserValue("Automatic", "1");
    Start();
    Run(0.2); // the auto-connect
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    // One value of the pair is off by one, and the message must have no effect at all.
    m_dlg->OnMessage(MYWM_REMOTE_HANGUP, kRemoteGuardW, kRemoteGuardL + 1);
    EXPECT_TRUE(m_dlg->GetController()->IsConnected());
    m_dlg->OnMessage(MYWM_REMOTE_HANGUP, kRemoteGuardW, kRemoteGuardL);
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_EQ(ReadInstallFile("status.etc"), "OK\r\nVerbindung wurde getrennt.\r\n");
    m_dlg->OnMessage(MYWM_REMOTE_CONNECT, kRemoteGuardW, kRemoteGuardL);
    EXPECT_TRUE(m_dlg->GetController()->IsConnected());
    // The forwarded connect also sets the app's own connect option, as if the window had been
    // started with it.
    EXPECT_TRUE(m_app.IsConnect());
    // command-driven: the entry of the connection in the message, on a line
    // of its own that ends in CR LF as every line does
    EXPECT_EQ(ReadInstallFile("status.etc"),
              "OK\r\nVerbindung zu Sekundenfunk hergestellt.\r\nDalvano2000\r\n");
    m_prompter.Script({PromptAnswer::Yes}); // the question while online
    m_dlg->OnMessage(MYWM_REMOTE_EXIT, kRemoteGuardW, kRemoteGuardL);
    EXPECT_EQ(m_view.endCode, kCancel) << BoxTexts();
    EXPECT_EQ(ReadInstallFile("status.etc"), "OK\r\nDalvano ist beendet.\r\n");
}

TEST_F(MainDialogTest, ForwardedConnectWithoutAutomaticOnlyRefreshes)
{
    Start();
    // Emptied so that the four rows below prove the refresh.
    m_view.rows.clear();
    m_dlg->OnMessage(MYWM_REMOTE_CONNECT, kRemoteGuardW, kRemoteGuardL);
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_EQ(m_view.GetRowCount(), 4);
    EXPECT_TRUE(m_app.IsConnect());
}

TEST_F(MainDialogTest, DetailsNeverShowTheLoginOfARegistrationProvider)
{
    Start();
    for (const char* id : {"id-4", "id-2"})
    {
        ConnectTo(id); // selects; the dial itself does not matter here
        m_dlg->OnDisconnect();
        // The selection need not be on this provider after the hang-up, so its row is looked up by
        // id and selected by hand. OnSelChange then tells the dialog, as the list would.
        for (int row = 0; row < m_view.GetRowCount(); ++row)
            if (m_view.GetRowProviderId(row) == id)
                m_view.SelectRow(row, true);
        m_dlg->OnSelChange();
        m_dlg->OnDetails();
    }
    ASSERT_EQ(m_view.details.size(), 2u);
    // For the provider with registration both fields read "nach Anmeldung" in place of a login.
    // The second entry shows that an ordinary provider's login from the tariff data does appear.
    EXPECT_EQ(m_view.details[0],
              "Detailinfos \"Anmeldenetz\"|Keinen weiteren Detailinformationen "
              "vorhanden.\nBenutzername: nach Anmeldung\nPasswort: nach Anmeldung");
    EXPECT_EQ(m_view.details[1],
              "Detailinfos \"Sekundenfunk\"|Keinen weiteren "
              "Detailinformationen vorhanden.\nBenutzername: user-id-2\nPasswort: "
              "pw-id-2");
}
} // namespace ui_core_test

namespace ui_core_test
{
TEST_F(MainDialogTest, SecondInstanceForwardsItsCommandToTheRunningWindow)
{
    // Lets the first start connect, which the -cut case relies on, and lets the forwarded -connect
    // dial.
    WriteUserValue("Automatic", "1");
    Start();
    Run(0.2); // the auto-connect of the first start
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());

    struct Case
    {
        std::vector<std::string> args;
        bool connectedAfter;
        const char* status;
    };
    // The order matters, as all cases meet the same running window: -cut needs the line of the
    // first start, -connect needs it gone, and -exit comes last because it ends the window.
    const Case cases[] = {
        {{"-cut"}, false, "OK\r\nVerbindung wurde getrennt.\r\n"},
        {{"-connect"}, true, "OK\r\nVerbindung zu Sekundenfunk hergestellt.\r\nDalvano2000\r\n"},
        // exit takes precedence over connect; it asks while online
        {{"-connect", "-exit"}, false, "OK\r\nDalvano ist beendet.\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args.back());
        // The wait below ends as soon as this file has content, so the text of the case before
        // must be gone.
        platform::RemoveFile(platform::JoinPath(m_folder, "status.etc"));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-sig", CDalvanoApp::MakeSignature(m_clock.Now())});
        CDalvanoApp secondApp;
        ASSERT_EQ(1, secondApp.ParseOptions(args)) << secondApp.GetError();
        CDalvano2xDlg second(secondApp);
        if (secondApp.IsExit())
            m_prompter.Script({PromptAnswer::Yes});
        // 0 tells the second instance to end; its command has been handed to the running window by
        // then.
        EXPECT_EQ(0, second.CheckSingleInstance());
        // Both instances live in this test, so the wait has to pump the loop itself; otherwise the
        // running window would never get to the command.
        EXPECT_TRUE(dialtest::WaitUntil(
            [&]
            {
                m_loop.PumpPending();
                return !ReadInstallFile("status.etc").empty();
            }));
        EXPECT_EQ(m_dlg->GetController()->IsConnected(), c.connectedAfter);
        EXPECT_EQ(ReadInstallFile("status.etc"), c.status);
    }
    // each start brought the window forward before its command
    EXPECT_EQ(m_view.broughtToFront, 3);
    EXPECT_EQ(m_view.endCode, kCancel);
}

TEST_F(MainDialogTest, MinimiseHidesIntoTheTrayWithTheMenuOfTheConnection)
{
    Start();
    // Minimising just starts a short delay; the window goes into the tray when that runs out in
    // the loop.
    m_dlg->OnMinimize();
    Run(0.05);
    EXPECT_EQ(m_view.trayHides, 0); // after 100 ms
    Run(0.1);
    EXPECT_EQ(m_view.trayHides, 1);
    EXPECT_FALSE(m_view.trayOnline);
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    m_dlg->OnMinimize();
    Run(0.2);
    // Connecting brings no hide of its own: the second one comes from the second minimise and
    // carries the online state for the menu.
    EXPECT_EQ(m_view.trayHides, 2);
    EXPECT_TRUE(m_view.trayOnline);
    m_dlg->OnDisconnect();
}

TEST_F(MainDialogTest, SecondInstanceWithoutARunningWindowEndsQuietly)
{
    Start({}, false); // holds the instance mutex, no window published
    CDalvanoApp secondApp;
    CDalvano2xDlg second(secondApp);
    // The same 0 as after a forwarded command: the second instance ends even though it found
    // nobody to hand anything to.
    EXPECT_EQ(0, second.CheckSingleInstance());
}
} // namespace ui_core_test

namespace ui_core_test
{
// The clock check of each connection lands in the usage report stored at
// hang-up: a failed check (here: no list of time servers) as 0, a later
// answer of the clock thread as the dialog hands it on.
TEST_F(MainDialogTest, TheClockThreadsAnswerIsKeptInTheUsageReport)
{
    struct Case
    {
        const char* what;
        uint64_t code; // 0: no answer besides the failed check
        const char* stored;
    };
    // A clock that was set and one that was already right both store 1; a failure stores 0, just
    // as the check that found no servers does.
    const Case cases[] = {
        {"no time servers", 0, "ntpsync=0||"},
        {"clock set", kTimeServerClockSet, "ntpsync=1||"},
        {"clock right", kTimeServerClockRight, "ntpsync=1||"},
        {"failed", kTimeServerFailed, "ntpsync=0||"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_dlg.reset();
        m_view = FakeView();
        Start();
        ConnectTo("id-2");
        ASSERT_TRUE(m_dlg->GetController()->IsConnected());
        if (c.code != 0)
            m_dlg->OnMessage(MYWM_TIMESERVER, c.code, reinterpret_cast<int64_t>("0.0"));
        // The report is written at the hang-up, so the answer of the clock thread has to arrive
        // before this call.
        m_dlg->OnDisconnect();
        std::string stored;
        ASSERT_EQ(platform::RegResult::Success,
                  platform::Registry::ReadText(platform::RegRoot::CurrentUser,
                                               CRegistry::kUserKeyPath, "Reporting", stored));
        // Searched for within the report, whose other fields do not matter here. The closing ||
        // makes sure the value is compared whole.
        EXPECT_NE(stored.find(c.stored), std::string::npos) << stored;
    }
}
} // namespace ui_core_test

namespace ui_core_test
{
TEST_F(MainDialogTest, ASecondStartWithBtxDialsTheNamedEntryThroughTheShippedTariffData)
{
    // Copied before Start() so that the dialog loads the shipped tariffs, from which the provider
    // id-10052 expected below comes.
    ASSERT_TRUE(platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, "tarif.dat"),
                                   platform::JoinPath(m_folder, "tarif.dat")));
    {
        // the user's own entry, its login saved with it, allowed to connect
        platform::test::ScopedEnv password("DALVANO_DIALER_PASSWORD", "geheim");
        // The password reaches the tool through the environment variable, which the end of this
        // block puts back.
        ASSERT_EQ(0, dialtest::RunTool({"create", "Btx-Eingang", "0301234567", "--user", "anna"}));
    }
    CSettings().StoreProtectedItem(
        CSettings::kValidRasEntries,
        CProtectedRecords::MakeRecord({"Btx-Eingang", "0301234567", "1"}));
    Start();
    // The start itself must not dial, or the journal below would hold more than the one number.
    ASSERT_FALSE(m_dlg->GetController()->IsConnected());

    CDalvanoApp secondApp;
    ASSERT_EQ(1, secondApp.ParseOptions({"-btx", "-ras", "Btx-Eingang", "-sig",
                                         CDalvanoApp::MakeSignature(m_clock.Now())}))
        << secondApp.GetError();
    CDalvano2xDlg second(secondApp);
    EXPECT_EQ(0, second.CheckSingleInstance());
    // As with the other forwarded commands, the loop has to be pumped here for the running window
    // to act.
    EXPECT_TRUE(dialtest::WaitUntil(
        [&]
        {
            m_loop.PumpPending();
            return !ReadInstallFile("status.etc").empty();
        }))
        << BoxTexts();
    EXPECT_TRUE(m_dlg->GetController()->IsConnected()) << BoxTexts();
    // One dial, and to the number stored in the user's entry.
    EXPECT_EQ(dialtest::JournalNumbers("dial"), std::vector<std::string>{"0301234567"});
    // The name given with -ras travels in this file, which the window that dials removes once it
    // has read it.
    EXPECT_FALSE(platform::FileExists(platform::JoinPath(m_folder, "rasname.etc")))
        << "read and deleted";
    // the ranking holds the pseudo provider alone, which bills the line
    EXPECT_EQ(m_view.RowIds(), std::vector<std::string>{"id-10052"});
    // The message names the pseudo provider, while the last line names the entry that was really
    // dialled.
    EXPECT_EQ(ReadInstallFile("status.etc"),
              "OK\r\nVerbindung zu Btx-Zugang hergestellt.\r\nBtx-Eingang\r\n");
    m_dlg->OnDisconnect();
}
} // namespace ui_core_test
