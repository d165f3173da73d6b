/*
 * Walks through the setup wizard and the update wizard in headless views and compares what they
 * store with what was entered. The shared fixture provides a temporary root, the program's
 * strings, a scripted prompter and a controller; each derived fixture has an Open that builds a
 * sheet, wires it and starts its flow. The tests move with Next, Back, Finish and Cancel and fill
 * the page views in between. Results are mostly read through new settings objects or a snapshot of
 * the registry, so values that only live in memory don't count as stored.
 */
#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/ras/RasControl.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "ui/core/AllowedEntryList.h"
#include "ui/core/WzdSheetOption.h"
#include "ui/core/WzdSheetUpdate.h"
#include "ui/core/tests/WizardTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using R = CProtectedRecords;
using S = CWzdSheetOption;
using platform::PromptAnswer;
using ui_core_test::FakeWizardWindows;
using ui_core_test::MakeEntry;
using ui_core_test::ScriptedAddDialogs;
using ui_core_test::WizardRun;
using P1 = CWzdPageOption1;
using P2 = CWzdPageOption2;
using P3 = CWzdPageOption3;
using P5 = CWzdPageOption5;
using P6 = CWzdPageOption6;

// The buttons of a middle page and of the last one. Which page is last depends on the mode chosen
// on the first.
constexpr unsigned kBackNext = platform::kWizardBack | platform::kWizardNext;
constexpr unsigned kBackFinish = platform::kWizardBack | platform::kWizardFinish;
// The protected items that the expert pages fill. In standard mode none of them may be stored.
constexpr const char* kProtectionItems[] = {
    CSettings::kConnectionWatch,    CSettings::kRasEntryWatch,   CSettings::kAutoStartWatch,
    CSettings::kDialerPreselection, CSettings::kValidRasNumbers, CSettings::kValidRasEntries};

// Every value below a key, with its path: what a wizard may have written.
void Snapshot(platform::RegRoot root, const std::string& path,
              std::map<std::string, std::string>& out)
{
    platform::RegistryKey key;
    // A key that can't be opened adds nothing, so a missing one counts as empty.
    if (platform::RegistryKey::Open(root, path, platform::RegAccess::Read, key) !=
        platform::RegResult::Success)
        return;
    std::string name, data;
    // Enumerates by index until a call fails, then descends into the subkeys the same way. The
    // path is part of the map's key, so equal value names in different keys stay apart.
    for (size_t i = 0; key.EnumValue(i, name, nullptr, &data) == platform::RegResult::Success; ++i)
        out[path + "|" + name] = data;
    for (size_t i = 0; key.EnumSubKey(i, name) == platform::RegResult::Success; ++i)
        Snapshot(root, path + "\\" + name, out);
}

// Taken before and after an action, two of these maps show by comparison whether a value was
// added, changed or removed.
std::map<std::string, std::string> Registry()
{
    std::map<std::string, std::string> values;
    Snapshot(platform::RegRoot::CurrentUser, "Software", values);
    Snapshot(platform::RegRoot::LocalMachine, "Software", values);
    return values;
}

