/*
 * Drives the dialer protection dialog on a headless view and checks its rows, message boxes and
 * pages as well as what ends up in the settings, phonebook, registry and file system. The
 * fixture's Open builds a view and a dialog around settings and an autostart list that the test
 * has filled before. Two queues play the user, m_prompter for message boxes and m_dialogs for the
 * add dialogs, and both must be scripted before the click that opens a box. List edits and watch
 * levels reach the settings with OK, while deleting a file, a registry value or a phonebook entry
 * takes effect at once.
 */
#include "ui/core/DialerProtectionDlg.h"

#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/HeadlessDialogView.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/ras/RasControl.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "ui/core/PrefixListEditor.h"
#include "ui/core/tests/DialerListTestSupport.h"
#include "ui/core/tests/StartupFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
using D = CDialerProtectionDlg;
using R = CProtectedRecords;
using platform::PromptAnswer;
using ui_core_test::MakeEntry;
using ui_core_test::ScriptedAddDialogs;
using TreeItem = platform::DialogView::TreeItem;

// Written without its root, which the registry calls take as a separate argument. Autostart items
// made with kind 4 belong to this key, those made with kind 7 to the startup folder.
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Asks the phonebook itself, not the dialog's list, so it also shows a deletion that the dialog
// only pretended to make. The comparison is case-sensitive.
bool EntryExists(const std::string& name)
{
    for (const DvRasEntryName& entry : platform::RasControl::Entries())
        if (name == entry.name)
            return true;
    return false;
}

// Flattens the list to "name=number;" in list order, so one string comparison covers content,
// order and count: Oma with 030/1234 gives "Oma=030/1234;", an empty list gives "".
std::string Names(const CRasEntryList& list)
{
    std::string out;
    for (const auto& item : list)
        out += item->GetName() + "=" + item->GetNumber() + ";";
    return out;
}

// The prefix lines as the user typed them: "prefix|description;".
std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
    {
        // Undoes the stored form of a line, so the tests can compare plain fields. A comma inside
        // the description has to survive this: "0999|Test, neu;".
        std::string prefix, description;
        R::SplitPreselectionLine(line, prefix, description);
        out += prefix + "|" + description + ";";
    }
    return out;
}

class DialerProtectionDlgTest : public testing::Test
{
  protected:
    // The string file has to be named before a dialog opens, since the tests compare the German
    // texts. DALVANO_DATA_DIR must be a string literal, because it is joined to the file name by
    // literal concatenation.
    DialerProtectionDlgTest()
    {
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
    }
    // The string file is a program-wide setting, so it is taken back for whatever test runs next
    // in the same process.
    ~DialerProtectionDlgTest() override { platform::SetProgramStringFile({}); }

    // May be called again within a test: view and dialog are then new, while the settings, the
    // autostart list and a controller made earlier carry over. That is how a test sees what an
    // earlier OK or Cancel left behind. OnInitDialog comes last, once the scripted add dialogs and
    // the view's handler are in place. With false the dialog gets a null controller.
    void Open(bool withController = true)
    {
        m_view = std::make_unique<platform::HeadlessDialogView>();
        if (withController && !m_controller)
            m_controller =
                std::make_unique<CActiveProvider>(&m_settings, nullptr, nullptr, nullptr, nullptr);
        m_dialog = std::make_unique<D>(withController ? m_controller.get() : nullptr, m_settings,
                                       m_autostart);
        m_dialog->SetDialogs(&m_dialogs);
        m_view->SetHandler(m_dialog.get());
        m_dialog->OnInitDialog(m_view.get());
    }
    platform::HeadlessDialogView& View() { return *m_view; }

    // The user presses a button he can see and use (those the logic never
    // touched always are).
    void Press(int id)
    {
        // These are EXPECT checks, so a hidden or disabled button is reported with its id and the
        // click still goes ahead.
        EXPECT_TRUE(!View().Has(id) || View().IsItemShown(id)) << id;
        EXPECT_TRUE(!View().Has(id) || View().IsItemEnabled(id)) << id;
        View().Click(id);
    }
    // "cell|cell@image:data;" per row.
    std::string Rows(int list)
    {
        // Reads only the first two columns. A prefix row with the cells 0190 and Mehrwert, image 2
        // and data 0 becomes "0190|Mehrwert@2:0;"; a list without rows gives "".
        std::string out;
        for (int row = 0; row < View().GetRowCount(list); ++row)
        {
            out += View().GetRowText(list, row, 0) + "|" + View().GetRowText(list, row, 1);
            out += "@" + std::to_string(View().GetRowImage(list, row));
            out += ":" + std::to_string(View().GetRowData(list, row)) + ";";
        }
        return out;
    }
    // Item 0 stands for the root, so these are the top-level pages from top to bottom. Tests
    // compare the whole vector, which also catches a page added twice or in the wrong place.
    std::vector<std::string> TreeTexts()
    {
        std::vector<std::string> out;
        for (TreeItem item : View().GetTreeChildren(D::kTree, 0))
            out.push_back(View().GetTreeItemText(D::kTree, item));
        return out;
    }
    // Finds a page by the number kept as item data, not by its text. Gives 0 when the tree does
    // not hold the page at the moment, as with the autostart page while its watch is off.
    TreeItem PageItem(int page)
    {
        for (TreeItem item : View().GetTreeChildren(D::kTree, 0))
            if (View().GetTreeItemData(D::kTree, item) == page)
                return item;
        return 0;
    }
    void ShowPage(int page)
    {
        // Goes through the tree as the user would, so a page must be in it first. The ASSERT
        // leaves only this helper; the calling test is marked as failed but runs on.
        const TreeItem item = PageItem(page);
        ASSERT_NE(item, 0u) << "page " << page;
        View().PickTreeItem(D::kTree, item);
    }
    // The question asked last: text, caption.
    std::string LastQuestion()
    {
        // The "(none)" text makes a missing question show up as a readable mismatch and keeps
        // back() from being called on an empty list.
        const auto questions = m_prompter.Questions();
        if (questions.empty())
            return "(none)";
        return questions.back().request.text + " [" + questions.back().request.caption + "]";
    }
    // A fresh settings object that reads every item as the start-up does.
    std::unique_ptr<CSettings> Reloaded()
    {
        // Comparing with this object proves that a value was really written out; m_settings alone
        // could hold it just in memory.
        auto fresh = std::make_unique<CSettings>();
        for (const char* item : {CSettings::kConnectionWatch, CSettings::kRasEntryWatch,
                                 CSettings::kAutoStartWatch, CSettings::kDialerPreselection,
                                 CSettings::kValidRasNumbers, CSettings::kValidRasEntries})
            fresh->LoadProtectedItem(item);
        return fresh;
    }

