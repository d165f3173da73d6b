/*
 * Drives the options sheet from the main dialog's commands through to the values it stores. A test
 * calls Start and then Show, which hooks the view's runSheet and calls the command handler; the
 * hook wraps the sheet in a HeadlessSheet and hands it to the test's steps. The steps work the
 * page views and return how the sheet ended, and once Show is back the test checks results such as
 * stored values, main dialog texts or recorded windows. Showings within a test share the dialog
 * and the stored values, so a later one can start from what an earlier one left.
 */
#include "MainDialogTestSupport.h"
#include "OptionsTestSupport.h"

#include "config/Registry.h"
#include "connection/ActiveProvider.h"
#include "online/OnlineTaskParent.h"
#include "platform/base/Files.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/ScopedEnv.h"
#include "rasdial/RasEntry.h"
#include "settings/Settings.h"
#include "ui/core/Psh_Sheet.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace ui_core_test
{
using namespace main_ids;
using platform::PromptAnswer;
using Ids = std::vector<std::string>;

// The main dialog with its options sheet; each showing runs the test's steps,
// which answer how the sheet ended.
class OptionsSheetTest : public MainDialogTest
{
  protected:
    using Steps = std::function<int(HeadlessSheet&)>;

    void Show(int command, Steps steps)
    {
        // The hook stays in m_view after Show returns, so it takes its own copy of the steps; the
        // next Show replaces it.
        m_view.runSheet = [this, steps](CPsh_Sheet& sheet)
        {
            // Lives only while the steps run, and its destructor detaches the page views from the
            // sheet. Steps must not keep a reference to a view or to the flow.
            HeadlessSheet shown(sheet, &m_dialogs);
            return steps(shown);
        };
        // The provider test has its own handler. Of the other commands only kCosts picks a special
        // start page; kOptions falls through to the standard one.
        if (command == kProviderTest)
            m_dlg->OnProviderTest();
        else
            m_dlg->OnOptions(command == kCosts ? CPsh_Sheet::kStartKosten
                                               : CPsh_Sheet::kStartStandard);
    }
    // Has the signature of Steps, so it can be passed to Show as it is. It uses EXPECT because
    // gtest's ASSERT macros need a function that returns void.
    static int Ok(HeadlessSheet& sheet)
    {
        EXPECT_TRUE(sheet.Flow().PressOk());
        return sheet.Flow().Result();
    }
    // The stored text of a user value; "(none)" when it is missing.
    static std::string Setting(const char* name)
    {
        std::string value;
        // Any result but Success reads as "(none)", so a failed read looks the same as a missing
        // value.
        if (platform::Registry::ReadText(platform::RegRoot::CurrentUser, CRegistry::kUserKeyPath,
                                         name, value) != platform::RegResult::Success)
            return "(none)";
        return value;
    }

    // Collects calls over all showings of one test; gtest builds a new fixture for each test, so
    // the list starts empty.
    RecordingDialogs m_dialogs;
};

TEST_F(OptionsSheetTest, EachCommandOpensItsPageAndOkUpdatesTheProviderTestButton)
{
    Start();
    // No page has index -1, so the check after Show also fails when the steps never ran.
    int shownPage = -1;
    Show(kCosts,
         [&](HeadlessSheet& sheet)
         {
             shownPage = sheet.Flow().ActivePage();
             EXPECT_EQ(sheet.Buttons().GetItemText(platform::kIdCancel), "Abbrechen");
             EXPECT_EQ(sheet.Buttons().GetItemText(platform::kIdHelp), "&Hilfe");
             // Ends the showing by the returned id alone, without pressing a button in the flow.
             return platform::kIdCancel;
         });
    EXPECT_EQ(shownPage, CPsh_Sheet::kPageKosten);

    // The caption while the provider test is off; the OK below turns it into "A&nzeigen".
    EXPECT_EQ(m_view.GetItemText(kProviderTest), "A&ktivieren");
    Show(kProviderTest,
         [&](HeadlessSheet& sheet)
         {
             shownPage = sheet.Flow().ActivePage();
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageProviderTest);
             EXPECT_FALSE(page.IsItemEnabled(CDlgProvidercheck::kShowResults));
             EXPECT_EQ(page.GetRowText(CDlgProvidercheck::kWhen, 1, 0), "Ersteinwahl des Tages");
             page.Click(CDlgProvidercheck::kActivate);
             EXPECT_TRUE(page.IsItemEnabled(CDlgProvidercheck::kShowResults));
             // Row 1 with the box on is stored as "2", which is what the check after this showing
             // expects.
             page.Pick(CDlgProvidercheck::kWhen, 1);
             page.Click(CDlgProvidercheck::kQuickTestHint); // on at a fresh start
             page.Click(CDlgProvidercheck::kShowResults);
             return Ok(sheet);
         });
    EXPECT_EQ(shownPage, CPsh_Sheet::kPageProviderTest);
    EXPECT_EQ(m_view.resultWindowsShown, 1) << "the stored results";
    EXPECT_EQ(Setting("ProviderCheck"), "2");
    EXPECT_EQ(Setting("ShowQuickTestInfo"), "0");
    EXPECT_EQ(m_view.GetItemText(kProviderTest), "A&nzeigen");
    EXPECT_EQ(m_view.GetItemText(kInfoLine), "Anbieter-Test aktiviert");
    EXPECT_EQ(m_view.tips[kProviderTest], "Klicken Sie hier um zur Rangliste zu gelangen");

    // the next showing starts from the stored values; cancel stores nothing
    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             EXPECT_EQ(sheet.Flow().ActivePage(), CPsh_Sheet::kPageStandard);
             EXPECT_TRUE(sheet.Flow().SetActivePage(CPsh_Sheet::kPageProviderTest));
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageProviderTest);
             EXPECT_TRUE(page.IsChecked(CDlgProvidercheck::kActivate));
             EXPECT_EQ(page.GetSelectedRow(CDlgProvidercheck::kWhen), 1);
             // Turns the box off in the page only. The cancel that follows must drop this, so the
             // stored "2" has to survive.
             page.Click(CDlgProvidercheck::kActivate);
             EXPECT_TRUE(sheet.Flow().PressCancel());
             return sheet.Flow().Result();
         });
    EXPECT_EQ(Setting("ProviderCheck"), "2");
}