class WizardTest : public testing::Test
{
  protected:
    WizardTest()
    {
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
        // EXPECT, since ASSERT can't be used in a constructor.
        EXPECT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, "PATH",
                                                m_root.File("Programme/Dalvano")),
                  platform::RegResult::Success);
        // The settings class keeps a static pointer to this member; the destructor clears it
        // before the list is destroyed.
        CSettings::SetMainAutostartList(&m_known);
        m_controller.GetSession().InitRAS();
    }
    ~WizardTest() override
    {
        CSettings::SetMainAutostartList(nullptr);
        platform::SetProgramStringFile({});
    }

    std::string StartupFolder() { return m_root.File("config/autostart"); }
    bool HasShortcut() { return CSettings().HasAutostartLink(); }
    // The item as stored, without its tail; "(none)" when missing.
    std::string StoredItem(const char* item)
    {
        CSettings fresh;
        std::string text;
        // A missing item is told apart from a damaged one: the first gives "(none)", the second
        // fails the check below.
        if (!fresh.ReadProtectedItem(item, fresh.GetProtectionPassphrase(), text))
            return "(none)";
        EXPECT_TRUE(CSettings::VerifyItem(text)) << item;
        return text;
    }
    // Text and caption of the latest question in one string, so that one comparison covers both.
    std::string LastQuestion()
    {
        const auto questions = m_prompter.Questions();
        return questions.empty()
                   ? "(none)"
                   : questions.back().request.text + " [" + questions.back().request.caption + "]";
    }

    // Declared first, so the root exists before the settings and the controller are built and
    // outlives them.
    platform::test::TempRoot m_root;
    platform::ScriptedPrompter m_prompter;
    CSettings m_settings;
    CAutostartList m_known;
    // Only the settings are supplied; the wizard tests do without the other four objects.
    CActiveProvider m_controller{&m_settings, nullptr, nullptr, nullptr, nullptr};
    FakeWizardWindows m_windows;
};

class SetupWizardTest : public WizardTest
{
  protected:
    // May be called again within a test: each call replaces the sheet and the run, so the new
    // wizard starts at its first page.
    WizardRun<S>& Open()
    {
        m_sheet = std::make_unique<S>();
        m_sheet->SetActiveProvider(&m_controller);
        m_sheet->SetWindows(&m_windows);
        m_sheet->SetAutostartItems(&m_known);
        m_run = std::make_unique<WizardRun<S>>(*m_sheet);
        // The view has to know that the two mode buttons exclude each other before OnInitDialog
        // and the first page set them.
        m_run->View(S::kStepWelcome).SetRadioGroup({P1::kStandard, P1::kExpert});
        m_sheet->OnInitDialog();
        m_run->Flow().Start();
        return *m_run;
    }
    WizardRun<S>& Run() { return *m_run; }
    platform::HeadlessDialogView& View(int step) { return m_run->View(step); }
    // Next from the active page; the page it shows.
    int Next()
    {
        // Pages count from 0, while the messages name the steps from 1.
        EXPECT_TRUE(m_run->Flow().PressNext()) << "step " << m_run->Flow().ActivePage() + 1;
        return m_run->Flow().ActivePage();
    }
    void NextUntil(int step)
    {
        // Presses Next until the page is reached and does nothing if it is already there. A
        // refused Next ends the loop, which would otherwise never finish.
        while (m_run->Flow().ActivePage() < step)
            if (!m_run->Flow().PressNext())
            {
                ADD_FAILURE() << "stuck at step " << m_run->Flow().ActivePage() + 1;
                return;
            }
    }

    std::unique_ptr<S> m_sheet;
    std::unique_ptr<WizardRun<S>> m_run;
};
} // namespace