    // The order of these members matters, as they are destroyed from the last to the first. The
    // temporary root is set up before everything else and removed after it, and the settings and
    // the autostart list outlive the controller and the dialog that were given them.
    platform::test::TempRoot m_root;
    // Open hands this to nobody; being alive is enough for it to answer and record the dialog's
    // message boxes.
    platform::ScriptedPrompter m_prompter;
    CSettings m_settings;
    CAutostartList m_autostart;
    ScriptedAddDialogs m_dialogs;
    std::unique_ptr<CActiveProvider> m_controller;
    std::unique_ptr<D> m_dialog;
    std::unique_ptr<platform::HeadlessDialogView> m_view;
};
// The startup files as the autostart scan lists them: a name with "\\" or
// ".." is deleted itself, never the file it would name elsewhere; a link
// that loops or leads nowhere goes itself; a folder stays, with the reason.
TEST_F(DialerProtectionDlgTest, TheExpertPageDeletesExactlyTheListedStartupFile)
{
    const std::string folder = GetUserShellFolder("Startup");
    ASSERT_TRUE(platform::MakeDirectories(folder));
    // Lies one level above the startup folder, within reach of a name with ".." in it. It and the
    // harmless neighbour inside the folder must both survive all the deletions.
    const std::string victim = platform::DirName(folder) + "/Opfer.txt";
    const std::string own = folder + "/Notiz.desktop";
    ASSERT_TRUE(ui_core_test::WriteRawFile(victim));
    ASSERT_TRUE(ui_core_test::WriteRawFile(own));
    ui_core_test::MakeHostileStartupFiles(folder);
    const auto& cases = ui_core_test::HostileStartupFiles();
    // The items are put into the list by hand, before Open, because the dialog fills its page from
    // this list.
    for (const auto& c : cases)
        m_autostart.push_back(std::make_unique<CAutostartItem>(
            c.name, CAutostartItem::FolderFilePath(folder, c.name), 7));
    // Set before opening, so the delete buttons are there from the start and no confirmation for
    // expert mode uses up a scripted answer.
    m_settings.SetExpertMode(1);
    Open(false);
    ShowPage(D::kPageAutostart);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        // The row is looked up again for every case by the full path in column 1, because each
        // successful deletion takes a row away and moves those below it up.
        int row = -1;
        for (int r = 0; r < View().GetRowCount(D::kAutostartList); ++r)
            if (View().GetRowText(D::kAutostartList, r, 1) == path)
                row = r;
        ASSERT_NE(row, -1);
        View().ClickRow(D::kAutostartList, row);
        // A deletion that works shows one box, the question. One that is refused shows a second
        // box with the reason, so it needs an Ok as well, and the last question recorded is then
        // that error.
        if (c.deleted)
            m_prompter.Script({PromptAnswer::Yes});
        else
            m_prompter.Script({PromptAnswer::Yes, PromptAnswer::Ok});
        Press(D::kDeleteFile);
        EXPECT_EQ(ui_core_test::IsGone(path), c.deleted);
        const std::string box =
            c.deleted ? "Wollen Sie die Datei " + path + " wirklich l\xF6schen ? [Frage]"
                      : "Die Datei " + path + " konnte nicht gel\xF6scht werden\n\n" + c.why +
                            " [Fehler]";
        EXPECT_EQ(LastQuestion(), box);
    }
    EXPECT_TRUE(platform::FileExists(victim));
    EXPECT_TRUE(platform::FileExists(own));
    // The one row left is the case that could not be deleted; the deleted files took their rows
    // with them.
    EXPECT_EQ(View().GetRowCount(D::kAutostartList), 1);
}
} // namespace

// "Hilfe" as the main window's: a page that cannot be shown is explained,
// where the page is said.
TEST_F(DialerProtectionDlgTest, HelpThatCannotBeShownIsExplained)
{
    // The help pages are looked for in the "help" folder below the path stored in the registry, so
    // the test plants that value and the page belonging to the prefix page.
    const std::string folder = m_root.File("Programme/Dalvano");
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                            CRegistry::kMachineKeyPath, "PATH", folder),
              platform::RegResult::Success);
    const std::string help = platform::JoinPath(folder, "help");
    ASSERT_TRUE(platform::MakeDirectories(help));
    const std::string page = platform::JoinPath(help, "4800.html");
    ASSERT_TRUE(platform::AtomicReplace(page, "<p>Vorwahlen</p>"));
    // an opener that finds no browser that starts ends with an error
    const std::string bin = m_root.File("bin");
    ASSERT_TRUE(platform::MakeDirectories(bin));
    ASSERT_TRUE(
        platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"), "#!/bin/sh\nexit 3\n", 0755));
    const char* path = std::getenv("PATH");
    // Copied into a string, because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::string savedPath = path ? path : "";
    // With this folder as the whole search path, no real opener on the machine can be found. The
    // script still runs, since it names /bin/sh by its full path.
    setenv("PATH", bin.c_str(), 1);
    Open(false);
    ShowPage(D::kPagePrefixes);
    m_prompter.Script({PromptAnswer::Ok});
    Press(D::kHelp);
    // Restored before the checks, so that a failing one cannot leave the changed search path to
    // later tests.
    setenv("PATH", savedPath.c_str(), 1);
    // The literal is split after \xf6 because the "f" of "ffnen" is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(LastQuestion(), "Die Hilfe konnte nicht angezeigt werden: Es lie\xdf sich kein "
                              "Browser starten.\nSie k\xf6nnen die Hilfe auch selbst in einem "
                              "Browser \xf6"
                              "ffnen:\n" +
                                  page + " [Korvex Dalvano 3.0]");
    EXPECT_EQ(m_prompter.Questions().back().request.icon, platform::PromptIcon::Warning);
}

