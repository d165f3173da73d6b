/*
 * Tests how CUpdaterApp turns an XML module list into CUpdateModule entries and how it then picks
 * the entries to work on. The fixture gives each test its own temporary root and an app with a set
 * language and OS class. The reading tests lay out any registry records or files they need, call
 * ReadModuleList, and then look at m_modules, the notice fields and the log. The log counts as a
 * result because a refused entry leaves no module behind, only its message. The selection tests
 * fill m_modules by hand, so they depend on no list file.
 */
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"

#include <gtest/gtest.h>

#include <algorithm>

using platform::Registry;
using platform::RegResult;
using platform::RegRoot;

namespace
{
const std::string kData = DALVANO_TEST_DATA;

class ModuleList : public testing::Test
{
  protected:
    void SetUp() override
    {
        // 7 picks the "de" entries of a list; the language test replaces it with 12 and 9.
        m_app.m_nLanguage = 7;
        // Selection holds this class against a module's winver. The values fit a bit mask: winver
        // 7 contains the bit 4 and passes, winver 2 does not and is left out.
        m_app.m_nOsClass = 4;
    }

    // Looks for a part of a line in everything GetLogLines returns. It shows that a message was
    // written, not which call wrote it or how often.
    bool Logged(const std::string& part) const
    {
        const std::vector<std::string> lines = m_app.GetLogLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    // Returns void because the ASSERT macros leave their function with a plain return. A failed
    // write therefore ends Record, not the test that called it.
    void Record(const std::string& base, const std::string& key, const std::string& path)
    {
        ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, base + "\\" + key, "Path", path),
                  RegResult::Success);
        ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, base + "\\" + key, "Version", "1.0"),
                  RegResult::Success);
    }

    // Must stay above m_app, so that it is built first and destroyed last. The app takes its
    // temporary folder from the root during construction: the macro test finds m_strTempPath
    // filled without having set it.
    platform::test::TempRoot m_root;
    CUpdaterApp m_app;
};
} // namespace

TEST_F(ModuleList, ReadsModulesLinksAndTheNotice)
{
    // Has to be written before the list is read, since the main module's folder is taken from it
    // during reading.
    ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0", "PATH",
                                  m_root.File("inst")),
              RegResult::Success);
    // The value ends in a slash, yet the desktop link is expected as /desk/Dalvano.lnk, with a
    // single slash at the joint.
    ASSERT_EQ(
        Registry::WriteText(RegRoot::LocalMachine,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            "Common Desktop", "/desk/"),
        RegResult::Success);
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/basic.xml"));
    EXPECT_EQ(m_app.m_strListVersion, "3.0.1");
    ASSERT_EQ(m_app.m_modules.GetSize(), 3u);

    const CUpdateModule& main = m_app.m_modules[0];
    EXPECT_EQ(main.m_strId, "Dalvano.exe");
    EXPECT_EQ(main.m_strRemoteVersion, "3,0,0,3");
    EXPECT_EQ(main.m_nFileSize, 123456);
    EXPECT_EQ(main.m_nRemoteDate, 1600000000);
    EXPECT_EQ(main.m_strPath, m_root.File("inst"));
    // %P% is still in the stored command: reading the list does not replace it.
    EXPECT_EQ(main.m_strInstall, "regsvr32 /s %P%");
    EXPECT_EQ(main.m_strUninstall, "regsvr32 /u /s %P%");
    EXPECT_EQ(main.m_strSha256, "8f434346648f6b96df89dda901c5176b10a6d83961dd3c1ac88b59b2dc327aa4");
    EXPECT_EQ(main.m_bRun, 1);
    EXPECT_EQ(main.m_nWinver, 7);
    // "en" for everybody, "de" for German users, "fr" not; a link without folder is dropped
    ASSERT_EQ(main.m_links.size(), 2u);
    EXPECT_EQ(main.m_links[0].m_strPath, "/desk/Dalvano.lnk");
    EXPECT_EQ(main.m_links[0].m_strArguments, "-m");
    EXPECT_EQ(main.m_links[1].m_strPath,
              GetCommonShellFolder("Common Programs") + "/Korvex/Dalvano/Dalvano Hilfe.lnk");
    EXPECT_TRUE(Logged(" ERR! XML-Version-File Parsing-Unknwon Tag: colour"));
    EXPECT_TRUE(Logged("Dalvano.exe: Using   Dalvano Path " + m_root.File("inst")));

    // an element with an id and nothing inside is skipped; nesting does not matter
    EXPECT_TRUE(Logged(" ERR! Error: No Childs of Module!"));
    const CUpdateModule& lang = m_app.m_modules[1];
    EXPECT_EQ(lang.m_strId, "lang.dll");
    EXPECT_EQ(lang.m_bQueue, 1);
    EXPECT_EQ(lang.m_bExist, 1);
    EXPECT_EQ(lang.m_bRunCond, 1);
    EXPECT_EQ(lang.m_bRun, 0);
    EXPECT_EQ(lang.m_nWinver, 2);
    EXPECT_EQ(lang.m_strPath, GetSystemFolder());
    // The installed name need not be the id. The module lang.dll lies as sprache.dll in the
    // subfolder lang below m_strPath.
    EXPECT_EQ(lang.GetInstalledPath(), GetSystemFolder() + "/lang/sprache.dll");

    EXPECT_EQ(m_app.m_modules[2].m_strPath, "/opt/elsewhere");
    EXPECT_EQ(m_app.m_modules[2].m_nFileSize, 12);

    // the last suitable address wins; texts come in Windows-1252
    EXPECT_EQ(m_app.m_nNoticeId, 5);
    EXPECT_EQ(m_app.m_strNoticeUrl, "https://a/2");
    EXPECT_EQ(m_app.m_strNoticeLabel, "Hinweis f\xFCr Sie");
    EXPECT_TRUE(Logged(" ERR! Error: No Childs of msg!"));
}