TEST_F(SetupWizardTest, StandardModeFinishesAtStepFiveWithTheAnswersAndNoProtectionItem)
{
    Open();
    // The first page has no Back.
    EXPECT_EQ(Run().Frame().shownButtons, platform::kWizardNext);
    EXPECT_TRUE(View(S::kStepWelcome).IsChecked(P1::kStandard));
    EXPECT_FALSE(View(S::kStepWelcome).IsChecked(P1::kExpert));
    EXPECT_EQ(View(S::kStepWelcome).GetItemText(CWzdPage::kHintLine), CWzdPage::kNextHint);

    EXPECT_EQ(Next(), S::kStepDevice);
    EXPECT_EQ(Run().Frame().shownButtons, kBackNext);
    platform::HeadlessDialogView& device = View(S::kStepDevice);
    ASSERT_EQ(device.GetRowCount(P2::kDevice), 2);
    EXPECT_EQ(device.GetRowText(P2::kDevice, 0, 0), "Standardmodem");
    EXPECT_EQ(device.GetSelectedRow(P2::kDevice), 0); // the first modem or ISDN device
    // Row 1 is the ISDN adapter. Its type and name are both expected in the settings at the end.
    device.Pick(P2::kDevice, 1);
    device.Type(P2::kDialString, "0,w");

    EXPECT_EQ(Next(), S::kStepMailbox);
    platform::HeadlessDialogView& mail = View(S::kStepMailbox);
    EXPECT_FALSE(mail.IsItemShown(P3::kPasswordAgain));
    EXPECT_EQ(mail.GetItemText(P3::kUser), "Benutzer");
    // Opening the mailbox depends on the check at each dial-in and is enabled by the click below.
    EXPECT_FALSE(mail.IsItemEnabled(P3::kOpenMailbox));
    mail.Click(P3::kCheckEachDialIn);
    EXPECT_TRUE(mail.IsItemEnabled(P3::kOpenMailbox));
    mail.Click(P3::kOpenMailbox);
    mail.Type(P3::kUser, "anna");
    mail.Type(P3::kPassword, "geheim");
    mail.Click(P3::kSavePassword);

    EXPECT_EQ(Next(), S::kStepProviderTest);
    platform::HeadlessDialogView& test = View(S::kStepProviderTest);
    EXPECT_FALSE(test.IsChecked(P5::kActive));
    ASSERT_EQ(test.GetRowCount(P5::kInterval), 2);
    EXPECT_EQ(test.GetRowText(P5::kInterval, 1, 0), "Ersteinwahl des Tages");
    test.Click(P5::kActive);
    test.Pick(P5::kInterval, 1);

    EXPECT_EQ(Next(), S::kStepTakeover);
    EXPECT_EQ(Run().Frame().shownButtons, kBackFinish);
    EXPECT_EQ(View(S::kStepTakeover).GetItemText(CWzdPage::kHintLine), CWzdPage::kFinishHint);
    // In standard mode this is the last page: Next is refused, and only Finish leads on.
    EXPECT_FALSE(Run().Flow().PressNext());
    // No shortcut yet, as it is made by the finish and not by a page.
    EXPECT_FALSE(HasShortcut());
    ASSERT_TRUE(Run().Flow().PressFinish());
    EXPECT_TRUE(Run().Finished());

    CSettings stored;
    EXPECT_EQ(stored.GetDefaultDialString(), "0,w");
    EXPECT_EQ(stored.GetDefaultDFUDeviceTyp(), "isdn");
    EXPECT_EQ(stored.GetDefaultDFUDeviceName(), "ISDN-Adapter Kanal 1");
    EXPECT_EQ(stored.GetUpdateFrequence(), "0");
    // The interval's row plus one: row 1 is stored as 2, while 0 stands for a test that is
    // switched off.
    EXPECT_EQ(stored.GetProviderCheck(), 2);
    EXPECT_EQ(stored.GetPOP3Postfach(), "anna");
    // The check alone would be "1"; with the mailbox opened as well it is "2".
    EXPECT_EQ(stored.GetPOP3(), "2");
    EXPECT_EQ(stored.GetDefaultBit(), "geheim");
    EXPECT_EQ(stored.GetPOPSpeichern(), "1");
    for (const char* item : kProtectionItems)
        EXPECT_EQ(StoredItem(item), "(none)") << item;
    // the finish makes the startup shortcut, known to the autostart watch
    EXPECT_TRUE(HasShortcut());
    // The new shortcut joins the known items, so the autostart watch has it in its list.
    ASSERT_EQ(m_known.size(), 1u);
    EXPECT_EQ(m_known[0]->GetName(), "Dalvano");
    EXPECT_EQ(m_prompter.Questions().size(), 0u);
}