TEST_F(DialerProtectionDlgTest, EveryPageShowsWhatTheSettingsHold)
{
    // Provider type false shows up below as an unchecked protection box. The three watches get
    // different levels, so a mix-up between their lists would be noticed.
    m_settings.SetProviderTyp(false);
    m_settings.SetExpertMode(1);
    m_settings.StoreProtectedItem(CSettings::kConnectionWatch, "1");
    m_settings.StoreProtectedItem(CSettings::kRasEntryWatch, "2");
    m_settings.StoreProtectedItem(CSettings::kAutoStartWatch, "0");
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection,
                                  R::MakePreselectionRecord("0190", "Mehrwert") +
                                      R::MakePreselectionRecord("0900", "Premium, neu"));
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, R::MakeRecord({"Oma", "030 1234"}) +
                                                                   R::MakeRecord({"Bank", "089"}));
    // Each record holds name, number and an allowed flag. The four cover a match with the
    // phonebook, an allowed entry that is gone from it, a forbidden one that is gone too and so
    // gets no row, and the product's own entry.
    m_settings.StoreProtectedItem(
        CSettings::kValidRasEntries,
        R::MakeRecord({"Arbeit", "0401", "1"}) + R::MakeRecord({"Alt", "0777", "1"}) +
            R::MakeRecord({"Verboten", "0190", "0"}) + R::MakeRecord({"Dalvano2000", "01", "1"}));
    // Area code and local number are joined for comparison: "040" and "1" give the 0401 recorded
    // for Arbeit, and Fremd becomes 0301234.
    MakeEntry("Arbeit", "040", "1");
    MakeEntry("Dalvano2000", "0", "1");
    MakeEntry("Fremd", "030", "1234");
    const std::string startup = GetUserShellFolder("Startup");
    m_autostart.push_back(std::make_unique<CAutostartItem>("Tray", "/usr/bin/tray -q", 4));
    m_autostart.push_back(std::make_unique<CAutostartItem>("CTFMON.EXE", "ctfmon", 4));
    m_autostart.push_back(
        std::make_unique<CAutostartItem>("Dialer", startup + "/Dialer.desktop", 7));
    Open();

    EXPECT_EQ(View().GetCaption(), "Dialerschutz Einstellungen Allgemein");
    EXPECT_FALSE(View().IsChecked(D::kProtection));
    EXPECT_TRUE(View().IsChecked(D::kExpert));
    // The row number is the level itself: the stored "1", "2" and "0" select rows 1, 2 and 0.
    EXPECT_EQ(View().GetSelectedRow(D::kConnectionWatch), 1);
    EXPECT_EQ(View().GetSelectedRow(D::kRasEntryWatch), 2);
    EXPECT_EQ(View().GetSelectedRow(D::kAutostartWatch), 0);
    std::vector<std::string> levels;
    for (int id : {D::kConnectionWatch, D::kRasEntryWatch, D::kAutostartWatch})
        for (int row = 0; row < View().GetRowCount(id); ++row)
            levels.push_back(View().GetRowText(id, row, 0));
    // Four levels for the connection watch, three for the phonebook watch and two for the
    // autostart watch, in row order. Since the row is stored as the level, a changed order would
    // change what saved settings mean. Literals are split after \xE4 where a "c" follows, which
    // would otherwise count as a hex digit.
    EXPECT_EQ(levels, (std::vector<std::string>{
                          "Deaktiviert", "Nur warnen, Verbindung zulassen",
                          "Bei verd\xE4"
                          "chtigen Rufnummern warnen und trennen",
                          "Bei nicht erlaubten Verbindungen warnen und trennen", "Deaktiviert",
                          "Bei DF\xDC-Verbindungen mit verd\xE4"
                          "chtigen Rufnummern warnen",
                          "Generell bei Ver\xE4nderungen der Netzwerkverbindungen warnen",
                          "Deaktiviert", "Bei Ver\xE4nderungen im Autostart-Men\xFC warnen"}));
    // no autostart page while its watch is off
    EXPECT_EQ(TreeTexts(),
              (std::vector<std::string>{"Allgemein", "Potentielle Dialervorwahlen",
                                        "Erlaubte DF\xDC-Verbindungen", "Erlaubte Rufnummern"}));

    EXPECT_EQ(View().GetColumnHeading(D::kPrefixList, 0), "Potentielle Dialervorwahlen");
    EXPECT_EQ(View().GetColumnHeading(D::kPrefixList, 1), "Beschreibung");
    EXPECT_EQ(Rows(D::kPrefixList), "0190|Mehrwert@2:0;0900|Premium, neu@2:0;");
    EXPECT_EQ(View().GetColumnHeading(D::kNumberList, 1), "Rufnummer");
    EXPECT_EQ(Rows(D::kNumberList), "Oma|030 1234@3:0;Bank|089@3:0;");
    // the phonebook first (allowed: same name, same number), then what is
    // allowed but gone; never the product's own entry
    EXPECT_EQ(Rows(D::kEntryList), "Arbeit|0401@0:1;Fremd|0301234@1:0;Alt|0777@0:1;");
    EXPECT_EQ(View().GetColumnHeading(D::kAutostartList, 2), "Typ");
    ASSERT_EQ(View().GetRowCount(D::kAutostartList), 2) << "CTFMON.EXE never counts";
    EXPECT_EQ(View().GetRowText(D::kAutostartList, 0, 2),
              "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(View().GetRowText(D::kAutostartList, 1, 1), startup + "/Dialer.desktop");
    EXPECT_EQ(View().GetRowText(D::kAutostartList, 1, 2), startup);
    EXPECT_EQ(View().GetRowText(D::kAutostartList, 0, 0), "Tray");
    EXPECT_EQ(View().GetRowImage(D::kAutostartList, 1), 1);
    EXPECT_EQ(View().GetRowData(D::kAutostartList, 1), 7);

    // Nothing is selected yet, so the buttons that work on a selected row are disabled.
    for (int id : {D::kChangePrefix, D::kRemovePrefix, D::kDeleteRasEntry, D::kChangeNumber,
                   D::kRemoveNumber, D::kDeleteFile, D::kDeleteValue})
        EXPECT_FALSE(View().IsItemEnabled(id)) << id;
    EXPECT_TRUE(View().IsItemShown(D::kConnectionWatch));
    EXPECT_FALSE(View().IsItemShown(D::kPrefixList));
    EXPECT_FALSE(View().IsItemShown(D::kDeleteFile));

    // Each line names a control that the page must show and one from another page that it must
    // hide. The last line returns to the first page, so leaving a list page is covered too.
    const struct
    {
        int page;
        const char* caption;
        int shown;
        int hidden;
    } pages[] = {
        {D::kPagePrefixes, "Dialerschutz Einstellungen Vorwahlen", D::kAddPrefix, D::kGeneralGroup},
        {D::kPageEntries, "Dialerschutz Einstellungen Verbindungen", D::kDeleteRasEntry,
         D::kRemovePrefix},
        {D::kPageNumbers, "Dialerschutz Einstellungen Rufnummern", D::kChangeNumber, D::kEntryList},
        {D::kPageGeneral, "Dialerschutz Einstellungen Allgemein", D::kAutostartGroup,
         D::kNumberList}};
    for (const auto& page : pages)
    {
        ShowPage(page.page);
        EXPECT_EQ(View().GetCaption(), page.caption);
        EXPECT_TRUE(View().IsItemShown(page.shown)) << page.caption;
        EXPECT_FALSE(View().IsItemShown(page.hidden)) << page.caption;
    }
    // Raising the watch from 0 puts the autostart page into the tree; without this step ShowPage
    // would not find it.
    View().Pick(D::kAutostartWatch, 1);
    ShowPage(D::kPageAutostart);
    EXPECT_EQ(View().GetCaption(), "Dialerschutz Einstellungen Autostart-Men\xFC");
    for (int id : {D::kAutostartList, D::kExpert, D::kDeleteFile, D::kDeleteValue})
        EXPECT_TRUE(View().IsItemShown(id)) << "expert mode: " << id;
    EXPECT_FALSE(View().IsItemShown(D::kProtection));
}