TEST_F(OptionsSheetTest, OkStoresPageStandardAndRewritesTheEntryOnlyForAnotherDevice)
{
    Start();
    struct Case
    {
        const char* dialString;
        int deviceRow; // -1: left as the page found it (row 0, the modem)
        const char* type;
        const char* name;
        bool rewritten;
        const char* entryDevice; // the service takes its first device for a type that does not fit
    };
    // The entry is rewritten when the device name changes, not when only the type does: "0i" turns
    // modem into isdn but keeps "Standardmodem", so nothing is written. A letter in the dial
    // string outranks the type of the picked device: "0M" with row 1 stores the ISDN adapter's
    // name with type modem, and the entry then gets "Standardmodem". With both letters, as in
    // "Im", the result is modem.
    const Case cases[] = {
        {"", -1, "modem", "Standardmodem", false, ""},
        {"0i", -1, "isdn", "Standardmodem", false, ""},
        {"", 1, "isdn", "ISDN-Adapter Kanal 1", true, "ISDN-Adapter Kanal 1"},
        {"0M", 1, "modem", "ISDN-Adapter Kanal 1", true, "Standardmodem"},
        {"Im", 0, "modem", "Standardmodem", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.dialString) + " " + std::to_string(c.deviceRow));
        // Every case must start from the modem. Without the reset, the fourth case would find the
        // ISDN adapter left by the third, and picking row 1 would be no change.
        WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
        WriteUserValue("DefaultDFUDeviceTyp", "modem");
        // The journal keeps growing over the cases, so only the difference from this count belongs
        // to the current one.
        const size_t writesBefore = dialtest::JournalNumbers("setentry").size();
        Show(kOptions,
             [&](HeadlessSheet& sheet)
             {
                 platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageStandard);
                 EXPECT_EQ(page.GetRowCount(CPpg_Optionen::kDevice), 2);
                 EXPECT_EQ(page.GetSelectedRow(CPpg_Optionen::kDevice), 0);
                 page.Type(CPpg_Optionen::kDialString, c.dialString);
                 if (c.deviceRow >= 0)
                     page.Pick(CPpg_Optionen::kDevice, c.deviceRow);
                 return Ok(sheet);
             });
        // An empty dial string is stored as a single blank.
        EXPECT_EQ(Setting("DefaultDialString"), *c.dialString ? c.dialString : " ");
        EXPECT_EQ(Setting("DefaultDFUDeviceTyp"), c.type);
        EXPECT_EQ(Setting("DefaultDFUDeviceName"), c.name);
        EXPECT_EQ(dialtest::JournalNumbers("setentry").size(),
                  writesBefore + (c.rewritten ? 1 : 0));
        if (c.rewritten)
        {
            // Read only after a rewrite; the other cases have no expected entry device.
            const DvRasEntry entry = dialtest::ReadEntry(kProductEntryName);
            EXPECT_STREQ(entry.deviceName, c.entryDevice);
            EXPECT_STREQ(entry.deviceType, c.type);
        }
    }
    EXPECT_EQ(m_prompter.Questions().size(), 0u) << BoxTexts();
}