TEST_F(SetupWizardTest, ExpertModeGoesOnToStepTenAndStoresTheProtectionPages)
{
    // Arbeit is in the phonebook and in the allowed list below. Dalvano2000 is only in the
    // phonebook and does not show up on the page of the entries.
    MakeEntry("Arbeit", "040", "1");
    MakeEntry("Dalvano2000", "0", "1");
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                  R::MakeRecord({"Arbeit", "0401", "1"}) +
                                      R::MakeRecord({"Alt", "0777", "1"}));
    // The one item that the last page is to list.
    m_known.push_back(std::make_unique<CAutostartItem>("Tray", "/usr/bin/tray -q", 4));
    // Set to false so that the true read at the end can only come from the wizard.
    m_settings.SetProviderTyp(false);
    Open();
    View(S::kStepWelcome).Click(P1::kExpert);
    Next();
    // Leaving the first page already sets the mode in the shared settings object, before any
    // finish.
    EXPECT_EQ(m_settings.GetExpertMode(), 1);
    NextUntil(S::kStepTakeover);
    // The same page as in standard mode, but with Next, because the expert pages follow.
    EXPECT_EQ(Run().Frame().shownButtons, kBackNext);
    EXPECT_EQ(View(S::kStepTakeover).GetItemText(CWzdPage::kHintLine), CWzdPage::kNextHint);
    View(S::kStepTakeover).Click(CWzdPageOption4::kTakeover);
    ASSERT_EQ(m_windows.takeovers.size(), 1u);
    EXPECT_EQ(m_windows.takeovers[0], &m_controller);

    EXPECT_EQ(Next(), S::kStepProtection);
    platform::HeadlessDialogView& general = View(S::kStepProtection);
    EXPECT_TRUE(general.IsChecked(P6::kAutostart)); // the shortcut the finish makes
    EXPECT_FALSE(general.IsChecked(P6::kProtection));
    // The row is the stored number of the watch: this page starts at 3, and the 2 picked below is
    // expected as "2".
    EXPECT_EQ(general.GetSelectedRow(P6::kConnectionWatch), 3);
    EXPECT_EQ(general.GetRowText(P6::kRasEntryWatch, 2, 0),
              "Generell bei Ver\xE4nderungen der Netzwerkverbindungen warnen");
    general.Click(P6::kAutostart);
    general.Click(P6::kProtection);
    general.Pick(P6::kConnectionWatch, 2);
    general.Pick(P6::kRasEntryWatch, 0);

    EXPECT_EQ(Next(), S::kStepPrefixes);
    platform::HeadlessDialogView& prefixes = View(S::kStepPrefixes);
    // The number of built-in prefixes is left open; the test only relies on one more row after the
    // addition.
    const int builtIn = prefixes.GetRowCount(CWzdPageOption7::kList);
    EXPECT_GT(builtIn, 5);
    // The answer of the add dialog is queued first, because the click runs the dialog to its end.
    m_windows.addDialogs.Script({ScriptedAddDialogs::Take("Televoting", "01379")});
    prefixes.Click(CWzdPageOption7::kAdd);
    EXPECT_EQ(prefixes.GetRowCount(CWzdPageOption7::kList), builtIn + 1);

    EXPECT_EQ(Next(), S::kStepEntries);
    platform::HeadlessDialogView& entries = View(S::kStepEntries);
    // The page joins phonebook and allowed list: Arbeit is in both, Alt only in the second.
    ASSERT_EQ(entries.GetRowCount(CWzdPageOption8::kList), 2);
    EXPECT_EQ(entries.GetRowText(CWzdPageOption8::kList, 0, 0), "Arbeit");
    // gone from the phonebook, still allowed
    EXPECT_EQ(entries.GetRowText(CWzdPageOption8::kList, 1, 0), "Alt");
    // The menu's choice has to be scripted before the click that opens the menu.
    entries.ScriptMenus({CAllowedEntryList::kForbid});
    entries.ClickRow(CWzdPageOption8::kList, 0);
    // The row's data is the allowed flag, 0 for forbidden.
    EXPECT_EQ(entries.GetRowData(CWzdPageOption8::kList, 0), 0);

    EXPECT_EQ(Next(), S::kStepNumbers);
    m_windows.addDialogs.Script({ScriptedAddDialogs::Take("Oma", "030 1234")});
    View(S::kStepNumbers).Click(CWzdPageOption9::kAdd);

    EXPECT_EQ(Next(), S::kStepAutostart);
    EXPECT_EQ(Run().Frame().shownButtons, kBackFinish);
    platform::HeadlessDialogView& autostart = View(S::kStepAutostart);
    ASSERT_EQ(autostart.GetRowCount(CWzdPageOption10::kList), 1);
    EXPECT_EQ(autostart.GetRowText(CWzdPageOption10::kList, 0, 0), "Tray");
    // Both buttons are visible but stay disabled as long as no row is selected.
    for (int button : {CWzdPageOption10::kDeleteFile, CWzdPageOption10::kDeleteValue})
    {
        EXPECT_TRUE(autostart.IsItemShown(button)) << button;
        EXPECT_FALSE(autostart.IsItemEnabled(button)) << button;
    }
    ASSERT_TRUE(Run().Flow().PressFinish());

    // Only the flag of Arbeit changes from 1 to 0; the order and the other record stay as they
    // were.
    EXPECT_EQ(StoredItem(CSettings::kValidRasEntries),
              R::MakeRecord({"Arbeit", "0401", "0"}) + R::MakeRecord({"Alt", "0777", "1"}));
    const std::string prefixText = StoredItem(CSettings::kDialerPreselection);
    // A search instead of a comparison, since the built-in prefixes stand in the same item.
    EXPECT_NE(prefixText.find(R::MakePreselectionRecord("01379", "Televoting")), std::string::npos)
        << prefixText;
    EXPECT_EQ(StoredItem(CSettings::kValidRasNumbers), R::MakeRecord({"Oma", "030 1234"}));
    EXPECT_EQ(StoredItem(CSettings::kConnectionWatch), "2");
    EXPECT_EQ(StoredItem(CSettings::kRasEntryWatch), "0");
    EXPECT_EQ(StoredItem(CSettings::kAutoStartWatch), "1");
    // the watches work with the new lists at once
    EXPECT_EQ(m_settings.GetConnectionWatch(), 2);
    EXPECT_EQ(m_settings.GetValidRasNumbers().size(), 1u);
    EXPECT_TRUE(CSettings().GetProviderTyp());
    EXPECT_FALSE(HasShortcut()); // the user cleared it on step 6
    // The device page was passed without a pick, so its preselected first row is stored.
    EXPECT_EQ(CSettings().GetDefaultDFUDeviceName(), "Standardmodem");
}

