/*
 * Covers the program's own startup shortcut, the list of known autostart entries, the sources such
 * entries come from, and small helpers for text and list cells. SetAutostartLink creates or
 * removes a desktop file and enters a new one in the list registered through SetMainAutostartList.
 * That registration is static and shared by the CSettings objects, so it must be cleared before a
 * test's local list goes out of use.
 */
#include "settings/ShellHelpers.h"
#include "settings/AutostartItem.h"
#include "settings/Settings.h"

#include "platform/base/Files.h"
#include "platform/loop/HeadlessDialogView.h"
#include "platform/shell/Shell.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <dirent.h>

using platform::Registry;
using platform::RegResult;
using platform::RegRoot;

namespace
{
class ShellHelpersTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The folder has a space in it, to test the quoting in the shortcut, and ends in a
        // backslash, which must not reach the command line.
        ASSERT_EQ(RegResult::Success,
                  Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath, "PATH",
                                      "/opt/dal vano\\"));
    }
    // Runs even when a failed assertion leaves a test early, so the static pointer to its local
    // list does not reach the next test.
    void TearDown() override { CSettings::SetMainAutostartList(nullptr); }
    // A folder that can't be opened counts as empty, which the tests use before the first shortcut
    // exists. Names with a leading dot are skipped, and with them the entries for the folder
    // itself and its parent.
    int FilesIn(const std::string& dir)
    {
        int n = 0;
        if (DIR* d = opendir(dir.c_str()))
        {
            while (dirent* e = readdir(d))
                n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }
    platform::test::TempRoot m_root;
};
} // namespace

// A run that is killed never stores its known lists at its end: its own
// shortcut must be stored as known when it is made, or the next start warns
// of it as of a dialer's.
TEST_F(ShellHelpersTest, TheOwnShortcutIsStoredAsKnownWhenItIsMade)
{
    // One entry is already known, so the test also shows that the whole list is stored and not
    // just the new shortcut.
    CAutostartList known;
    known.push_back(std::make_unique<CAutostartItem>("xdg-user-dirs", "/etc/xdg/autostart/x", 8));
    CSettings::SetMainAutostartList(&known);
    CSettings settings;
    settings.SetAutostartLink(true);
    // From here on the result can come from the store alone, which the new settings object below
    // reads.
    CSettings::SetMainAutostartList(nullptr);

    CSettings next;
    std::string text;
    ASSERT_TRUE(
        next.ReadProtectedItem(CSettings::kMyAutostart, next.GetProtectionPassphrase(), text));
    CAutostartList stored;
    ASSERT_TRUE(CSettings::ParseMyAutostart(text, stored));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->GetName(), "xdg-user-dirs");
    EXPECT_EQ(stored[1]->GetName(), "Dalvano");
    EXPECT_EQ(stored[1]->GetPath(), m_root.File("config/autostart") + "/Dalvano.desktop");
    // Type 7 is the user's startup folder, the one GetSourceFolder(7) returns.
    EXPECT_EQ(stored[1]->GetType(), 7);
}

TEST_F(ShellHelpersTest, StartupShortcutIsMadeOnceAndKnownToTheWatch)
{
    CSettings settings;
    const std::string autostart = m_root.File("config/autostart");
    EXPECT_FALSE(settings.HasAutostartLink());
    settings.SetAutostartLink(false); // nothing to remove: nothing happens
    EXPECT_EQ(FilesIn(autostart), 0);

    CAutostartList known;
    CSettings::SetMainAutostartList(&known);
    settings.SetAutostartLink(true);
    // The second call must neither create another file nor add another entry to the list.
    settings.SetAutostartLink(true);
    EXPECT_TRUE(settings.HasAutostartLink());
    EXPECT_EQ(FilesIn(autostart), 1);
    ASSERT_EQ(known.size(), 1u);
    EXPECT_EQ(known[0]->GetName(), "Dalvano");
    EXPECT_EQ(known[0]->GetPath(), autostart + "/Dalvano.desktop");
    EXPECT_EQ(known[0]->GetType(), 7);
    std::string entry;
    ASSERT_TRUE(platform::ReadWholeFile(autostart + "/Dalvano.desktop", entry));
    // the program as installed, not its Windows name
    EXPECT_NE(entry.find("\nExec=\"/opt/dal vano/Dalvano\" -m\n"), std::string::npos) << entry;

    // a second instance asks the same main window and adds nothing twice
    CSettings other;
    // The entry is given under its Windows link name but is recognised as the desktop file already
    // in the list.
    other.AddOwnAutostartEntry("Dalvano", autostart + "\\Dalvano.lnk");
    EXPECT_EQ(known.size(), 1u);

    settings.SetAutostartLink(false);
    EXPECT_FALSE(settings.HasAutostartLink());
    EXPECT_EQ(FilesIn(autostart), 0);

    CSettings::SetMainAutostartList(nullptr); // before the main window exists
    settings.SetAutostartLink(true);
    EXPECT_TRUE(settings.HasAutostartLink());
    // The one entry dates from the first part of the test: removing the shortcut left it in the
    // list, and with no list registered the new shortcut adds nothing.
    EXPECT_EQ(known.size(), 1u);
}

