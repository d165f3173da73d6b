/*
 * Checks the registry records of installed components: adding, listing and deleting them, reading
 * single values, and building the uninstall list from them. CComponentRegistry works below one
 * base key that SetBase can move, while the tests also write raw values past it to create
 * incomplete or nested keys. The fixture creates the default base first, because a record is
 * refused when its base is missing. One test takes the write permission from the store file, to
 * see that reads go on and changes are refused.
 */
#include "updater/core/ComponentRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::RegAccess;
using platform::Registry;
using platform::RegistryKey;
using platform::RegResult;
using platform::RegRoot;

namespace
{
// A std::string and not a plain literal pointer, so that the tests can append sub paths with +.
const std::string kBase = CComponentRegistry::kDefaultBase;

class Components : public testing::Test
{
  protected:
    void SetUp() override
    {
        // AddComponent does not create a missing base, so without this key the records below would
        // be refused.
        RegistryKey key;
        ASSERT_EQ(RegistryKey::Create(RegRoot::LocalMachine, kBase, key), RegResult::Success);
    }

    platform::test::TempRoot m_root;
};
} // namespace

TEST_F(Components, AddEnumerateAndDelete)
{
    CComponentRegistry reg;
    // The arguments are key, version, path, uninstall command and date. The last two may be empty,
    // the first three may not.
    EXPECT_TRUE(reg.AddComponent("Dalvano", "3,0,0,3", "/opt/d/Dalvano.exe", "", "1600000000"));
    EXPECT_TRUE(reg.AddComponent("Ravik", "3,0,0,1", "/opt/d/Ravik.dll", "regsvr32 /u %P%", ""));
    // a folder key for a sub path, and a half record (no version) beside them
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, kBase + "\\Help\\hilfe", "Path", "/x"),
              RegResult::Success);
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, kBase + "\\half", "Path", "/y"),
              RegResult::Success);
    // missing arguments are refused
    EXPECT_FALSE(reg.AddComponent("", "1", "/p", "", ""));
    EXPECT_FALSE(reg.AddComponent("k", "", "/p", "", ""));
    EXPECT_FALSE(reg.AddComponent("k", "1", "", "", ""));

    std::vector<CComponentRecord> records;
    std::vector<std::string> others;
    // The result counts complete records only. Keys without both a path and a version go into
    // others, and only direct children are looked at: Help\hilfe shows up as "Help".
    ASSERT_EQ(reg.Enumerate(records, others), 2);
    EXPECT_EQ(records[0].m_strKey, "Dalvano");
    EXPECT_EQ(records[0].m_strPath, "/opt/d/Dalvano.exe");
    EXPECT_EQ(records[0].m_strVersion, "3,0,0,3");
    EXPECT_EQ(records[0].m_strUninstall, "");
    EXPECT_EQ(records[1].m_strUninstall, "regsvr32 /u %P%");
    // The order ignores case: "half" comes before "Help", although a plain byte comparison would
    // put the capital H first, and Help was written first.
    EXPECT_EQ(others, (std::vector<std::string>{"half", "Help"}));

    // the values as other programs read them; no "Uninstall" when there is none
    std::string text;
    // Read past the class on purpose, to pin down the value names and the text form in which the
    // date is stored.
    ASSERT_EQ(Registry::ReadText(RegRoot::LocalMachine, kBase + "\\Dalvano", "Date", text),
              RegResult::Success);
    EXPECT_EQ(text, "1600000000");
    EXPECT_EQ(Registry::ReadText(RegRoot::LocalMachine, kBase + "\\Dalvano", "Uninstall", text),
              RegResult::NotFound);
    // a new version without a command loses the old one
    EXPECT_TRUE(reg.AddComponent("Ravik", "3,0,0,2", "/opt/d/Ravik.dll", "", ""));
    CComponentRecord record;
    // The record is replaced as a whole: the version is the new one and the earlier regsvr32
    // command must not linger.
    ASSERT_TRUE(reg.ReadRecord("Ravik", record));
    EXPECT_EQ(record.m_strVersion, "3,0,0,2");
    EXPECT_EQ(record.m_strUninstall, "");

    EXPECT_TRUE(reg.DeleteComponent("Dalvano"));
    EXPECT_FALSE(reg.ReadRecord("Dalvano", record));
    EXPECT_FALSE(reg.DeleteComponent(""));
    EXPECT_FALSE(reg.ReadRecord("", record));
    // Only Ravik is left as a complete record; the vectors from the first call are used again.
    EXPECT_EQ(reg.Enumerate(records, others), 1);
}