// The protection pages are visited before the user goes back, so their values may already exist in
// the sheet. What counts is the mode at the finish, not the pages seen.
TEST_F(SetupWizardTest, BackToStandardModeFinishesAtStepFiveWithoutProtectionItems)
{
    Open();
    View(S::kStepWelcome).Click(P1::kExpert);
    NextUntil(S::kStepPrefixes);
    while (Run().Flow().ActivePage() > S::kStepWelcome)
        ASSERT_TRUE(Run().Flow().PressBack());
    View(S::kStepWelcome).Click(P1::kStandard);
    NextUntil(S::kStepTakeover);
    // The change of mode makes step five the last page again.
    EXPECT_EQ(Run().Frame().shownButtons, kBackFinish);
    ASSERT_TRUE(Run().Flow().PressFinish());
    for (const char* item : kProtectionItems)
        EXPECT_EQ(StoredItem(item), "(none)") << item;
    EXPECT_TRUE(HasShortcut());
}

TEST_F(SetupWizardTest, ADeviceIsRequiredAndACapitalMInTheDialStringMakesItAModem)
{
    // The devices are removed before the wizard opens, so its device list comes up empty.
    ASSERT_EQ(platform::RasControl::SetDevices({}), 0u);
    Open();
    EXPECT_EQ(Next(), S::kStepDevice);
    // One answer for each refused Next. Both attempts must show the notice and stay on the page.
    m_prompter.Script({PromptAnswer::Ok, PromptAnswer::Ok});
    EXPECT_FALSE(Run().Flow().PressNext());
    EXPECT_FALSE(Run().Flow().PressNext());
    EXPECT_EQ(Run().Flow().ActivePage(), S::kStepDevice);
    ASSERT_EQ(m_prompter.Questions().size(), 2u);
    EXPECT_EQ(LastQuestion(),
              "Bitte tragen Sie ein g\xFCltiges DF\xDC-Ger\xE4t ein! [Korvex Dalvano 3.0]");
    EXPECT_EQ(m_prompter.Questions()[0].request.icon, platform::PromptIcon::Warning);
    EXPECT_TRUE(Run().Flow().PressBack()); // back needs no device
    // Ends the first wizard before a second one is opened with devices.
    EXPECT_TRUE(Run().Flow().PressCancel());

    ASSERT_EQ(platform::RasControl::SetDevices(
                  {{"modem", "Standardmodem", 56000}, {"isdn", "ISDN-Adapter Kanal 1", 64000}}),
              0u);
    Open();
    Next();
    View(S::kStepDevice).Pick(P2::kDevice, 1);
    // The capital M overrides the type of the picked ISDN adapter: it is stored as a modem but
    // keeps its name.
    View(S::kStepDevice).Type(P2::kDialString, "0M");
    NextUntil(S::kStepTakeover);
    ASSERT_TRUE(Run().Flow().PressFinish());
    EXPECT_EQ(CSettings().GetDefaultDFUDeviceTyp(), "modem");
    EXPECT_EQ(CSettings().GetDefaultDFUDeviceName(), "ISDN-Adapter Kanal 1");
    // No box came up beyond the two that were scripted.
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}