TEST_F(OptionsSheetTest, TheAutostartShortcutFollowsItsBoxAndAPageNotShownStoresNothing)
{
    // The first showing must give these three back: the text "0", a checked box, and
    // "Sekundenfunk" as the name for id-2.
    WriteUserValue("DefaultDialString", "0");
    WriteUserValue("Automatic", "1");
    WriteUserValue("DefaultConnection", "id-2");
    Start();
    CSettings& settings = m_dlg->GetSettings();
    EXPECT_FALSE(settings.HasAutostartLink());
    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageStandard);
             EXPECT_EQ(page.GetItemText(CPpg_Optionen::kDialString), "0");
             EXPECT_TRUE(page.IsChecked(CPpg_Optionen::kAutoConnect));
             EXPECT_EQ(page.GetItemText(CPpg_Optionen::kProvider), "Sekundenfunk");
             // Clicks toggle: autostart goes from off to on, automatic connection from on to off.
             // Row 0 is the cheapest provider, which is stored by its caption and not by an id.
             page.Click(CPpg_Optionen::kAutostart);
             page.Click(CPpg_Optionen::kAutoConnect);
             page.Pick(CPpg_Optionen::kProvider, 0);
             return Ok(sheet);
         });
    EXPECT_TRUE(settings.HasAutostartLink());
    EXPECT_EQ(Setting("Automatic"), "0");
    EXPECT_EQ(Setting("DefaultConnection"), "- G\xFCnstigstem Anbieter -");

    // opened on page Kosten, OK keeps what page Standard would have stored
    Show(kCosts, Ok);
    // Both values belong to page Standard, which this showing did not open. Had OK stored that
    // page too, a control never filled in could have removed the link or changed the dial string.
    EXPECT_TRUE(settings.HasAutostartLink());
    EXPECT_EQ(Setting("DefaultDialString"), "0");

    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageStandard);
             EXPECT_TRUE(page.IsChecked(CPpg_Optionen::kAutostart));
             page.Click(CPpg_Optionen::kAutostart);
             return Ok(sheet);
         });
    EXPECT_FALSE(settings.HasAutostartLink());
}