TEST_F(Components, MissingBaseAndSwitchingBases)
{
    CComponentRegistry reg;
    // The fixture creates kBase alone, so this key below it does not exist, and opening it must
    // not create it.
    reg.SetBase(kBase + "\\nowhere");
    EXPECT_FALSE(reg.Open());
    EXPECT_FALSE(reg.AddComponent("a", "1", "/a", "", ""));
    std::vector<CComponentRecord> records;
    std::vector<std::string> others;
    // A base that cannot be opened counts as an empty one; there is no separate error value.
    EXPECT_EQ(reg.Enumerate(records, others), 0);

    // A path and a version written by hand are enough for a record; date and uninstall command are
    // optional.
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, kBase + "\\lang\\a", "Path", "/l/a.dll"),
              RegResult::Success);
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, kBase + "\\lang\\a", "Version", "2"),
              RegResult::Success);
    reg.SetBase(kBase + "\\lang");
    CComponentRecord record;
    ASSERT_TRUE(reg.ReadRecord("a", record));
    EXPECT_EQ(record.m_strPath, "/l/a.dll");
    reg.SetBase(kBase);
    // "a" exists only below lang, so finding it here would mean that the earlier base was still in
    // use.
    EXPECT_FALSE(reg.ReadRecord("a", record));
}

TEST_F(Components, ReadOnlyStoreReadsButRefusesWrites)
{
    CComponentRegistry writer;
    ASSERT_TRUE(writer.AddComponent("Dalvano", "3", "/opt/d/Dalvano.exe", "", ""));
    const std::string store = Registry::StorePath();
    // Owner read only: the file can still be loaded, but no longer written.
    ASSERT_EQ(chmod(store.c_str(), 0400), 0);

    // Opened after the permission change, so that it meets the store as read-only from the start.
    CComponentRegistry reg;
    ASSERT_TRUE(reg.Open());
    EXPECT_TRUE(reg.IsReadOnly());
    CComponentRecord record;
    EXPECT_TRUE(reg.ReadRecord("Dalvano", record));
    EXPECT_FALSE(reg.AddComponent("Ravik", "1", "/opt/d/Ravik.dll", "", ""));
    EXPECT_FALSE(reg.DeleteComponent("Dalvano"));
    EXPECT_FALSE(CUpdaterRegistry::WriteString(RegRoot::LocalMachine, kBase, "x", "y"));

    // a tree that cannot be deleted answers at once instead of retrying for ever
    RegistryKey parent;
    ASSERT_EQ(RegistryKey::Open(RegRoot::LocalMachine, "Software\\KORVX", RegAccess::Read, parent),
              RegResult::Success);
    // The answer has to be the error itself. A loop that deletes until nothing is left would not
    // end here, as the key stays where it is.
    EXPECT_EQ(CUpdaterRegistry::DeleteKeyTree(parent, "Dalvano"), RegResult::AccessDenied);
    // Write permission comes back before the final read, which shows that the refused delete left
    // the record in place.
    ASSERT_EQ(chmod(store.c_str(), 0600), 0);
    EXPECT_TRUE(reg.ReadRecord("Dalvano", record));
}

TEST_F(Components, DeleteKeyTreeRemovesEverythingBelow)
{
    // Writing a value creates the keys on the way to it. That gives a tree with two levels below
    // "a", and with b and b2 one name that is the beginning of another.
    for (const char* key : {"\\a\\b\\c", "\\a\\b2", "\\a\\z"})
        ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, kBase + key, "v", "1"),
                  RegResult::Success);
    // The tree is deleted through its parent, which needs write access and must itself remain.
    RegistryKey parent;
    ASSERT_EQ(RegistryKey::Open(RegRoot::LocalMachine, kBase, RegAccess::Write, parent),
              RegResult::Success);
    EXPECT_EQ(CUpdaterRegistry::DeleteKeyTree(parent, "a"), RegResult::Success);
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, kBase + "\\a"));
    EXPECT_TRUE(Registry::KeyExists(RegRoot::LocalMachine, kBase));
    // A tree that is already gone is reported as NotFound, not as a success.
    EXPECT_EQ(CUpdaterRegistry::DeleteKeyTree(parent, "a"), RegResult::NotFound);
}