TEST_F(SetupWizardTest, CancelAtAnyStepWritesNothingNotEvenTheShortcut)
{
    // Taken after the fixture has written its own values, so these don't count as changes.
    const std::map<std::string, std::string> before = Registry();
    // A new wizard for each step, in expert mode, because only that reaches the pages after step
    // five.
    for (int step = S::kStepWelcome; step < S::kPageCount; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step + 1));
        Open();
        View(S::kStepWelcome).Click(P1::kExpert);
        NextUntil(step);
        // Some input is made on the active page so that the cancel has something to throw away.
        Run().Active().Type(P2::kDialString, "0");
        Run().Active().Click(P3::kCheckEachDialIn);
        ASSERT_TRUE(Run().Flow().PressCancel());
        EXPECT_FALSE(Run().Finished());
        EXPECT_EQ(Registry(), before);
        EXPECT_FALSE(HasShortcut());
        EXPECT_TRUE(m_known.empty());
    }
    // The name read when no device was ever stored.
    EXPECT_EQ(CSettings().GetDefaultDFUDeviceName(), "DEFAULT");
}

// The wizard marks itself done last: a program ended while the finish
// writes the answers runs the wizard again at its next start, instead of
// going on with the dialer protection's defaults.
TEST_F(SetupWizardTest, TheWizardMarksItselfDoneAfterEveryOtherAnswer)
{
    // every write of a value, in its order, as the registry's own file records it
    sqlite3* db = nullptr;
    const std::string file = platform::JoinPath(platform::RootDir(), "registry.db");
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The triggers are part of the database file and so also fire for writes over the program's
    // own connection; temporary ones would see only this connection. Inserts and updates are both
    // logged, as a value may be new or overwritten.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE written(name BLOB);"
                           "CREATE TRIGGER inserted AFTER INSERT ON vals"
                           " BEGIN INSERT INTO written VALUES(NEW.name); END;"
                           "CREATE TRIGGER updated AFTER UPDATE ON vals"
                           " BEGIN INSERT INTO written VALUES(NEW.name); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    Open();
    View(S::kStepWelcome).Click(P1::kExpert);
    NextUntil(S::kStepAutostart);
    ASSERT_TRUE(Run().Flow().PressFinish());
    std::vector<std::string> written;
    sqlite3_stmt* st = nullptr;
    // The log only grows, so the rowid gives the order of the writes. The cast returns the name's
    // bytes unchanged.
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT CAST(name AS BLOB) FROM written ORDER BY rowid", -1,
                                 &st, nullptr),
              SQLITE_OK);
    // The bytes are copied with their length, because a blob has no closing zero and its pointer
    // is valid only until the next step.
    while (sqlite3_step(st) == SQLITE_ROW)
        written.emplace_back(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    ASSERT_FALSE(written.empty());
    // Besides being last, this value may be written only once. An earlier write would mark the
    // wizard as done while answers were still missing.
    EXPECT_EQ(written.back(), "DefaultDFUDeviceName");
    EXPECT_EQ(std::count(written.begin(), written.end(), "DefaultDFUDeviceName"), 1);
    // Protected items are stored under a name formed from the item and the passphrase, so the log
    // is searched for that name.
    for (const char* item : kProtectionItems)
        EXPECT_NE(
            std::find(written.begin(), written.end(),
                      m_settings.ProtectedValueName(item, m_settings.GetProtectionPassphrase())),
            written.end())
            << item;
}

