/*
 * Checks how the updater decides that a module is out of date and where the facts for that
 * decision come from. The table tests fill a CUpdateModule by hand and ask NeedsUpdate. Others
 * cover the paths and keys derived from a module's id and the version note read out of a binary.
 * The last test joins the steps: it scans real files for local versions and dates, then sets a
 * list version and asks for the decision.
 */
#include "platform/base/Files.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/FileVersionInfo.h"
#include "updater/core/UpdateModule.h"
#include "updater/core/UpdaterApp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

// The class passed is 4 and m_nWinver keeps its default of 7, which admits that class, so the
// answer depends on versions and dates alone.
TEST(NeedsUpdate, VersionCases)
{
    struct Case
    {
        const char* local;
        const char* remote;
        int32_t localDate;
        int32_t remoteDate;
        bool update;
    };
    const Case cases[] = {
        {"3,0,0,2", "3,0,0,3", 0, 0, true},
        {"3,0,0,3", "3,0,0,3", 0, 0, false},
        {"3,0,0,4", "3,0,0,3", 0, 0, false},
        {"3.0.0.3", "3,0,0,3", 0, 0, true}, // different styles
        {"3,0,0,3", "3.0.0.3", 0, 0, true},
        {"3.0.1", "3.0.0", 0, 0, false},
        {"3.0.1", "3.0.0.9", 0, 0, true}, // different number of parts
        {"1.2", "1.10", 0, 0, true},      // parts compare as numbers
        {"1.10", "1.2", 0, 0, false},
        {"2.0", "10.0", 0, 0, true},
        {"1.2b", "1.3", 0, 0, true}, // leading digits of a part
        // an unversioned file's size: the dates decide
        {"12345", "12345", 1000, 2000, true},
        {"12345", "12345", 2000, 2000, false},
        {"12345", "12345", 3000, 2000, false},
        {"12345", "12346", 2000, 2000, false},
        {"12345", "1.0", 2000, 0, true},
        {"12345", "3,0,0,3", 0, 0, true},
        // nothing installed
        {"", "1.0", 0, 0, true},
        {"", "3,0,0,3", 0, 0, true},
        {"", "", 0, 5, true},
        {"", "", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        // A fresh module for each row, so that no field carries over from the row before.
        CUpdateModule m;
        m.m_strLocalVersion = c.local;
        m.m_strRemoteVersion = c.remote;
        m.m_nLocalDate = c.localDate;
        m.m_nRemoteDate = c.remoteDate;
        EXPECT_EQ(m.NeedsUpdate(4), c.update) << c.local << " vs " << c.remote;
    }
}

// The expected answers follow (winver & osClass) == osClass. 3 & 2 gives 2, so the module applies;
// 3 & 4 gives 0, so it does not. Class 0 asks for no bit and passes with any mask, even 0. The
// versions 1.0 and 1.1 call for an update by themselves, so a false can only come from the mask.
TEST(NeedsUpdate, WinverMaskSelectsTheOperatingSystemClass)
{
    struct Case
    {
        int32_t winver;
        int osClass;
        bool update;
    };
    const Case cases[] = {
        {2, 4, false}, {7, 4, true},  {4, 4, true}, {3, 1, true}, {3, 2, true},
        {3, 4, false}, {0, 1, false}, {0, 0, true}, {2, 0, true},
    };
    for (const Case& c : cases)
    {
        CUpdateModule m;
        m.m_strLocalVersion = "1.0";
        m.m_strRemoteVersion = "1.1";
        m.m_nWinver = c.winver;
        EXPECT_EQ(m.NeedsUpdate(c.osClass), c.update) << c.winver << " on " << c.osClass;
    }
    CUpdateModule fresh;
    EXPECT_EQ(fresh.m_nWinver, 7); // winver missing: every class
}

// The key loses just the last extension, so "help.de.chm" gives "help.de". The target path is
// built from the id, while the installed path takes the new name once m_strRename is set.
// Backslashes in the subpath become slashes.
TEST(UpdateModule, DerivedPathsAndComponentKey)
{
    CUpdateModule m;
    m.m_strId = "help.de.chm";
    m.m_strPath = "/opt/d";
    EXPECT_EQ(m.GetComponentKey(), "help.de");
    EXPECT_EQ(m.GetInstalledPath(), "/opt/d/help.de.chm");
    m.m_strSubpath = "lang\\de";
    m.m_strRename = "hilfe.chm";
    EXPECT_EQ(m.GetFolder(), "/opt/d/lang/de");
    EXPECT_EQ(m.GetTargetPath(), "/opt/d/lang/de/help.de.chm");
    EXPECT_EQ(m.GetInstalledPath(), "/opt/d/lang/de/hilfe.chm");
    // The comparison ignores case and works with or without the leading dot, as ".EXE" further
    // down shows for a program whose file name has no extension.
    EXPECT_TRUE(m.EndsWith("CHM"));
    EXPECT_FALSE(m.EndsWith("DLL"));
    // the product's files named as they are installed are the same modules
    for (const auto& [id, key] : {std::pair{"Dalvano", "Dalvano"},
                                  {"TolviUpd", "TolviUpd"},
                                  {"libRavik.so", "Ravik"},
                                  {"dalvano", ""},
                                  {"README", ""}})
    {
        m.m_strId = id;
        // The module still carries "hilfe.chm" from above; clearing it leaves the id as the one
        // name in play.
        m.m_strRename.clear();
        EXPECT_EQ(m.GetComponentKey(), key) << id;
    }
    m.m_strId = "Dalvano";
    EXPECT_TRUE(m.EndsWith(".EXE"));
    EXPECT_EQ(m.GetTargetPath(), "/opt/d/lang/de/Dalvano");
}

TEST(FileVersionInfo, ReadsTheNoteOfOurProgramsAndLibraries)
{
    CFileVersionInfo exe;
    ASSERT_TRUE(exe.Open(UPDATER_PROBE_EXE));
    EXPECT_EQ(exe.GetValue("FileVersion"), "3, 0, 0, 7");
    EXPECT_EQ(exe.GetValue("ProductVersion"), "3, 0, 0, 7");
    // The text is expected in Latin-1 bytes. The literal is split after \xFC because the following
    // "f" is a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(exe.GetValue("FileDescription"), "Pr\xFC"
                                               "fprogramm f\xFCr Versionen");
    // A value that the note does not hold reads as an empty string, although Open succeeded.
    EXPECT_EQ(exe.GetValue("CompanyName"), "");

    CFileVersionInfo lib;
    ASSERT_TRUE(lib.Open(UPDATER_PROBE_LIB));
    EXPECT_EQ(lib.GetValue("FileVersion"), "3,0,0,0");
    EXPECT_EQ(lib.GetValue("FileDescription"), "Pr\xFC"
                                               "fbibliothek");
}