TEST_F(OptionsSheetTest, PageStandardRefusesAnElevenCharacterDialStringOnlyWhenLeft)
{
    WriteUserValue("DefaultConnection", "id-99"); // no longer in the tariff list
    WriteUserValue("CurrentDialer", "2005-12-14 10:00");
    Start();
    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageStandard);
             // An id that matches no listed provider falls back to row 0, the cheapest one.
             EXPECT_EQ(page.GetSelectedRow(CPpg_Optionen::kProvider), 0);
             EXPECT_EQ(page.GetItemText(CPpg_Optionen::kProvider), "- G\xFCnstigstem Anbieter -");
             EXPECT_EQ(page.GetRowCount(CPpg_Optionen::kProvider), 4) << "and the usable three";
             EXPECT_EQ(page.GetItemText(CPpg_Optionen::kTarifDate), "01.01.2026");
             EXPECT_EQ(page.GetItemText(CPpg_Optionen::kProgramDate), "14.12.2005 10:00");
             // The literal is split after \xF6 because the next letter, c, is a hex digit and
             // would be read as part of the escape.
             EXPECT_EQ(page.GetToolTip(CPpg_Optionen::kDialString),
                       "Zeichen, die vor jeder Rufnummer gew\xE4hlt werden (h\xF6"
                       "chstens 10)");
             // "Einmal täglich": the button waits for "Nur manuell"
             EXPECT_EQ(page.GetItemText(CPpg_Optionen::kUpdate), "Einmal t\xE4glich");
             EXPECT_FALSE(page.IsItemEnabled(CPpg_Optionen::kUpdateNow));
             // Row 1 frees the button and is stored as "1" on OK.
             page.Pick(CPpg_Optionen::kUpdate, 1);
             EXPECT_TRUE(page.IsItemEnabled(CPpg_Optionen::kUpdateNow));

             // Five digits and six commas make 11 characters, one over the limit; the later text
             // has five commas and just fits.
             page.Type(CPpg_Optionen::kDialString, "01033,,,,,,");
             EXPECT_TRUE(m_prompter.Questions().empty()) << "typing asks nothing";
             // One answer for each refused way off the page: the change to page Kosten, then OK.
             m_prompter.Script({PromptAnswer::Ok, PromptAnswer::Ok});
             EXPECT_FALSE(sheet.Flow().SetActivePage(CPsh_Sheet::kPageKosten));
             EXPECT_FALSE(sheet.Flow().PressOk());
             EXPECT_EQ(page.GetFocus(), CPpg_Optionen::kDialString);
             page.Type(CPpg_Optionen::kDialString, "01033,,,,,");
             return Ok(sheet);
         });
    // Stops here on a wrong count, since the next check indexes into the list.
    ASSERT_EQ(m_prompter.Questions().size(), 2u);
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Geben Sie bitte nicht mehr als 10 Zeichen ein.");
    EXPECT_EQ(Setting("DefaultDialString"), "01033,,,,,");
    EXPECT_EQ(Setting("UpdateFrequence"), "1");
}