TEST_F(DialerProtectionDlgTest, OkStoresEveryPageForTheWatchesAtOnceAndAbbrechenNothing)
{
    MakeEntry("Fremd", "030", "1234");
    const std::vector<std::string> builtIn = m_settings.GetDialerPreselection();
    // Nothing has been stored yet, so this is the built-in list. The count must hold before the
    // expected list further down skips its first element.
    ASSERT_EQ(builtIn.size(), 13u);
    // Changes something on every page. It runs once before Cancel and once before OK, so any
    // difference in the results comes from the closing button alone.
    auto change = [this]
    {
        View().Pick(D::kConnectionWatch, 2);
        View().Pick(D::kRasEntryWatch, 0);
        ShowPage(D::kPagePrefixes);
        // Takes the first built-in prefix away; the one added next goes to the end of the list.
        View().ClickRow(D::kPrefixList, 0);
        Press(D::kRemovePrefix);
        m_dialogs.Script({ScriptedAddDialogs::Take("Test, neu", "0999")});
        Press(D::kAddPrefix);
        ShowPage(D::kPageNumbers);
        m_dialogs.Script({ScriptedAddDialogs::Take("Oma", "030/1234")});
        Press(D::kAddNumber);
        ShowPage(D::kPageEntries);
        // The menu choice is scripted before the click because a plain click on an entry row
        // already opens the menu.
        View().ScriptMenus({CAllowedEntryList::kAllow});
        View().ClickRow(D::kEntryList, 0);
        ShowPage(D::kPageAutostart);
        // Switching expert mode on asks for confirmation first; the Yes must be waiting.
        m_prompter.Script({PromptAnswer::Yes});
        Press(D::kExpert);
        ShowPage(D::kPageGeneral);
        Press(D::kProtection);
    };

    Open();
    change();
    Press(D::kCancel);
    EXPECT_TRUE(View().IsEnded());
    EXPECT_EQ(View().GetEndCode(), platform::kIdCancel);
    EXPECT_TRUE(m_settings.GetProviderTyp());
    EXPECT_EQ(m_settings.GetExpertMode(), 0) << "not even the expert mode";
    EXPECT_EQ(m_settings.GetConnectionWatch(), 3);
    EXPECT_EQ(m_settings.GetDialerPreselection(), builtIn);
    EXPECT_EQ(Names(m_settings.GetValidRasNumbers()), "");
    // A new object has nothing in memory, so a failed load of each item shows that Cancel wrote
    // none of them.
    CSettings fresh;
    for (const char* item :
         {CSettings::kConnectionWatch, CSettings::kRasEntryWatch, CSettings::kAutoStartWatch,
          CSettings::kDialerPreselection, CSettings::kValidRasNumbers, CSettings::kValidRasEntries})
        EXPECT_FALSE(fresh.LoadProtectedItem(item)) << item << " written";

    // The settings are as they were before the first round, so the same steps start again from the
    // built-in list and from expert mode off.
    Open();
    change();
    Press(D::kOk);
    EXPECT_EQ(View().GetEndCode(), platform::kIdOk);
    EXPECT_FALSE(m_settings.GetProviderTyp());
    EXPECT_EQ(m_settings.GetExpertMode(), 1);
    // the main dialog's object has it at once, as a start-up would read it
    EXPECT_EQ(m_settings.GetConnectionWatch(), 2);
    EXPECT_EQ(m_settings.GetRasEntryWatch(), 0);
    EXPECT_EQ(m_settings.GetAutoStartWatch(), 1);
    // The built-in list without its removed first line; the new prefix is expected behind it.
    std::vector<std::string> expected(builtIn.begin() + 1, builtIn.end());
    EXPECT_EQ(Lines(m_settings.GetDialerPreselection()), Lines(expected) + "0999|Test, neu;");
    EXPECT_EQ(Names(m_settings.GetValidRasNumbers()), "Oma=030/1234;");
    EXPECT_EQ(Names(m_settings.GetValidRasEntries()), "Fremd=0301234;");
    // The same values are checked again through a second object, so both the live settings and the
    // stored form are covered.
    const auto reloaded = Reloaded();
    EXPECT_EQ(reloaded->GetConnectionWatch(), 2);
    EXPECT_EQ(reloaded->GetRasEntryWatch(), 0);
    EXPECT_EQ(reloaded->GetAutoStartWatch(), 1);
    EXPECT_EQ(reloaded->GetDialerPreselection(), m_settings.GetDialerPreselection());
    EXPECT_EQ(Names(reloaded->GetValidRasNumbers()), "Oma=030/1234;");
    EXPECT_EQ(Names(reloaded->GetValidRasEntries()), "Fremd=0301234;");
}