TEST(FileVersionInfo, FilesWithoutNoteHaveNoVersion)
{
    platform::test::TempRoot root;
    // Starts with the four ELF magic bytes but has no valid header behind them, so a check of the
    // magic alone would not be enough. The split keeps the "E" out of the hex escape.
    ASSERT_TRUE(platform::AtomicReplace(root.File("text"), "\x7F"
                                                           "ELF but not really"));
    ASSERT_TRUE(platform::AtomicReplace(root.File("empty"), ""));
    // Four ways to have no note: a real program without one, a broken ELF file, an empty file and
    // no file. GetValue must stay callable after the failed Open.
    for (const std::string& path :
         {std::string("/bin/true"), root.File("text"), root.File("empty"), root.File("missing")})
    {
        CFileVersionInfo info;
        EXPECT_FALSE(info.Open(path)) << path;
        EXPECT_EQ(info.GetValue("FileVersion"), "") << path;
    }
}

TEST(ScanLocalVersions, VersionFromTheNoteElseTheSizeAndTheFileTime)
{
    platform::test::TempRoot root;
    CUpdaterApp app;
    std::string probe;
    ASSERT_TRUE(platform::ReadWholeFile(UPDATER_PROBE_EXE, probe));
    ASSERT_TRUE(platform::MakeDirectories(root.File("inst")));
    ASSERT_TRUE(platform::AtomicReplace(root.File("inst/probe.exe"), probe, 0755));
    // Without a version note the size stands in as the version, so 12345 bytes must come out as
    // the text "12345".
    ASSERT_TRUE(platform::AtomicReplace(root.File("inst/data.bin"), std::string(12345, 'd')));
    // Access and modification time are set to a fixed value, so that the scanned date can be
    // compared exactly.
    struct utimbuf times
    {
        1600000000, 1600000000
    };
    ASSERT_EQ(utime(root.File("inst/data.bin").c_str(), &times), 0);

    const char* ids[] = {"probe.exe", "data.bin", "gone.dll"};
    for (const char* id : ids)
    {
        CUpdateModule m;
        m.m_strId = id;
        m.m_strPath = root.File("inst");
        app.m_modules.Add(m);
    }
    app.ScanLocalVersions();
    EXPECT_EQ(app.m_modules[0].m_strLocalVersion, "3,0,0,7"); // blanks removed
    EXPECT_EQ(app.m_modules[1].m_strLocalVersion, "12345");
    EXPECT_EQ(app.m_modules[1].m_nLocalDate, 1600000000);
    // A file that is not there is no error for the scan: version and date stay empty and 0, the
    // state that NeedsUpdate treats as nothing installed.
    EXPECT_EQ(app.m_modules[2].m_strLocalVersion, "");
    EXPECT_EQ(app.m_modules[2].m_nLocalDate, 0);

    // the newer list version updates the program, an equal one does not
    app.m_modules[0].m_strRemoteVersion = "3,0,0,8";
    EXPECT_TRUE(app.m_modules[0].NeedsUpdate(4));
    app.m_modules[0].m_strRemoteVersion = "3,0,0,7";
    EXPECT_FALSE(app.m_modules[0].NeedsUpdate(4));
}