// Reads lists again and again with one app, so it also checks that each read starts afresh.
TEST_F(ModuleList, NoticeAndLinksFollowTheLanguage)
{
    m_app.m_nLanguage = 12;
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/basic.xml"));
    ASSERT_EQ(m_app.m_modules[0].m_links.size(), 2u);
    EXPECT_EQ(m_app.m_modules[0].m_links[1].m_strPath,
              GetCommonShellFolder("Common Startup") + "/Dalvano.lnk");
    // No address suits language 12, which leaves the field empty rather than falling back to
    // another language.
    EXPECT_EQ(m_app.m_strNoticeUrl, "");

    m_app.m_nLanguage = 9;
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/basic.xml"));
    // Just the link for everybody is left. If a read appended to m_modules, entry 0 would still be
    // the one from language 12 with its two links.
    EXPECT_EQ(m_app.m_modules[0].m_links.size(), 1u);
    EXPECT_EQ(m_app.m_strNoticeUrl, "https://a/en");
    EXPECT_EQ(m_app.m_strNoticeLabel, "Notice");

    // the next list without a notice leaves none of the old one behind
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/obsolete.xml"));
    EXPECT_EQ(m_app.m_nNoticeId, -1);
    EXPECT_EQ(m_app.m_strNoticeUrl, "");
    EXPECT_EQ(m_app.m_strNoticeLabel, "");
}

// The steps build on each other: the default folder can be seen only while no record exists, so
// that check comes before Record. ExpandPathMacros changes the text in place and returns true when
// it replaced something; on false the text is as before.
TEST_F(ModuleList, TargetDirComesFromTheMainProgramsRecordThenTheDefault)
{
    CUpdateModule m;
    m.m_strId = "a.dll";
    std::string text = "%TARGETDIR%";
    ASSERT_TRUE(m_app.ExpandPathMacros(text, m));
    EXPECT_EQ(text, GetProgramFilesFolder() + "/KORVX/Dalvano2.31");
    EXPECT_TRUE(Logged("a.dll: Using Default Path "));

    Record(CComponentRegistry::kDefaultBase, "Dalvano", "/opt/dalvano/Dalvano.exe");
    // Macro names match without regard to case. The record names the program file, and its folder
    // is the result: /opt/dalvano/Dalvano.exe gives /opt/dalvano.
    text = "%TargetDir%";
    ASSERT_TRUE(m_app.ExpandPathMacros(text, m));
    EXPECT_EQ(text, "/opt/dalvano");

    text = "%TEMPDIR%";
    ASSERT_TRUE(m_app.ExpandPathMacros(text, m));
    EXPECT_EQ(text, m_app.m_strTempPath);
    // The slash at the end of the temporary folder is kept, while the other macros here yield
    // folders without one.
    EXPECT_EQ(text, m_root.File("Temp/"));
    // no temporary folder: the macro stays as it is
    m_app.m_strTempPath.clear();
    // The assignment yields text itself, so it is set and passed by reference in one expression.
    EXPECT_FALSE(m_app.ExpandPathMacros(text = "%TEMPDIR%", m));
    EXPECT_EQ(text, "%TEMPDIR%");
    text = "%WINDIR%";
    ASSERT_TRUE(m_app.ExpandPathMacros(text, m));
    EXPECT_EQ(text, m_root.File("Windows"));
    text = "/literal";
    EXPECT_FALSE(m_app.ExpandPathMacros(text, m));
    EXPECT_EQ(text, "/literal");
}