TEST_F(ShellHelpersTest, ShellLinksFoldersAndRegistryValues)
{
    const std::string link = m_root.File("etc") + "\\autostart\\Tolvi Updater.lnk";
    EXPECT_EQ(CreateShellLink("/opt/d/TolviUpd", link, "", "-p"), 0);
    EXPECT_TRUE(platform::ShortcutExists(link));
    // An empty target is refused with the failure code, although the same link was made
    // successfully just before.
    EXPECT_EQ(CreateShellLink("", link, "", ""), kShellLinkFailed);
    EXPECT_EQ(GetUserShellFolder("Startup"), m_root.File("config/autostart"));
    EXPECT_EQ(GetCommonShellFolder("Common Startup"), m_root.File("etc/autostart"));
    EXPECT_EQ(CAutostartItem::GetSourceFolder(6), m_root.File("etc/autostart"));
    EXPECT_EQ(CAutostartItem::GetSourceFolder(7), m_root.File("config/autostart"));
    // Types 0 to 5 name registry keys and have no folder; 6 and 7 are folders and have no key, as
    // the check with type 6 below shows.
    EXPECT_EQ(CAutostartItem::GetSourceFolder(0), "");

    const std::pair<int, const char*> sources[] = {
        {0, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {1, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"},
        {2, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx"},
        {3, "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\RunServices"},
        {4, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
        {5, "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"}};
    for (const auto& [type, full] : sources)
    {
        RegRoot root;
        std::string path;
        ASSERT_TRUE(CAutostartItem::GetSourceKey(type, root, path));
        EXPECT_EQ(std::string(Registry::RootName(root)) + "\\" + path, full);
    }
    RegRoot root;
    std::string path;
    EXPECT_FALSE(CAutostartItem::GetSourceKey(6, root, path));
    EXPECT_EQ(CAutostartItem().GetType(), -1);

    CAutostartItem::GetSourceKey(4, root, path);
    ASSERT_EQ(Registry::WriteText(root, path, "Tray", "/usr/bin/tray"), RegResult::Success);
    EXPECT_TRUE(DeleteRegistryValue(root, path, "Tray"));
    // The result tells whether something was deleted, so a second attempt and a missing key both
    // give false.
    EXPECT_FALSE(DeleteRegistryValue(root, path, "Tray"));
    EXPECT_FALSE(DeleteRegistryValue(root, "Software\\Missing", "Tray"));
}

TEST(ShellHelpers, DigitsAndCommas)
{
    EXPECT_EQ(KeepDigits("+49 (030) 123/45-6"), "49030123456");
    // The two bytes are the superscript digits two and three in Latin-1, which must not pass as
    // digits.
    EXPECT_EQ(KeepDigits("\xb2\xb3 abc"), "");
    struct Case
    {
        const char* text;
        const char* first;
        const char* second;
    };
    // The last comma decides, so "0190,Dialer,alt" splits before "alt". Without a comma the second
    // output is not touched and keeps its earlier text, here "vorher".
    const Case cases[] = {{"0190,", "0190", ""},
                          {"0190,Dialer,alt", "0190,Dialer", "alt"},
                          {"ohne Komma", "ohne Komma", "vorher"},
                          {",x", "", "x"}};
    for (const auto& c : cases)
    {
        std::string first = "vorher", second = "vorher";
        SplitAtLastComma(c.text, first, second);
        EXPECT_EQ(first, c.first) << c.text;
        EXPECT_EQ(second, c.second) << c.text;
    }
    std::string same = "a,b";
    std::string second;
    // The source is also the first output, so the part after the comma has to be taken before the
    // source is overwritten.
    SplitAtLastComma(same, same, second);
    EXPECT_EQ(same + "|" + second, "a|b");
}

TEST(ShellHelpers, AListCellWidensItsColumnOnlyForAWiderText)
{
    constexpr int kList = 1202;
    platform::HeadlessDialogView headless;
    platform::DialogView& view = headless;
    view.InsertColumn(kList, 0, "Eintrag", 100);
    view.InsertColumn(kList, 1, "Anwendung", 100);
    // Text for column 0 inserts a new row at the given index and sets its image; text for another
    // column goes into the row that is there.
    SetListCellText("kurz", view, kList, 0, 0, 1);
    ASSERT_EQ(view.GetRowCount(kList), 1);
    EXPECT_EQ(view.GetRowImage(kList, 0), 1);
    EXPECT_EQ(view.GetColumnWidth(kList, 0), 100);
    const std::string wide(40, 'x');
    SetListCellText(wide, view, kList, 0, 1, -1);
    EXPECT_EQ(view.GetRowText(kList, 0, 1), wide);
    // The column grows to the width of the text plus 24, while the short text above left it at
    // 100.
    EXPECT_EQ(view.GetColumnWidth(kList, 1), view.GetTextWidth(kList, wide) + 24);
    // Index 0 is in use already, so the old row moves down. The text is cut from 600 to 511
    // characters.
    SetListCellText(std::string(600, 'y'), view, kList, 0, 0, 0);
    EXPECT_EQ(view.GetRowCount(kList), 2);
    EXPECT_EQ(view.GetRowText(kList, 0, 0).size(), 511u) << "a new row in front";
}