TEST_F(SetupWizardTest, HelpShowsTheTextOfTheActiveStep)
{
    Open();
    Run().Flow().PressHelp();
    Next();
    Run().Flow().PressHelp();
    ASSERT_EQ(m_windows.helpTexts.size(), 2u);
    // The text contains a backslash and a b, the written form of the bold marker, and not the
    // marker character itself.
    EXPECT_EQ(m_windows.helpTexts[0], "\\bModem:\\b\n" + platform::ProgramString(5614));
    EXPECT_EQ(m_windows.helpTexts[1], "\\bW\xE4hlstring:\\b\n" + platform::ProgramString(5543));
    EXPECT_EQ(S::HelpText(S::kStepProtection),
              platform::ProgramString(5651) + platform::ProgramString(5652));
    // Covers the steps too that the two presses above did not reach.
    for (int step = 0; step < S::kPageCount; ++step)
        EXPECT_FALSE(S::HelpText(step).empty()) << step;
}

// ---- the update wizard ----

namespace
{
// Plays the shorter wizard of two pages, mailbox and provider test. It gets the shared settings
// object and a help window but no controller.
class UpdateWizardTest : public WizardTest
{
  protected:
    WizardRun<CWzdSheetUpdate>& Open()
    {
        m_sheet = std::make_unique<CWzdSheetUpdate>();
        m_sheet->SetSettings(&m_settings);
        m_sheet->SetHelpWindow(&m_windows);
        m_run = std::make_unique<WizardRun<CWzdSheetUpdate>>(*m_sheet);
        m_run->Flow().Start();
        return *m_run;
    }
    // Writes the text straight to the registry, so that a value that is no number, such as X, can
    // be set up.
    void SetProviderCheckText(const std::string& text)
    {
        EXPECT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser,
                                                CRegistry::kUserKeyPath, "ProviderCheck", text),
                  platform::RegResult::Success);
    }

    std::unique_ptr<CWzdSheetUpdate> m_sheet;
    std::unique_ptr<WizardRun<CWzdSheetUpdate>> m_run;
};
} // namespace