TEST_F(ModuleList, ListsInTheWindowsCodePageKeepTheirTexts)
{
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/cp1252.xml"));
    EXPECT_EQ(m_app.m_strNoticeUrl, "https://a/de");
    // Texts are held in Windows-1252, one byte a character: \xFC is the u umlaut and \x80 the euro
    // sign. Latin-1 has no euro sign, so this byte tells the two code pages apart.
    EXPECT_EQ(m_app.m_strNoticeLabel, "Hinweis f\xFCr 5 \x80");
}

// A refused name costs its own entry and not the whole list: the read succeeds and one module with
// one link remains. An id must be a bare file name, so even sub/evil.dll, which leads downwards,
// is refused, as are a drive prefix, a tab and an empty id. Folders may lead downwards, but
// neither upwards nor from the root.
TEST_F(ModuleList, NamesThatLeaveTheirFolderAreRefused)
{
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/unsafe.xml"));
    ASSERT_EQ(m_app.m_modules.GetSize(), 1u);
    const CUpdateModule& good = m_app.m_modules[0];
    EXPECT_EQ(good.m_strId, "good.dll");
    ASSERT_EQ(good.m_links.size(), 1u);
    EXPECT_EQ(good.m_links[0].m_strPath,
              GetCommonShellFolder("Common Programs") + "/Korvex/Fine.lnk");
    // The quoted value is part of the searched text, so every entry needs a message of its own and
    // an empty id is still found as a pair of quotes.
    for (const char* refused :
         {"module id \"../evil.exe\"", "sub path \"..\\..\\etc\"", "rename name \"/etc/passwd\"",
          "module id \"bad\ttab.dll\"", "module id \"c:evil.dll\"", "module id \"sub/evil.dll\"",
          "module id \"\"", "link name \"..\\..\\x\"", "link folder \"../../outside\"",
          "link folder \"/etc\"", "obsolete id \"../x.dll\"", "sub path \"/abs\""})
        EXPECT_TRUE(Logged(std::string(" ERR! Error: Refused ") + refused)) << refused;
    // A SHA-256 in hex has 64 digits. With a value such as abc the module is dropped, as the count
    // of one above shows.
    EXPECT_TRUE(Logged("Error: Bad sha256 of Module hash.dll: abc"));
}

// Sets up three recorded files, two of which exist. An obsolete entry becomes a module only when
// its record leads to a file on disk. The key is the file name without its extension: old.dll is
// recorded as old.
TEST_F(ModuleList, ObsoleteEntriesNeedAnInstalledFile)
{
    ASSERT_TRUE(platform::MakeDirectories(m_root.File("inst/lang")));
    ASSERT_TRUE(platform::MakeDirectories(m_root.File("inst2")));
    ASSERT_TRUE(platform::AtomicReplace(m_root.File("inst/lang/old.dll"), "old"));
    ASSERT_TRUE(platform::AtomicReplace(m_root.File("inst2/legacy.exe"), "legacy"));
    const std::string product = CComponentRegistry::kDefaultBase;
    Record(product + "\\lang", "old", m_root.File("inst/lang/old.dll"));
    Record(product, "gone", m_root.File("inst/gone.dll"));
    // Lies directly under the vendor key instead of the product key, so the lookup has to go
    // beyond kDefaultBase to find it.
    Record("Software\\KORVX", "legacy", m_root.File("inst2/legacy.exe"));

    ASSERT_TRUE(m_app.ReadModuleList(kData + "/obsolete.xml"));
    ASSERT_EQ(m_app.m_modules.GetSize(), 2u);
    const CUpdateModule& old = m_app.m_modules[0];
    EXPECT_EQ(old.m_strId, "old.dll");
    EXPECT_EQ(old.m_bObsolete, 1);
    // The recorded path is inst/lang/old.dll, but m_strPath holds only inst. The subfolder is kept
    // apart, and GetTargetPath puts it back in.
    EXPECT_EQ(old.m_strPath, m_root.File("inst"));
    EXPECT_EQ(old.GetTargetPath(), m_root.File("inst/lang/old.dll"));
    const CUpdateModule& legacy = m_app.m_modules[1];
    EXPECT_EQ(legacy.m_strId, "legacy.exe");
    EXPECT_EQ(legacy.m_strPath, m_root.File("inst2"));
    EXPECT_TRUE(Logged(" ERR! Error: No Childs of obsolete!"));
    // the record of a file that is gone is removed
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, product + "\\gone"));
    EXPECT_TRUE(Registry::KeyExists(RegRoot::LocalMachine, product + "\\lang\\old"));

    // Must run before SelectModules, which passes over an obsolete module whose local version is
    // empty, as obsoletegone.dll shows in the selection test.
    m_app.ScanLocalVersions();
    CModuleList list;
    m_app.SelectModules(list);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_TRUE(Logged("Found obsolete file: old.dll"));
    EXPECT_TRUE(Logged("Found obsolete file: legacy.exe"));
    // the older layout's record is copied under the product key
    CComponentRegistry components;
    CComponentRecord record;
    ASSERT_TRUE(components.ReadRecord("legacy", record));
    EXPECT_EQ(record.m_strPath, m_root.File("inst2/legacy.exe"));
}