TEST_F(DialerProtectionDlgTest, PrefixesAreAddedChangedAndRemovedThroughTheAddDialog)
{
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection,
                                  R::MakePreselectionRecord("0190", "alt") +
                                      R::MakePreselectionRecord("0900", ""));
    Open(false);
    ShowPage(D::kPagePrefixes);
    // Four adds but three questions. 0137 is new and goes in without one; 0190 exists and Yes
    // replaces its row; 0900 exists and No adds a second row beside it; the second 0137 is dropped
    // by Cancel.
    m_dialogs.Script({ScriptedAddDialogs::Take("Neu", "0137"),
                      ScriptedAddDialogs::Take("ersetzt", "0190"),
                      ScriptedAddDialogs::Take("zweite", "0900"),
                      ScriptedAddDialogs::Take("verworfen", "0137")});
    m_prompter.Script({PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::Cancel});
    for (int i = 0; i < 4; ++i)
        Press(D::kAddPrefix);
    EXPECT_EQ(Rows(D::kPrefixList), "0190|ersetzt@2:0;0900|@2:0;0137|Neu@2:0;0900|zweite@2:0;");
    ASSERT_EQ(m_prompter.Questions().size(), 3u);
    const platform::PromptRequest asked = m_prompter.Questions()[0].request;
    EXPECT_EQ(asked.text, "Die gew\xFCnschte Vorwahl ist bereits registriert. M\xF6"
                          "chten Sie den vorhandenen Eintrag durch den aktuelleren ersetzen?");
    EXPECT_EQ(asked.caption, "Korvex Dalvano 3.0");
    EXPECT_EQ(asked.buttons, platform::PromptButtons::YesNoCancel);
    EXPECT_EQ(asked.icon, platform::PromptIcon::Question);
    // Looks at the four adds only, since later dialogs open with a row's texts in them.
    for (const auto& shown : std::vector(m_dialogs.shown.begin(), m_dialogs.shown.begin() + 4))
        EXPECT_EQ(shown.first + shown.second, "") << "added empty";

    // "Ändern" takes the row's texts and puts the answer in its place, unchecked
    EXPECT_FALSE(View().IsItemEnabled(D::kChangePrefix));
    // Row 1 is 0900 without a description. It is given 0190, which row 0 already has, to show that
    // a change may create a duplicate.
    View().ClickRow(D::kPrefixList, 1);
    m_dialogs.Script({ScriptedAddDialogs::Take("gleich", "0190")});
    Press(D::kChangePrefix);
    // The dialog's edits run opposite to the list's columns: the description comes first, then the
    // prefix.
    EXPECT_EQ(m_dialogs.shown.back(), std::make_pair(std::string(), std::string("0900")));
    // Texts are typed here and then cancelled, so the row must keep 0190 and "gleich".
    m_dialogs.Script({ScriptedAddDialogs::Cancel("nein", "0111")});
    Press(D::kChangePrefix);
    // Row 2 is 0137 by now, so 0900 with "zweite" moves up into its place.
    View().ClickRow(D::kPrefixList, 2);
    Press(D::kRemovePrefix);
    EXPECT_EQ(Rows(D::kPrefixList), "0190|ersetzt@2:0;0190|gleich@2:0;0900|zweite@2:0;");
    EXPECT_EQ(m_prompter.Questions().size(), 3u) << "no duplicate check on a change";

    Press(D::kOk);
    // Both 0190 lines come back, in order: neither storing nor loading merges duplicates.
    EXPECT_EQ(Lines(m_settings.GetDialerPreselection()), "0190|ersetzt;0190|gleich;0900|zweite;");
    EXPECT_EQ(Lines(Reloaded()->GetDialerPreselection()), "0190|ersetzt;0190|gleich;0900|zweite;");
}

