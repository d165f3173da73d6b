// The installed Dalvano as other programs meet it: the dial-up service's
// AutoDial start by a program outside, the version it carries, and the line
// it leaves standing when it is killed.
#include "InstalledProgram.h"

#include "config/tests/RegistryTestValues.h"
#include "costs/CostLog.h"
#include "costs/CostLogReader.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/ProgramFiles.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/shell/VersionNote.h"
#include "platform/sys/Process.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "rasdial/RasEntry.h"
#include "settings/Settings.h"
#include "settings/tests/FirstStartLists.h"
#include "ui/core/NetworkChangeDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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
        settings_test::StoreFirstStartLists();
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

// Killed (SIGKILL, as a crash ends it) while connected, Dalvano leaves its
// line standing in the dial-up service; its next start ends that line, enters
// the time it stood in the cost log and tells the user, and no dialer warning
// comes up for it.
TEST_F(InstalledProgramTest, TheLineOfAKilledDalvanoIsEndedAndBilledByItsNextStart)
{
    SetUpTheMachine();
    config_test::WriteUserValue("Automatic", "1");
    ASSERT_TRUE(m_installed->StartDalvano());
    auto connected = []
    {
        for (const DvRasConnection& c : dialtest::Connections())
            if (std::string(c.entryName) == kProductEntryName &&
                dialtest::StatusOf(c.handle).state == DVRAS_STATE_CONNECTED)
                return true;
        return false;
    };
    ASSERT_TRUE(dialtest::WaitUntil(connected, 60000)) << "it connects by itself";
    const uint64_t up = platform::TickMs();
    platform::SleepMs(3000);
    ASSERT_TRUE(platform::Process::Terminate(m_installed->Pid()));
    ASSERT_TRUE(m_installed->WaitForEnd());
    ASSERT_TRUE(connected()) << "the line outlives it";
    config_test::WriteUserValue("Automatic", "0");
    platform::SleepMs(2000);

    ASSERT_TRUE(m_installed->StartDalvano());
    platform::test::ScreenRect box;
    ASSERT_TRUE(m_installed->WaitForWindow("Dalvano 3.0", box)) << "the notice";
    const uint64_t ended = platform::TickMs();
    EXPECT_FALSE(connected()) << "hung up";
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("killed-dalvano-line-ended").empty());
    platform::test::PressKey("Return");
    ASSERT_NE(m_installed->WaitForMainWindow(), 0);
    platform::test::ScreenRect warning;
    EXPECT_FALSE(m_installed->WaitForWindow(CNetworkChangeDlg::kCaption, warning, 3000))
        << "no dialer warning";

    // one record, of the time the line stood, with its cost
    CCostLogReader reader(CCostLogReader::File{m_installed->File(CCostLog::kLogName)});
    CCostLogRecord record;
    ASSERT_EQ(reader.Next(record), CCostLogReader::Result::Record);
    int hours = 0, minutes = 0, seconds = 0;
    ASSERT_EQ(std::sscanf(std::string(record.Get(CCostLogRecord::kDuration)).c_str(), "%d:%d:%d",
                          &hours, &minutes, &seconds),
              3);
    const int stood = hours * 3600 + minutes * 60 + seconds;
    EXPECT_GE(stood, 5);
    EXPECT_LE(stood, static_cast<int>((ended - up) / 1000) + 2);
    const int takt = std::atoi(std::string(record.Get(CCostLogRecord::kTakt)).c_str());
    ASSERT_GT(takt, 0);
    const double unit =
        takt / 60.0 * std::atof(std::string(record.Get(CCostLogRecord::kPrice)).c_str());
    const double fee = std::atof(std::string(record.Get(CCostLogRecord::kDialInFee)).c_str());
    const double cost = std::atof(std::string(record.Get(CCostLogRecord::kCost)).c_str());
    EXPECT_NEAR(cost * 100.0, fee + (stood / takt + 1) * unit, 0.11);
    EXPECT_EQ(reader.Next(record), CCostLogReader::Result::End) << "one record";
    EXPECT_TRUE(m_installed->EndDalvano());
}