TEST_F(ModuleList, BrokenAndMissingListsAreErrors)
{
    // Without an entry from before, the empty list after the failed read would prove nothing. A
    // failed read must not leave old modules to be worked on.
    m_app.m_modules.Add(CUpdateModule());
    EXPECT_FALSE(m_app.ReadModuleList(kData + "/broken.xml"));
    EXPECT_TRUE(m_app.m_modules.IsEmpty());
    EXPECT_TRUE(Logged(" IN   Error 0x"));
    EXPECT_FALSE(m_app.ReadModuleList(kData + "/missing.xml"));
    EXPECT_TRUE(m_app.m_modules.IsEmpty());
    EXPECT_TRUE(Logged("Reason: File was not found"));

    // one byte over the bound: the log says so, not that it is missing
    const std::string big = m_root.File("big.xml");
    // 4u << 20 is 4194304 bytes, exactly 4 MiB, so this file has 4194305. Blanks are no valid list
    // either, but the size must be the reported reason.
    ASSERT_TRUE(platform::AtomicReplace(big, std::string((4u << 20) + 1, ' ')));
    EXPECT_FALSE(m_app.ReadModuleList(big));
    EXPECT_TRUE(Logged("Reason: File is larger than 4 MiB"));
}

TEST_F(ModuleList, ADoctypeIsReadOverAndItsEntitiesStayUnresolved)
{
    ASSERT_TRUE(m_app.ReadModuleList(kData + "/doctype.xml"));
    ASSERT_EQ(m_app.m_modules.GetSize(), 1u);
    // The reference stays in the text as its three characters, so what a doctype declares does not
    // reach the module's fields.
    EXPECT_EQ(m_app.m_modules[0].m_strRemoteVersion, "&x;");
}

// Absolute means starting with a slash here: a missing path, a relative one and one with a drive
// letter each drop their module. Child elements are matched by the name behind the namespace
// prefix, so x:path is read like path.
TEST_F(ModuleList, ModulesNeedAnAbsoluteFolderAndChildrenAreKnownByTheirBaseName)
{
    const std::string path = m_root.File("paths.xml");
    ASSERT_TRUE(platform::AtomicReplace(
        path, "<tolvi version=\"1\" xmlns:x=\"urn:x\">"
              "<module id=\"nopath.dll\"><fileversion>1</fileversion></module>"
              "<module id=\"relative.dll\"><path>inst</path></module>"
              "<module id=\"windows.dll\"><path>C:\\Programme</path></module>"
              "<module id=\"ok.dll\"><x:path>/opt/ok</x:path><x:fileversion>2.1</x:fileversion>"
              "</module></tolvi>"));
    ASSERT_TRUE(m_app.ReadModuleList(path));
    ASSERT_EQ(m_app.m_modules.GetSize(), 1u);
    EXPECT_EQ(m_app.m_modules[0].m_strId, "ok.dll");
    EXPECT_EQ(m_app.m_modules[0].m_strPath, "/opt/ok");
    EXPECT_EQ(m_app.m_modules[0].m_strRemoteVersion, "2.1");
    for (const char* refused : {"nopath.dll", "relative.dll", "windows.dll"})
        EXPECT_TRUE(Logged(std::string(" ERR! Error: Module ") + refused + " has no absolute path"))
            << refused;
}