TEST_F(DialerProtectionDlgTest, APrefixWithoutADigitIsRefusedAndTheDialogOpensAgain)
{
    m_settings.StoreProtectedItem(CSettings::kDialerPreselection,
                                  R::MakePreselectionRecord("0190", "alt"));
    Open(false);
    ShowPage(D::kPagePrefixes);
    // One press runs through all three dialogs: the empty prefix is refused, then "abc", and
    // Cancel ends the loop. The second answer leaves the first edit alone, so "Leer" must still be
    // there when the third dialog opens.
    m_dialogs.Script({ScriptedAddDialogs::Take("Leer", ""), ScriptedAddDialogs::Take({}, "abc"),
                      ScriptedAddDialogs::Cancel()});
    m_prompter.Script({PromptAnswer::Ok, PromptAnswer::Ok});
    Press(D::kAddPrefix);
    EXPECT_EQ(m_dialogs.Left(), 0u);
    ASSERT_EQ(m_dialogs.shown.size(), 3u);
    EXPECT_EQ(m_dialogs.shown[1], std::make_pair(std::string("Leer"), std::string()))
        << "what was typed comes back";
    EXPECT_EQ(m_dialogs.shown[2], std::make_pair(std::string("Leer"), std::string("abc")));
    ASSERT_EQ(m_prompter.Questions().size(), 2u);
    EXPECT_EQ(LastQuestion(),
              std::string(CPrefixListEditor::kNoDigitText) + " [Korvex Dalvano 3.0]");
    EXPECT_EQ(m_prompter.Questions()[0].request.icon, platform::PromptIcon::Warning);
    // After the refusals and the Cancel the list is just as it was before.
    EXPECT_EQ(Rows(D::kPrefixList), "0190|alt@2:0;");

    View().ClickRow(D::kPrefixList, 0);
    // Changing a row follows the same rule: " - " has no digit and is refused, 0137 is taken. The
    // description is never typed, so "alt" stays.
    m_dialogs.Script({ScriptedAddDialogs::Take({}, " - "), ScriptedAddDialogs::Take({}, "0137")});
    m_prompter.Script({PromptAnswer::Ok});
    Press(D::kChangePrefix);
    // Counts from the start of the test: two refusals while adding and one while changing.
    EXPECT_EQ(m_prompter.Questions().size(), 3u);
    EXPECT_EQ(Rows(D::kPrefixList), "0137|alt@2:0;");
    Press(D::kOk);
    EXPECT_EQ(Lines(Reloaded()->GetDialerPreselection()), "0137|alt;");
    // No message box appeared for which the test had not prepared an answer.
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}

TEST_F(DialerProtectionDlgTest, NumbersAreTakenAsTypedThroughTheAddDialog)
{
    m_settings.StoreProtectedItem(CSettings::kValidRasNumbers, R::MakeRecord({"Bank", "089"}));
    Open(false);
    ShowPage(D::kPageNumbers);
    // Unlike prefixes, numbers are not checked for digits: a tab inside is kept, and a dialog
    // taken with both edits empty adds an empty row. The third dialog is cancelled and adds
    // nothing.
    m_dialogs.Script({ScriptedAddDialogs::Take("Oma", "030\t1234"),
                      ScriptedAddDialogs::Take({}, {}), ScriptedAddDialogs::Cancel("x", "y")});
    for (int i = 0; i < 3; ++i)
        Press(D::kAddNumber);
    EXPECT_EQ(Rows(D::kNumberList), "Bank|089@3:0;Oma|030\t1234@3:0;|@3:0;");
    View().ClickRow(D::kNumberList, 0);
    // Only the number is typed, so the name "Bank" has to come from the selected row.
    m_dialogs.Script({ScriptedAddDialogs::Take({}, "0891")});
    Press(D::kChangeNumber);
    EXPECT_EQ(m_dialogs.shown.back(), std::make_pair(std::string("Bank"), std::string("089")));
    // Row 2 is the empty one made above.
    View().ClickRow(D::kNumberList, 2);
    Press(D::kRemoveNumber);
    EXPECT_EQ(Rows(D::kNumberList), "Bank|0891@3:0;Oma|030\t1234@3:0;");
    Press(D::kOk);
    EXPECT_EQ(Names(m_settings.GetValidRasNumbers()), "Bank=0891;Oma=030\t1234;");
    EXPECT_EQ(Names(Reloaded()->GetValidRasNumbers()), "Bank=0891;Oma=030\t1234;")
        << "a tab in a number is no field end";
}

TEST_F(DialerProtectionDlgTest, EntriesAreAllowedOrForbiddenByTheirMenuAndDeletedFromThePhonebook)
{
    MakeEntry("Arbeit", "040", "1");
    MakeEntry("Fremd", "030", "1234");
    // Arbeit is allowed and in the phonebook, Weg is allowed but gone from it, and Fremd has no
    // record and therefore starts as forbidden.
    m_settings.StoreProtectedItem(CSettings::kValidRasEntries,
                                  R::MakeRecord({"Arbeit", "0401", "1"}) +
                                      R::MakeRecord({"Weg", "0555", "1"}));
    Open();
    ShowPage(D::kPageEntries);
    EXPECT_EQ(Rows(D::kEntryList), "Arbeit|0401@0:1;Fremd|0301234@1:0;Weg|0555@0:1;");
    // One choice for each of the next three clicks: allow Fremd, forbid Arbeit, and 0 for closing
    // the menu over Weg.
    View().ScriptMenus({CAllowedEntryList::kAllow, CAllowedEntryList::kForbid, 0});
    View().ClickRow(D::kEntryList, 1);
    EXPECT_TRUE(View().IsItemEnabled(D::kDeleteRasEntry));
    View().RightClickRow(D::kEntryList, 0);
    View().RightClickRow(D::kEntryList, 2); // the menu closed without a pick
    // An allowed row carries image 0 and data 1, a forbidden one image 1 and data 0. The first two
    // rows have changed places in this respect, the third is untouched.
    EXPECT_EQ(Rows(D::kEntryList), "Arbeit|0401@1:0;Fremd|0301234@0:1;Weg|0555@0:1;");
    ASSERT_EQ(View().MenusShown().size(), 3u);
    EXPECT_EQ(View().MenusShown()[0].row, 1);
    EXPECT_EQ(View().MenusShown()[0].entries[0].text, "Erlauben");
    EXPECT_EQ(View().MenusShown()[0].entries[1].text, "Verbieten");

    // an allowed entry that is gone cannot be deleted: its row stays
    Press(D::kDeleteRasEntry);
    EXPECT_EQ(View().GetRowCount(D::kEntryList), 3);
    // The click that selects Fremd opens the menu again; 0 closes it without changing whether the
    // entry is allowed.
    View().ScriptMenus({0});
    View().ClickRow(D::kEntryList, 1);
    Press(D::kDeleteRasEntry);
    // Checked before OK is pressed, so the deletion cannot have waited for the dialog to close.
    EXPECT_FALSE(EntryExists("Fremd")) << "deleted at once";
    EXPECT_TRUE(EntryExists("Arbeit"));
    EXPECT_EQ(Rows(D::kEntryList), "Arbeit|0401@1:0;Weg|0555@0:1;");

    Press(D::kOk);
    EXPECT_EQ(Names(m_settings.GetValidRasEntries()), "Weg=0555;");
    // The getter lists only allowed entries. The stored text shows more: Arbeit keeps a record
    // with flag 0, while the deleted Fremd leaves none.
    std::string text;
    ASSERT_TRUE(m_settings.ReadProtectedItem(CSettings::kValidRasEntries,
                                             m_settings.GetProtectionPassphrase(), text));
    ASSERT_TRUE(CSettings::VerifyItem(text));
    EXPECT_EQ(text, R::MakeRecord({"Arbeit", "0401", "0"}) + R::MakeRecord({"Weg", "0555", "1"}));
}