TEST_F(UpdateWizardTest, FinishStoresZeroOrTheModeAndTheMailboxCancelKeepsTheX)
{
    SetProviderCheckText("X");
    m_settings.SetPOP3("1");
    m_settings.SetPOP3Postfach("anna");
    m_settings.SetPOPSpeichern("0");
    // Taken after the preparations above, so only writes by the wizard itself would show up as a
    // difference.
    const std::map<std::string, std::string> before = Registry();

    Open();
    EXPECT_EQ(m_run->Frame().shownButtons, platform::kWizardNext);
    platform::HeadlessDialogView& mail = m_run->View(CWzdSheetUpdate::kPageMailbox);
    // Here the password is asked for twice, while the setup wizard hides the second field.
    EXPECT_TRUE(mail.IsItemShown(P3::kPasswordAgain));
    EXPECT_EQ(mail.GetItemText(P3::kUser), "anna");
    mail.Type(P3::kPassword, "neu");
    ASSERT_TRUE(m_run->Flow().PressCancel());
    EXPECT_EQ(Registry(), before);
    // The X is still there and is read as -1.
    EXPECT_EQ(CSettings().GetProviderCheck(), -1);

    struct Case
    {
        bool active;
        int interval;
        int stored;
    };
    // Switched off gives 0 whatever interval is picked; switched on gives the row plus one, so
    // rows 0 and 1 become 1 and 2.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 0, 1}, Case{true, 1, 2}})
    {
        SCOPED_TRACE(c.stored);
        // Each round starts from the same state. Without the reset the save box would open ticked
        // in the second round, and the click below would clear it.
        SetProviderCheckText("X");
        m_settings.SetPOPSpeichern("0");
        Open();
        m_run->View(CWzdSheetUpdate::kPageMailbox).Type(P3::kPassword, "neu");
        m_run->View(CWzdSheetUpdate::kPageMailbox).Click(P3::kSavePassword);
        ASSERT_TRUE(m_run->Flow().PressNext());
        EXPECT_EQ(m_run->Frame().shownButtons, kBackFinish);
        platform::HeadlessDialogView& test = m_run->View(CWzdSheetUpdate::kPageProviderTest);
        EXPECT_EQ(test.GetItemText(CWzdPage::kHintLine), CWzdPage::kFinishHint);
        if (c.active)
            test.Click(P5::kActive);
        test.Pick(P5::kInterval, c.interval);
        ASSERT_TRUE(m_run->Flow().PressFinish());
        // A separate call after the finish, which the tests of the setup wizard don't make.
        m_sheet->SaveSettings();
        CSettings stored;
        EXPECT_EQ(stored.GetProviderCheck(), c.stored);
        // The mailbox mode was not touched on the page and keeps its value.
        EXPECT_EQ(stored.GetPOP3(), "1");
        EXPECT_EQ(stored.GetDefaultBit(), "neu");
        EXPECT_EQ(stored.GetPOPSpeichern(), "1");
    }
}

TEST_F(UpdateWizardTest, TheMailboxPageShowsTheStoredModeAndTheHelpOfItsPage)
{
    struct Case
    {
        const char* mode;
        bool each, openEnabled, open;
    };
    // The offer to open the mailbox is enabled whenever the check is on. Modes 2 and 3 look alike
    // on the page, as both tick it.
    for (const Case& c : {Case{"0", false, false, false}, Case{"1", true, true, false},
                          Case{"2", true, true, true}, Case{"3", true, true, true}})
    {
        SCOPED_TRACE(c.mode);
        m_settings.SetPOP3(c.mode);
        Open();
        platform::HeadlessDialogView& mail = m_run->View(CWzdSheetUpdate::kPageMailbox);
        EXPECT_EQ(mail.IsChecked(P3::kCheckEachDialIn), c.each);
        EXPECT_EQ(mail.IsItemEnabled(P3::kOpenMailbox), c.openEnabled);
        EXPECT_EQ(mail.IsChecked(P3::kOpenMailbox), c.open);
    }
    // clearing the check clears and disables the mailbox offer
    platform::HeadlessDialogView& mail = m_run->View(CWzdSheetUpdate::kPageMailbox);
    // The wizard is still the one of the last round, with mode 3, so both boxes are ticked and the
    // click has something to clear.
    mail.Click(P3::kCheckEachDialIn);
    EXPECT_FALSE(mail.IsChecked(P3::kOpenMailbox));
    EXPECT_FALSE(mail.IsItemEnabled(P3::kOpenMailbox));

    m_run->Flow().PressHelp();
    ASSERT_TRUE(m_run->Flow().PressNext());
    m_run->Flow().PressHelp();
    ASSERT_EQ(m_windows.helpTexts.size(), 2u);
    // The mailbox page shares its help with the same step of the setup wizard; the second page has
    // a text of three strings.
    EXPECT_EQ(m_windows.helpTexts[0], S::HelpText(S::kStepMailbox));
    EXPECT_NE(m_windows.helpTexts[0].find(platform::ProgramString(5620)), std::string::npos);
    EXPECT_EQ(m_windows.helpTexts[1], platform::ProgramString(5599) +
                                          platform::ProgramString(5600) +
                                          platform::ProgramString(5601));
}