// The bound lies at 64 elements, and passing it fails the whole read, not just the module
// concerned. The deepest case makes about 700 kB of XML, well below the size bound, so it is the
// nesting that stops it.
TEST_F(ModuleList, NestingIsBounded)
{
    struct Case
    {
        size_t depth; // elements, the root included
        bool read;
    };
    const Case cases[] = {{4, true}, {64, true}, {65, false}, {100000, false}};
    for (const Case& c : cases)
    {
        std::string xml = "<tolvi version=\"1\"><module id=\"a.exe\"><path>/opt/a</path><install>";
        // Starts at 3 because tolvi, module and install are already open. Depth 64 thus adds 61
        // elements and depth 65 adds 62.
        for (size_t i = 3; i < c.depth; ++i)
            xml += "<x>";
        xml += "setup";
        for (size_t i = 3; i < c.depth; ++i)
            xml += "</x>";
        xml += "</install></module></tolvi>";
        const std::string path = m_root.File("deep.xml");
        ASSERT_TRUE(platform::AtomicReplace(path, xml));
        EXPECT_EQ(m_app.ReadModuleList(path), c.read) << c.depth;
        if (c.read)
        {
            ASSERT_EQ(m_app.m_modules.GetSize(), 1u) << c.depth;
            // Text inside nested elements still counts as the text of install.
            EXPECT_EQ(m_app.m_modules[0].m_strInstall, "setup") << c.depth;
        }
        else
        {
            // The case before left one module in the app, so this also checks that a failed read
            // clears the list.
            EXPECT_TRUE(m_app.m_modules.IsEmpty()) << c.depth;
            EXPECT_TRUE(Logged("Reason: Elements nested too deep")) << c.depth;
        }
    }
}

// Walks through the selection rules with one module for each. A differing version selects, an
// equal one does not, and an obsolete module is selected for its removal as long as a local file
// is known.
TEST_F(ModuleList, SelectionByVersionExistAndWinver)
{
    struct Case
    {
        const char* id;
        // Empty means that the file is not installed.
        const char* local;
        const char* remote;
        // With 1 the module is only updated where it is already installed, never newly added.
        int exist;
        int winver;
        int obsolete;
        bool selected;
    };
    const Case cases[] = {
        {"new.dll", "", "1.0", 0, 7, 0, true},
        {"onlyifthere.dll", "", "1.0", 1, 7, 0, false},
        {"there.dll", "0.9", "1.0", 1, 7, 0, true},
        {"current.dll", "1.0", "1.0", 0, 7, 0, false},
        {"nt4.dll", "", "1.0", 0, 2, 0, false},
        {"obsolete.dll", "12", "", 0, 7, 1, true},
        {"obsoletegone.dll", "", "", 0, 7, 1, false},
    };
    for (const Case& c : cases)
    {
        CUpdateModule m;
        m.m_strId = c.id;
        m.m_strLocalVersion = c.local;
        m.m_strRemoteVersion = c.remote;
        m.m_bExist = c.exist;
        m.m_nWinver = c.winver;
        m.m_bObsolete = c.obsolete;
        m_app.m_modules.Add(m);
    }
    CModuleList list;
    m_app.SelectModules(list);
    std::vector<std::string> ids;
    for (const CUpdateModule& m : list)
        ids.push_back(m.m_strId);
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.selected)
            expected.push_back(c.id);
    // Comparing the vectors also checks that the selected modules keep the order of the list.
    EXPECT_EQ(ids, expected);
    EXPECT_TRUE(Logged("Need to update: there.dll"));
}

// The name is compared with the id up to its last dot, ignoring case. Dalvano.de.chm gives
// Dalvano.de and so does not match dalvano. All versions are equal here, so SelectModules would
// take none of these.
TEST_F(ModuleList, SingleComponentIgnoresVersionsAndCase)
{
    for (const char* id : {"Dalvano.exe", "DALVANO.chm", "Dalvano.de.chm", "Ravik.dll"})
    {
        CUpdateModule m;
        m.m_strId = id;
        m.m_strLocalVersion = m.m_strRemoteVersion = "1.0";
        m_app.m_modules.Add(m);
    }
    CModuleList list;
    m_app.SelectComponent("dalvano", list);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0].m_strId, "Dalvano.exe");
    EXPECT_EQ(list[1].m_strId, "DALVANO.chm");
    EXPECT_TRUE(Logged("Single Component Update: DALVANO.chm"));
    // The list still holds the two modules from before, so the empty result shows that
    // SelectComponent clears it first.
    m_app.SelectComponent("Nothing", list);
    EXPECT_TRUE(list.IsEmpty());
}