TEST_F(DialerProtectionDlgTest, TheWatchLevelsAddAndRemoveTheirPagesOnce)
{
    // With all three watches at 0 the tree starts with the two pages that do not depend on a
    // watch.
    for (const char* item :
         {CSettings::kConnectionWatch, CSettings::kRasEntryWatch, CSettings::kAutoStartWatch})
        m_settings.StoreProtectedItem(item, "0");
    Open(false);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Allgemein", "Potentielle Dialervorwahlen"}));
    const std::vector<std::string> all = {"Allgemein", "Potentielle Dialervorwahlen",
                                          "Erlaubte DF\xDC-Verbindungen", "Erlaubte Rufnummern",
                                          "Autostart-Men\xFC"};
    // The connection and phonebook watches share the pages for entries and numbers. Moving between
    // levels above 0, or raising the second watch, must not add them again.
    View().Pick(D::kConnectionWatch, 1);
    View().Pick(D::kConnectionWatch, 3);
    View().Pick(D::kRasEntryWatch, 1);
    EXPECT_EQ(TreeTexts(), std::vector<std::string>(all.begin(), all.begin() + 4));
    View().Pick(D::kAutostartWatch, 1);
    View().Pick(D::kAutostartWatch, 1);
    EXPECT_EQ(TreeTexts(), all);
    View().Pick(D::kConnectionWatch, 0);
    EXPECT_EQ(TreeTexts(), all) << "the phonebook watch still needs them";
    View().Pick(D::kRasEntryWatch, 0);
    // Only when both watches are at 0 do the two shared pages go; the autostart page hangs on its
    // own watch.
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{all[0], all[1], all[4]}));
    // Takes the autostart page out and puts it back before the shared pages return, so those have
    // to be inserted ahead of it.
    View().Pick(D::kAutostartWatch, 0);
    View().Pick(D::kAutostartWatch, 1);
    View().Pick(D::kRasEntryWatch, 2);
    EXPECT_EQ(TreeTexts(), all) << "the autostart page stays last";

    // the main switch makes the levels and the tree usable or not
    Press(D::kProtection);
    for (int id : {D::kConnectionWatch, D::kRasEntryGroup, D::kAutostartWatch, D::kTree})
        EXPECT_FALSE(View().IsItemEnabled(id)) << id;
    // The second press turns protection on again, so the levels are stored from usable controls.
    Press(D::kProtection);
    EXPECT_TRUE(View().IsItemEnabled(D::kTree));
    Press(D::kOk);
    EXPECT_EQ(m_settings.GetConnectionWatch(), 0);
    EXPECT_EQ(m_settings.GetRasEntryWatch(), 2);
    EXPECT_EQ(m_settings.GetAutoStartWatch(), 1);

    // levels no list offers: none selected, and OK stores the defaults
    m_settings.StoreProtectedItem(CSettings::kConnectionWatch, "7");
    // Each list ends below its stored value or starts above it: the connection levels run from 0
    // to 3, the phonebook ones from 0 to 2 and the autostart ones from 0 to 1.
    m_settings.StoreProtectedItem(CSettings::kRasEntryWatch, "-1");
    m_settings.StoreProtectedItem(CSettings::kAutoStartWatch, "2");
    Open(false);
    EXPECT_EQ(View().GetSelectedRow(D::kConnectionWatch), -1);
    Press(D::kOk);
    const auto reloaded = Reloaded();
    // The defaults are 3, 2 and 1, the highest level of each list.
    EXPECT_EQ(reloaded->GetConnectionWatch(), 3);
    EXPECT_EQ(reloaded->GetRasEntryWatch(), 2);
    EXPECT_EQ(reloaded->GetAutoStartWatch(), 1);
}

