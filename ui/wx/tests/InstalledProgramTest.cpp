// The installed Dalvano as other programs meet it: the dial-up service's
// AutoDial start by a program outside, and the version it carries.
#include "InstalledProgram.h"

#include "config/tests/RegistryTestValues.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramFiles.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/shell/VersionNote.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "rasdial/RasEntry.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
class InstalledProgramTest : public ui_wx_test::InstalledProgramWindowTest
{
  protected:
    // A machine past its first start: the device chosen, the line quick,
    // every server on this machine.
    void SetUpTheMachine()
    {
        config_test::WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
        config_test::WriteUserValue("DefaultDFUDeviceTyp", "modem");
        config_test::WriteUserValue("ProviderCheck", "0");
        config_test::WriteUserValue("MaxDialAttempts", "1");
        config_test::PointServersAtThisMachine(m_reachable.Port());
        ASSERT_EQ(0u, platform::RasControl::SetTiming(1, 0));
    }

    static std::string CommandLineOf(int pid)
    {
        std::string text;
        platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline", text);
        return text;
    }

    platform::test::LoopbackPort m_reachable{true};
};
} // namespace

TEST_F(InstalledProgramTest, AnAutoDialFromOutsideStartsTheInstalledDalvanoWhichConnects)
{
    SetUpTheMachine();
    // its first run makes the product's entry, naming the installed library
    ASSERT_TRUE(m_installed->StartDalvano());
    ASSERT_NE(m_installed->WaitForMainWindow(), 0);
    ASSERT_TRUE(m_installed->EndDalvano());
    ASSERT_EQ(platform::NativePath(dialtest::ReadEntry(kProductEntryName).autoDialDll),
              m_installed->File("libRavik.so"));
    config_test::WriteUserValue("Automatic", "1");

    // a program outside asks for the internet through the product's entry
    // (its output not caught: the program it starts would hold the pipe)
    int dialer = 0, code = -1;
    ASSERT_TRUE(platform::ChildProcess::Start({DALVANO_DIALER, "autodial", kProductEntryName}, {},
                                              &dialer));
    ASSERT_EQ(platform::ChildProcess::WaitFor(dialer, 150000, &code),
              platform::ChildProcess::State::Ended);
    EXPECT_EQ(code, 0) << "the library answered that the line stands";

    const int pid = m_installed->WaitForMainWindow(0);
    ASSERT_NE(pid, 0) << "the installed Dalvano was started";
    EXPECT_EQ(CommandLineOf(pid), m_installed->File("Dalvano") + '\0' + "AfterDll0;0" + '\0');
    const std::vector<DvRasConnection> lines = dialtest::Connections();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_STREQ(lines[0].entryName, kProductEntryName);
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("autodial-started-dalvano").empty());
    EXPECT_TRUE(m_installed->EndDalvano());
    EXPECT_TRUE(dialtest::Connections().empty()) << "its end hung up";
}

TEST_F(InstalledProgramTest, TheProgramsVersionIsTheOneTheInstalledFileCarries)
{
    std::map<std::string, std::string> built;
    std::string version;
    ASSERT_TRUE(platform::ReadVersionStrings(DALVANO_PROGRAM, built));
    ASSERT_TRUE(platform::LookupVersionText(built, "ProductVersion", version));
    ASSERT_FALSE(version.empty());
    CSettings settings;
    EXPECT_EQ(settings.GetProductVersion(), version);
    // every file the product's programs are known by is in the installation
    for (const char* name : {"Dalvano.exe", "TolviUpd.exe", "Ravik.dll"})
        EXPECT_TRUE(platform::FileExists(platform::InstalledFilePath(m_installed->Folder(), name)))
            << name;
}