TEST_F(Components, SingleValuesWithDefaults)
{
    const std::string key = "Software\\KORVX\\Dalvano\\TolviUpd";
    // Nothing has been written yet, so the caller's default comes back.
    EXPECT_EQ(CUpdaterRegistry::ReadDword(RegRoot::CurrentUser, key, "HintNrLink", 42), 42u);
    EXPECT_TRUE(CUpdaterRegistry::WriteDword(RegRoot::CurrentUser, key, "HintNrLink", 7));
    EXPECT_EQ(CUpdaterRegistry::ReadDword(RegRoot::CurrentUser, key, "HintNrLink", 42), 7u);
    CUpdaterRegistry reg;
    // Without a key the member function gives 0 and ignores the default of 42; the default counts
    // only once SetKey has been called.
    EXPECT_EQ(reg.ReadDword("HintNrLink", 42), 0u); // no key set
    reg.SetKey(RegRoot::CurrentUser, key);
    EXPECT_EQ(reg.ReadDword("HintNrLink", 42), 7u);

    EXPECT_EQ(CUpdaterRegistry::ReadString(RegRoot::CurrentUser, key, "/desk/x.lnk", "none"),
              "none");
    // A value name may be a whole path: slashes do not split it into keys, as only the backslash
    // does that.
    EXPECT_TRUE(CUpdaterRegistry::WriteString(RegRoot::CurrentUser, key, "/desk/x.lnk", "x.exe"));
    EXPECT_EQ(CUpdaterRegistry::ReadString(RegRoot::CurrentUser, key, "/desk/x.lnk", "none"),
              "x.exe");
    // a text is not a number
    EXPECT_EQ(CUpdaterRegistry::ReadDword(RegRoot::CurrentUser, key, "/desk/x.lnk", 3), 3u);
    EXPECT_EQ(CUpdaterRegistry::DeleteValue(RegRoot::CurrentUser, key, "/desk/x.lnk"),
              RegResult::Success);
    // The second attempt tells a value that is missing from one that was just removed.
    EXPECT_EQ(CUpdaterRegistry::DeleteValue(RegRoot::CurrentUser, key, "/desk/x.lnk"),
              RegResult::NotFound);
}

TEST_F(Components, UninstallListWalksFoldersDepthFirst)
{
    CComponentRegistry reg;
    ASSERT_TRUE(reg.AddComponent("Dalvano", "3,0,0,3", "/opt/d/Dalvano.exe", "", "1600000000"));
    // The file name is written in another case than the key, so that the check for the updater
    // below has to ignore case.
    ASSERT_TRUE(reg.AddComponent("TolviUpd", "3,0,0,3", "/opt/d/tolviupd.EXE", "", ""));
    RegistryKey help;
    // Created by hand, since SetBase and AddComponent do not make the folder keys. Help and de
    // carry no path or version and so are folders, not components.
    ASSERT_EQ(RegistryKey::Create(RegRoot::LocalMachine, kBase + "\\Help\\de", help),
              RegResult::Success);
    reg.SetBase(kBase + "\\Help\\de");
    ASSERT_TRUE(reg.AddComponent("hilfe", "1", "/opt/d/Help/de/hilfe.chm", "del %P%", "12"));

    CUpdaterApp app;
    CModuleList list;
    // Records directly in the base come first, then those of the folders below it.
    ASSERT_EQ(app.BuildUninstallList(list), 3);
    // The module's id is the file name from the stored path and not the registry key; the rest of
    // the path becomes the folder.
    EXPECT_EQ(list[0].m_strId, "Dalvano.exe");
    EXPECT_EQ(list[0].m_strPath, "/opt/d");
    EXPECT_EQ(list[0].m_strLocalVersion, "3,0,0,3");
    // Stored as text, the date arrives here as a number.
    EXPECT_EQ(list[0].m_nLocalDate, 1600000000);
    EXPECT_EQ(list[0].m_strRegistryBase, kBase);
    EXPECT_EQ(list[0].m_bQueue, 0);
    // The updater keeps its place in the middle of the list; only m_bQueue sets it apart from the
    // others.
    EXPECT_EQ(list[1].m_strId, "tolviupd.EXE");
    EXPECT_EQ(list[1].m_bQueue, 1); // the updater itself goes last, by batch
    EXPECT_EQ(list[2].m_strId, "hilfe.chm");
    EXPECT_EQ(list[2].m_strPath, "/opt/d/Help/de");
    EXPECT_EQ(list[2].m_strUninstall, "del %P%");
    EXPECT_EQ(list[2].m_nLocalDate, 12);
    // Each module carries the base in which its record was found, so one from a subfolder can be
    // told from one in the default base.
    EXPECT_EQ(list[2].m_strRegistryBase, kBase + "\\Help\\de");
}
