/*
 * Checks how the product's Windows file names map to the names the files are installed under, and
 * back. InstalledFileName and WindowsFileName are tried from tables, and InstalledFilePath with
 * whole folders. The rule behind the rows is that the product's Windows names match in either
 * letter case, while installed names must match exactly.
 */
#include "platform/base/ProgramFiles.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(ProgramFiles, WindowsNamesOfTheProductBecomeTheInstalledFiles)
{
    const struct
    {
        const char* windowsName;
        const char* installed;
    } cases[] = {
        {"Dalvano.exe", "Dalvano"},
        {"DALVANO.EXE", "Dalvano"},
        {"TolviUpd.exe", "TolviUpd"},
        {"tolviupd.EXE", "TolviUpd"},
        {"Ravik.dll", "libRavik.so"},
        // everything else is installed under the name it has
        {"readme.txt", "readme.txt"},
        {"DALVANO.chm", "DALVANO.chm"},
        {"Dalvano", "Dalvano"},
        {"Dalvano.exe.bak", "Dalvano.exe.bak"},
        {"MyDalvano.exe", "MyDalvano.exe"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.windowsName);
        EXPECT_EQ(InstalledFileName(c.windowsName), c.installed);
        // The first argument is the name on disk and the second the Windows name, so each row must
        // also agree with itself here, the unmapped names and the empty pair included.
        EXPECT_TRUE(IsInstalledFile(c.installed, c.windowsName));
    }
    // Backslashes turn into slashes, and the one at the end of the folder does not lead to a
    // double slash.
    EXPECT_EQ(InstalledFilePath("C:\\Programme\\Dalvano\\", "Dalvano.exe"),
              "C:/Programme/Dalvano/Dalvano");
    EXPECT_EQ(InstalledFilePath("/opt/dalvano", "TolviUpd.exe"), "/opt/dalvano/TolviUpd");
}

TEST(ProgramFiles, ARunningProgramIsTheProductsOnlyUnderItsInstalledName)
{
    EXPECT_FALSE(IsInstalledFile("Dalvano.exe", "Dalvano.exe")) << "not a file of this machine";
    EXPECT_FALSE(IsInstalledFile("dalvano", "Dalvano.exe")) << "another program";
    EXPECT_FALSE(IsInstalledFile("Dalvano-alt", "Dalvano.exe"));
    EXPECT_FALSE(IsInstalledFile("TolviUpd", "Dalvano.exe"));
    EXPECT_FALSE(IsInstalledFile("Ravik.dll", "Ravik.dll"));
}

TEST(ProgramFiles, AnInstalledFileGivesBackItsWindowsName)
{
    const struct
    {
        const char* installed;
        const char* windowsName;
    } cases[] = {
        {"Dalvano", "Dalvano.exe"},
        {"TolviUpd", "TolviUpd.exe"},
        {"libRavik.so", "Ravik.dll"},
        // installed files keep their case; other names stay
        {"dalvano", "dalvano"},
        {"readme.txt", "readme.txt"},
        {"Dalvano.exe", "Dalvano.exe"},
    };
    // A name that already has its Windows form, as in the last row, comes back unchanged and gets
    // no second .exe.
    for (const auto& c : cases)
        EXPECT_EQ(WindowsFileName(c.installed), c.windowsName) << c.installed;
}

TEST(ProgramFiles, TheProgramsAreKnownByEitherName)
{
    for (const char* program :
         {"Dalvano", "Dalvano.exe", "DALVANO.EXE", "TolviUpd", "tolviupd.exe"})
        EXPECT_TRUE(IsProductProgram(program)) << program;
    // the library is started by nobody; other names are none of the product's
    for (const char* other :
         {"libRavik.so", "Ravik.dll", "dalvano", "Dalvano.bak", "readme.txt", ""})
        EXPECT_FALSE(IsProductProgram(other)) << other;
}
