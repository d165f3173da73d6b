// The installed Dalvano as other programs meet it: the dial-up service's
// AutoDial start by a program outside, the version it carries, and the line
// it leaves standing when it is killed.
#include "InstalledProgram.h"

#include "config/tests/RegistryTestValues.h"
#include "connection/KeptConnection.h"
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
#include "tariffs/TarifScramble.h"
#include "tariffs/tests/TarifTestSupport.h"
#include "ui/core/NetworkChangeDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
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

    // Whether the product's entry has a line that is up.
    static bool ProductLineIsUp()
    {
        for (const DvRasConnection& c : dialtest::Connections())
            if (std::string(c.entryName) == kProductEntryName &&
                dialtest::StatusOf(c.handle).state == DVRAS_STATE_CONNECTED)
                return true;
        return false;
    }

    // Dalvano started, connected by itself and killed 3 s after its line
    // came up (up: that moment on the tick clock); the line stands on.
    void ConnectAndKill(uint64_t& up)
    {
        config_test::WriteUserValue("Automatic", "1");
        ASSERT_TRUE(m_installed->StartDalvano());
        ASSERT_TRUE(dialtest::WaitUntil(ProductLineIsUp, 60000)) << "it connects by itself";
        up = platform::TickMs();
        platform::SleepMs(3000);
        ASSERT_TRUE(platform::Process::Terminate(m_installed->Pid()));
        ASSERT_TRUE(m_installed->WaitForEnd());
        ASSERT_TRUE(ProductLineIsUp()) << "the line outlives it";
    }

    // The log holds one record, of the time the line stood (at least
    // leastStood seconds, at most from up to ended on the tick clock), with
    // its dial-in fee and the units begun as its cost.
    static void ExpectOneRecordOfTheLine(const std::string& log, uint64_t up, uint64_t ended,
                                         int leastStood)
    {
        CCostLogReader reader(CCostLogReader::File{log});
        CCostLogRecord record;
        ASSERT_EQ(reader.Next(record), CCostLogReader::Result::Record);
        int hours = 0, minutes = 0, seconds = 0;
        ASSERT_EQ(std::sscanf(std::string(record.Get(CCostLogRecord::kDuration)).c_str(),
                              "%d:%d:%d", &hours, &minutes, &seconds),
                  3);
        const int stood = hours * 3600 + minutes * 60 + seconds;
        EXPECT_GE(stood, leastStood);
        EXPECT_LE(stood, static_cast<int>((ended - up) / 1000) + 2);
        const int takt = std::atoi(std::string(record.Get(CCostLogRecord::kTakt)).c_str());
        ASSERT_GT(takt, 0);
        const double unit =
            takt / 60.0 * std::atof(std::string(record.Get(CCostLogRecord::kPrice)).c_str());
        const double fee = std::atof(std::string(record.Get(CCostLogRecord::kDialInFee)).c_str());
        const double cost = std::atof(std::string(record.Get(CCostLogRecord::kCost)).c_str());
        EXPECT_NEAR(cost * 100.0, fee + (stood / takt + 1) * unit, 0.11);
        EXPECT_EQ(reader.Next(record), CCostLogReader::Result::End) << "one record, once";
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
    uint64_t up = 0;
    ASSERT_NO_FATAL_FAILURE(ConnectAndKill(up));
    config_test::WriteUserValue("Automatic", "0");
    platform::SleepMs(2000);

    ASSERT_TRUE(m_installed->StartDalvano());
    platform::test::ScreenRect box;
    ASSERT_TRUE(m_installed->WaitForWindow("Dalvano 3.0", box)) << "the notice";
    const uint64_t ended = platform::TickMs();
    EXPECT_FALSE(ProductLineIsUp()) << "hung up";
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("killed-dalvano-line-ended").empty());
    platform::test::PressKey("Return");
    ASSERT_NE(m_installed->WaitForMainWindow(), 0);
    platform::test::ScreenRect warning;
    EXPECT_FALSE(m_installed->WaitForWindow(CNetworkChangeDlg::kCaption, warning, 3000))
        << "no dialer warning";

    ExpectOneRecordOfTheLine(m_installed->File(CCostLog::kLogName), up, ended, 5);
    EXPECT_TRUE(m_installed->EndDalvano());
}