TEST_F(OptionsSheetTest, PageErweitertAsksBeforeExpertModeAndOpensItsDialogs)
{
    Start();
    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             EXPECT_TRUE(sheet.Flow().SetActivePage(CPsh_Sheet::kPageErweitert));
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageErweitert);
             EXPECT_EQ(page.GetToolTip(CPpg_Erweitert::kCostLogs),
                       "Klicken Sie hier um zur Kostenverwaltung zu gelangen");
             EXPECT_FALSE(page.IsItemShown(CPpg_Erweitert::kTakeOver));
             // The first click is answered No and must leave the box off and the group hidden; the
             // second is answered Yes.
             m_prompter.Script({PromptAnswer::No, PromptAnswer::Yes});
             page.Click(CPpg_Erweitert::kExpert);
             EXPECT_FALSE(page.IsChecked(CPpg_Erweitert::kExpert));
             EXPECT_FALSE(page.IsItemShown(CPpg_Erweitert::kExpertGroup));
             page.Click(CPpg_Erweitert::kExpert);
             for (int id : {1080, 1081, 1082, 1004, 1001})
                 EXPECT_TRUE(page.IsItemShown(id)) << id;
             // The clicks open their windows in the order of the recorded calls expected below.
             // The recorder only notes these windows, so nothing blocks.
             for (int id : {1000, 1002, 1147, 1004, 1001})
                 page.Click(id);
             return platform::kIdCancel;
         });
    EXPECT_EQ(m_dialogs.calls, (Ids{"RunProviderSelect", "RunMailCheck", "RunCostLogs",
                                    "RunTakeOverEntries", "RunOwnEntrySettings"}));
    ASSERT_EQ(m_prompter.Questions().size(), 2u);
    EXPECT_EQ(m_prompter.Questions()[0].request.caption, "Korvex Dalvano 3.0");
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text.
    EXPECT_EQ(m_prompter.Questions()[0].request.text.rfind(
                  "Achtung im Expertenmodus k\xF6nnen Sie \xC4nderungen", 0),
              0u);

    // the mark lasts to the next showing; online the expert rows are locked
    ConnectTo("id-2");
    // The locks checked below mean nothing unless the connection is up.
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             sheet.Flow().SetActivePage(CPsh_Sheet::kPageErweitert);
             platform::HeadlessDialogView& page = sheet.View(CPsh_Sheet::kPageErweitert);
             // Still on although the showing before ended with cancel.
             EXPECT_TRUE(page.IsChecked(CPpg_Erweitert::kExpert));
             EXPECT_TRUE(page.IsItemShown(CPpg_Erweitert::kOwnEntry));
             EXPECT_FALSE(page.IsItemEnabled(CPpg_Erweitert::kExpert));
             EXPECT_FALSE(page.IsItemEnabled(CPpg_Erweitert::kOwnEntry));
             EXPECT_TRUE(page.IsItemEnabled(CPpg_Erweitert::kMailCheck));
             return platform::kIdCancel;
         });
    m_dlg->OnDisconnect();
}

TEST_F(OptionsSheetTest, F1OpensTheHelpPageOfTheActivePage)
{
    // a stand-in xdg-open that notes the page it was given
    const std::string bin = platform::JoinPath(m_root.Path(), "bin");
    const std::string note = platform::JoinPath(m_root.Path(), "opened");
    ASSERT_TRUE(platform::MakeDirectories(bin));
    // The script writes to a .part file and renames it, so the wait below cannot read a
    // half-written note. Mode 0755 lets it be run as a command.
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"),
                                        "#!/bin/sh\nprintf '%s' \"$1\" > '" + note +
                                            ".part' && mv '" + note + ".part' '" + note + "'\n",
                                        0755));
    platform::test::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    const std::string help = platform::JoinPath(m_folder, "help");
    platform::MakeDirectories(help);
    for (const char* page : {"2000.html", "2100.html", "index.html"})
        platform::AtomicReplace(platform::JoinPath(help, page), "<p>Hilfe</p>");
    Start();
    std::vector<int> pages;
    Show(kOptions,
         [&](HeadlessSheet& sheet)
         {
             sheet.Flow().SetActivePage(CPsh_Sheet::kPageErweitert);
             sheet.Flow().PressHelp(); // the sheet's button and F1 on any of its pages
             // Copied out here because the list goes away with the HeadlessSheet.
             pages = sheet.HelpPages();
             return platform::kIdCancel;
         });
    std::string opened;
    // The note is written by another process, so this polls for up to 2000 times 5 ms, about ten
    // seconds. If it never appears, the comparison of the opened page fails.
    for (int i = 0; i < 2000 && !platform::ReadWholeFile(note, opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // a real wait
    EXPECT_EQ(pages, (std::vector<int>{CPsh_Sheet::kPageErweitert}));
    EXPECT_EQ(opened, platform::JoinPath(help, "2100.html"));
    // Topic 2100 at index 1 is the number in the name of the page opened above; index 4 answers 0.
    const int topics[] = {2000, 2100, 2200, 2300, 0};
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(CPsh_Sheet::HelpTopic(index), topics[index]);
}
} // namespace ui_core_test