TEST_F(DialerProtectionDlgTest, TheExpertPageDeletesOnlyTheListedFileOrValue)
{
    const std::string startup = GetUserShellFolder("Startup");
    ASSERT_TRUE(platform::MakeDirectories(startup));
    // The blank in the name matters: a path treated as a command line would end there and hit the
    // neighbouring file instead.
    const std::string listed = startup + "/Dialer.x y";
    const std::string beside = startup + "/Dialer.x"; // the listed path cut at its blank
    const std::string outside = m_root.File("Briefe.txt");
    for (const std::string& file : {listed, beside, outside})
        ASSERT_TRUE(platform::AtomicReplace(file, "x"));
    // a value name longer than a list cell holds, and one named by its cut
    const std::string longName(600, 'L');
    // A list cell holds 511 characters, so the 600-character name looks exactly like this one on
    // screen. Both exist as values, which shows which of them gets deleted.
    const std::string cutName(511, 'L');
    for (const std::string& name : {longName, cutName})
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser, kRunKey, name,
                                                "dialer.exe"),
                  platform::RegResult::Success);
    // Five rows in this order: a file that can be deleted, one outside the folder, one that is
    // missing, the long value name and a value that does not exist. The row numbers below rely on
    // it.
    m_autostart.push_back(std::make_unique<CAutostartItem>("Dialer", listed, 7));
    m_autostart.push_back(std::make_unique<CAutostartItem>("Briefe", outside, 7));
    m_autostart.push_back(std::make_unique<CAutostartItem>("Fehlt", startup + "/fehlt", 7));
    m_autostart.push_back(std::make_unique<CAutostartItem>(longName, "dialer.exe", 4));
    m_autostart.push_back(std::make_unique<CAutostartItem>("Weg", "weg.exe", 4));
    Open(false);
    ShowPage(D::kPageAutostart);
    EXPECT_FALSE(View().IsItemShown(D::kDeleteFile)) << "not in expert mode";

    // The first press on the expert box is answered with No and must leave it unchecked; the
    // second gets Yes and brings up the delete buttons.
    m_prompter.Script({PromptAnswer::No, PromptAnswer::Yes});
    Press(D::kExpert);
    EXPECT_FALSE(View().IsChecked(D::kExpert)) << "No: unchecked";
    EXPECT_FALSE(View().IsItemShown(D::kDeleteValue));
    Press(D::kExpert);
    EXPECT_EQ(m_prompter.Questions()[0].request.text, platform::ProgramString(5125));
    EXPECT_TRUE(View().IsItemShown(D::kDeleteFile));
    EXPECT_TRUE(View().IsItemShown(D::kDeleteValue));

    // A file row offers only the file button; a registry row further down offers only the other
    // one.
    View().ClickRow(D::kAutostartList, 0);
    EXPECT_FALSE(View().IsItemEnabled(D::kDeleteValue));
    m_prompter.Script({PromptAnswer::No, PromptAnswer::Yes});
    Press(D::kDeleteFile);
    EXPECT_EQ(LastQuestion(), "Wollen Sie die Datei " + listed + " wirklich l\xF6schen ? [Frage]");
    EXPECT_TRUE(platform::FileExists(listed)) << "No deletes nothing";
    Press(D::kDeleteFile);
    EXPECT_FALSE(platform::FileExists(listed));
    EXPECT_TRUE(platform::FileExists(beside));
    // The deleted file's row is gone, so every later row number is one lower than in the order of
    // insertion.
    ASSERT_EQ(View().GetRowCount(D::kAutostartList), 4);

    // a file outside its startup folder stays, and says so
    View().ClickRow(D::kAutostartList, 0);
    m_prompter.Script({PromptAnswer::Yes, PromptAnswer::Ok});
    Press(D::kDeleteFile);
    EXPECT_TRUE(platform::FileExists(outside));
    EXPECT_EQ(LastQuestion(), "Die Datei " + outside +
                                  " konnte nicht gel\xF6scht werden\n\nSie liegt nicht direkt "
                                  "im Autostart-Ordner. [Fehler]");
    // a file that is gone already changes nothing
    View().ClickRow(D::kAutostartList, 1);
    m_prompter.Script({PromptAnswer::Yes});
    // Remembered to show that just the question appears for a missing file and no error box
    // follows.
    const size_t asked = m_prompter.Questions().size();
    Press(D::kDeleteFile);
    EXPECT_EQ(m_prompter.Questions().size(), asked + 1);
    EXPECT_EQ(View().GetRowCount(D::kAutostartList), 4);

    View().ClickRow(D::kAutostartList, 2);
    EXPECT_TRUE(View().IsItemEnabled(D::kDeleteValue));
    EXPECT_FALSE(View().IsItemEnabled(D::kDeleteFile));
    // The cell shows only the cut name, so the question and the deletion must take the name from
    // the autostart item and not from the list.
    EXPECT_EQ(View().GetRowText(D::kAutostartList, 2, 0), cutName) << "the cell is cut";
    m_prompter.Script({PromptAnswer::Yes});
    Press(D::kDeleteValue);
    EXPECT_EQ(LastQuestion(),
              "Achtung! \xC4nderungen in der Windows-Registry k\xF6nnen Ihr System ernsthaft "
              "sch\xE4"
              "digen.\n\nWollen Sie den Registry-Eintrag " +
                  std::string(kRunKey) + "\\" + longName + " wirklich l\xF6schen? [Frage]");
    std::string command;
    EXPECT_NE(
        platform::Registry::ReadText(platform::RegRoot::CurrentUser, kRunKey, longName, command),
        platform::RegResult::Success);
    // Had the cell's text been used, this value would be gone and the long one still there.
    EXPECT_EQ(
        platform::Registry::ReadText(platform::RegRoot::CurrentUser, kRunKey, cutName, command),
        platform::RegResult::Success)
        << "a value named by the cut text stays";
    ASSERT_EQ(View().GetRowCount(D::kAutostartList), 3);

    // Row 2 is now Weg, which was never written to the registry. Its deletion fails, a warning
    // follows the question, and the row stays.
    View().ClickRow(D::kAutostartList, 2);
    m_prompter.Script({PromptAnswer::Yes, PromptAnswer::Ok});
    Press(D::kDeleteValue);
    EXPECT_EQ(LastQuestion(),
              std::string("Eintrag ") + kRunKey + "\\Weg konnte nicht gel\xF6scht werden [Fehler]");
    EXPECT_EQ(m_prompter.Questions().back().request.icon, platform::PromptIcon::Warning);
    EXPECT_EQ(View().GetRowCount(D::kAutostartList), 3);

    Press(D::kCancel);
    // Expert mode was confirmed with Yes above, but Cancel throws that away with the other
    // settings.
    EXPECT_EQ(m_settings.GetExpertMode(), 0);
    EXPECT_FALSE(platform::FileExists(listed)) << "what was deleted stays deleted";
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}