// Killed while connected, and its next start killed again while it ends the
// line: once as soon as the record is in the cost log, once as soon as the
// line is gone. The start after that finishes what the killed one began:
// the line ended, one record of the time it stood, and the notice once.
TEST_F(InstalledProgramTest,
       AStartKilledWhileItBillsTheKilledRunsLineLosesNoRecordAndWritesNoneTwice)
{
    SetUpTheMachine();
    const std::string log = m_installed->File(CCostLog::kLogName);
    const std::string kept = m_installed->File(CKeptConnection::kFileName);
    auto lineUp = []
    {
        for (const DvRasConnection& c : dialtest::Connections())
            if (std::string(c.entryName) == kProductEntryName)
                return true;
        return false;
    };
    auto logged = [&] { return platform::FileExists(log) && platform::FileSize(log) > 0; };
    struct Case
    {
        const char* what;
        std::function<bool()> killWhen;
    };
    const Case cases[] = {{"killed as soon as its record is in the log", logged},
                          {"killed as soon as the line is gone", [&] { return !lineUp(); }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        platform::RemoveFile(log);
        uint64_t up = 0;
        ASSERT_NO_FATAL_FAILURE(ConnectAndKill(up));
        EXPECT_TRUE(platform::FileExists(kept)) << "what the next start needs is kept";
        config_test::WriteUserValue("Automatic", "0");

        ASSERT_TRUE(m_installed->StartDalvano());
        // looked at as often as it can be, so the kill comes right after it
        const uint64_t deadline = platform::TickMs() + 30000;
        while (!c.killWhen() && platform::TickMs() < deadline)
            platform::SleepMs(1);
        ASSERT_TRUE(c.killWhen());
        ASSERT_TRUE(platform::Process::Terminate(m_installed->Pid()));
        ASSERT_TRUE(m_installed->WaitForEnd());
        // the notice comes once the billing is through: a start killed
        // before that leaves it to the next one
        const bool leftToTell = platform::FileExists(kept);

        ASSERT_TRUE(m_installed->StartDalvano());
        platform::test::ScreenRect box;
        EXPECT_EQ(m_installed->WaitForWindow("Dalvano 3.0", box, leftToTell ? 30000 : 3000),
                  leftToTell)
            << "the notice, once";
        const uint64_t ended = platform::TickMs();
        if (leftToTell)
            platform::test::PressKey("Return");
        ASSERT_NE(m_installed->WaitForMainWindow(), 0);
        EXPECT_FALSE(ProductLineIsUp()) << "hung up";
        EXPECT_FALSE(platform::FileExists(kept)) << "nothing kept once it is billed";

        ExpectOneRecordOfTheLine(log, up, ended, 3);
        EXPECT_TRUE(m_installed->EndDalvano());
    }
}

// Killed after the meter wrote the segment of a price change: its next start
// bills only the time after that segment, at the new price and without a
// second dial-in fee. The local clock is put just before nine by the zone.
TEST_F(InstalledProgramTest, TheLineOfADalvanoKilledAfterAPriceChangeIsBilledOnceFromThatChange)
{
    SetUpTheMachine();
    // 30 ct a minute before nine, 15 from nine; 10-second units, 10 ct to dial in
    std::string xml = tarif_test::TarifXml(
        {{"id-7", "Morgenfrei", "019301007", "15", "10", "10",
          "<rule><lt v=\"stunde.tag\" o=\"9\"/><set a=\"preis\" b=\"30\"/></rule>"}});
    ScrambleTarif(xml);
    ASSERT_TRUE(platform::AtomicReplace(m_installed->File("tarif.dat"), xml));
    // a zone in which it is 08:59:40 now, for this test and the programs it starts
    struct ZoneBack
    {
        ~ZoneBack()
        {
            ::unsetenv("TZ");
            ::tzset();
        }
    } zoneBack;
    ASSERT_EQ(std::getenv("TZ"), nullptr);
    const long long utc = static_cast<long long>(std::time(nullptr)) % 86400;
    long long west = (utc - (8 * 3600 + 59 * 60 + 40) + 86400) % 86400;
    if (west > 43200)
        west -= 86400;
    const long long a = west < 0 ? -west : west;
    ASSERT_EQ(0, ::setenv("TZ",
                          platform::FormatC("DLV%c%lld:%02lld:%02lld", west < 0 ? '-' : '+',
                                            a / 3600, a / 60 % 60, a % 60)
                              .c_str(),
                          1));
    ::tzset();
    const double nine = std::floor(platform::Now()) + 9.0 / 24.0;

    config_test::WriteUserValue("Automatic", "1");
    ASSERT_TRUE(m_installed->StartDalvano());
    ASSERT_TRUE(dialtest::WaitUntil(ProductLineIsUp, 60000)) << "it connects by itself";
    const uint64_t up = platform::TickMs();
    ASSERT_LT(platform::Now(), nine) << "connected before nine";
    const std::string log = m_installed->File(CCostLog::kLogName);
    ASSERT_TRUE(dialtest::WaitUntil(
        [&] { return platform::FileExists(log) && platform::FileSize(log) > 0; }, 60000))
        << "the segment of the price change";
    platform::SleepMs(5000);
    ASSERT_TRUE(platform::Process::Terminate(m_installed->Pid()));
    ASSERT_TRUE(m_installed->WaitForEnd());
    config_test::WriteUserValue("Automatic", "0");

    ASSERT_TRUE(m_installed->StartDalvano());
    platform::test::ScreenRect box;
    ASSERT_TRUE(m_installed->WaitForWindow("Dalvano 3.0", box)) << "the notice";
    const uint64_t ended = platform::TickMs();
    EXPECT_FALSE(ProductLineIsUp()) << "hung up";
    platform::test::PressKey("Return");
    ASSERT_NE(m_installed->WaitForMainWindow(), 0);

    struct Read
    {
        int seconds;
        double price, fee, cost;
    };
    std::vector<Read> records;
    CCostLogReader reader(CCostLogReader::File{log});
    CCostLogRecord record;
    while (reader.Next(record) == CCostLogReader::Result::Record)
    {
        int h = 0, m = 0, s = 0;
        ASSERT_EQ(std::sscanf(std::string(record.Get(CCostLogRecord::kDuration)).c_str(),
                              "%d:%d:%d", &h, &m, &s),
                  3);
        ASSERT_EQ(std::atoi(std::string(record.Get(CCostLogRecord::kTakt)).c_str()), 10);
        records.push_back({h * 3600 + m * 60 + s,
                           std::atof(std::string(record.Get(CCostLogRecord::kPrice)).c_str()),
                           std::atof(std::string(record.Get(CCostLogRecord::kDialInFee)).c_str()),
                           std::atof(std::string(record.Get(CCostLogRecord::kCost)).c_str())});
    }
    ASSERT_EQ(records.size(), 2u) << "the segment its run wrote, and the rest";
    // before nine: the fee and a unit for each 10 s; from nine: the rest, no fee
    EXPECT_DOUBLE_EQ(records[0].price, 30.0);
    EXPECT_DOUBLE_EQ(records[0].fee, 10.0);
    EXPECT_EQ(records[0].seconds % 10, 0);
    EXPECT_NEAR(records[0].cost * 100.0, 10.0 + records[0].seconds / 10 * 5.0, 0.11);
    EXPECT_DOUBLE_EQ(records[1].price, 15.0);
    EXPECT_DOUBLE_EQ(records[1].fee, 0.0);
    EXPECT_NEAR(records[1].cost * 100.0, (records[1].seconds / 10 + 1) * 2.5, 0.11);
    // together the time the line stood, once
    const int stood = records[0].seconds + records[1].seconds;
    EXPECT_GE(stood, static_cast<int>((ended - up) / 1000) - 10);
    EXPECT_LE(stood, static_cast<int>((ended - up) / 1000) + 2);
    EXPECT_TRUE(m_installed->EndDalvano());
}
