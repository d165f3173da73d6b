#include "RavikTestSupport.h"

#include "platform/base/Clock.h"
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/base/WindowsVersion.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/RasJournal.h"
#include "platform/registry/Registry.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/Process.h"
#include "rasdial/AutoDialStarter.h"
#include "rasdial/RasEntry.h"
#include "rasdial/RavikEntryPoints.h"
#include "rasdial/UT_RAS.h"

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ravik_test;

namespace
{
class EntryPointsTest : public RavikFixture
{
  protected:
    void SetUp() override
    {
        RavikFixture::SetUp();
        m_install = m_root.File("Programme/Dalvano");
        ASSERT_TRUE(platform::MakeDirectories(m_install));
    }
    // under the name the installation gives the main program
    void InstallStandIn()
    {
        ASSERT_EQ(0,
                  ::symlink(RAVIK_STANDIN_MAIN, platform::JoinPath(m_install, "Dalvano").c_str()));
    }
    void SetInstallPath(const std::string& path)
    {
        ASSERT_EQ(platform::RegResult::Success,
                  platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                "Software\\KORVX\\Dalvano2.0", "PATH", path));
    }
    std::string StandInLog()
    {
        // The read's result is not checked, so a log that does not exist yet counts as empty text
        // and WaitForLog simply tries again.
        std::string text;
        platform::ReadWholeFile(m_root.File("standin.log"), text);
        return text;
    }
    bool WaitForLog(const std::string& line)
    {
        // 3000 tries with 10 ms between them give the separate process about 30 seconds. The
        // search includes the line end, so a half-written line does not count.
        for (int i = 0; i < 3000; ++i)
        {
            if (StandInLog().find(line + "\n") != std::string::npos)
                return true;
            platform::SystemClock().SleepMs(10);
        }
        return false;
    }
    void AddProductEntry()
    {
        // AddEntry takes writable char pointers, so the constants are copied into strings first.
        std::string name = kProductEntryName, phone = "0192658", type = "modem",
                    device = "Standardmodem", folder = LibraryFolder(), user = "", pw = "";
        CUT_RAS ras;
        CRasEntry entry;
        ASSERT_EQ(0, entry.AddEntry(name.data(), &ras, phone.data(), type.data(), device.data(),
                                    folder.data(), user.data(), pw.data(), false));
        // The system dialer finds the library through this path in the entry; without it the dial
        // would bypass the library.
        ASSERT_EQ(platform::JoinPath(LibraryFolder(), "libRavik.so"),
                  platform::NativePath(ReadEntry(kProductEntryName).customDialDll));
    }

    std::string m_install;
};

TEST_F(EntryPointsTest, SystemDialerStartsTheMainProgramThroughTheLibrary)
{
    InstallStandIn();
    SetInstallPath(m_install);
    AddProductEntry();

    int pid = 0, exitCode = -1;
    ASSERT_TRUE(
        platform::Process::Start({DALVANO_DIALER_TOOL, "dial", kProductEntryName}, {}, &pid));
    ASSERT_EQ(platform::ExitWait::Exited, platform::Process::WaitForExit(pid, 120000, &exitCode));
    EXPECT_EQ(0, exitCode);
    // Position 0 is demanded, so these three lines must open the log; a match further on fails
    // too.
    EXPECT_EQ(0u, StandInLog().find("start AfterDll0;0\ndial 0\nconnected\n")) << StandInLog();
    bool customDialed = false;
    for (const platform::RasJournalRecord& r : platform::RasJournal::Read())
        customDialed = customDialed || (r.operation == "customdial" && r.result == 0);
    EXPECT_TRUE(customDialed);

    // Hanging up through the system reaches the library too.
    CUT_RAS ras;
    // The line has to be ended by RasCustomHangUp below, not by the destructor of ras.
    ras.SetHangUpOnDestroy(false);
    ASSERT_EQ(0, ras.EnumConnections());
    ASSERT_EQ(1u, ras.GetConnectionCount());
    CONNECTION_DATA line{};
    ASSERT_EQ(0, ras.GetConnectionData(&line, 0));
    EXPECT_EQ(0u, RasCustomHangUp(line.hRasConn));
    ASSERT_EQ(0, ras.EnumConnections());
    EXPECT_EQ(0u, ras.GetConnectionCount());

    ASSERT_TRUE(platform::AppendAndFlush(m_root.File("standin.stop"), "x"));
    EXPECT_TRUE(WaitForLog("done"));
}

TEST_F(EntryPointsTest, NoMainProgramGivesCancelled)
{
    SetInstallPath(m_install); // the folder holds no program
    platform::FakeClock clock;
    uint32_t result = 0;
    EXPECT_EQ(1, AutoDialFuncA(nullptr, kProductEntryName, nullptr, &result));
    EXPECT_EQ(kAutoDialCancelled, result);
    EXPECT_EQ(1, AutoDialFuncW(nullptr, L"Dalvano2000", nullptr, &result));
    EXPECT_EQ(kAutoDialCancelled, result);
    result = 0;
    // Without a connection the A and W forms report cancelled, but AutoDialFunc reports a user
    // disconnect. All three still return 1, so a caller has to look at the result.
    EXPECT_EQ(1, AutoDialFunc(nullptr, kProductEntryName, nullptr, &result));
    EXPECT_EQ(kAutoDialUserDisconnected, result);
    EXPECT_EQ(0, RasCustomDialDlg(nullptr, 0, nullptr, kProductEntryName, "", nullptr, nullptr));
    EXPECT_EQ("", StandInLog());
}

TEST_F(EntryPointsTest, OwnerEndingWhileHoldingTheMutexGivesCancelled)
{
    SetInstallPath(" "); // reads as empty: nothing is started
    int pid = 0;
    ASSERT_TRUE(platform::Process::Start({RAVIK_STANDIN_MAIN, "own-and-die"}, {}, &pid));
    ASSERT_TRUE(WaitForLog("owned"));
    // Kept open here, so the mutex outlives its owner.
    platform::NamedMutex held;
    ASSERT_TRUE(held.Open(kConnectionMutexName));
    ASSERT_TRUE(platform::AppendAndFlush(m_root.File("standin.die"), "x"));
    // The call below must find the owner gone: a mutex left behind by a dead owner is not to be
    // taken for a connection.
    ASSERT_EQ(platform::ExitWait::Exited, platform::Process::WaitForExit(pid, 30000));

    uint32_t result = 0;
    EXPECT_EQ(1, AutoDialFuncA(nullptr, kProductEntryName, nullptr, &result));
    EXPECT_EQ(kAutoDialCancelled, result);
}

TEST_F(EntryPointsTest, MainProgramThatNeverConnectsGivesCancelledAfterNinetySeconds)
{
    // Created but never owned, as by a main program that does not connect.
    platform::NamedMutex created;
    ASSERT_TRUE(created.Create(kConnectionMutexName, false));
    platform::FakeClock clock;
    // Read after the fake clock is in place, so that both readings come from the same clock.
    const uint64_t start = platform::TickMs();
    uint32_t result = 0;
    EXPECT_EQ(1, AutoDialFuncA(nullptr, kProductEntryName, nullptr, &result));
    EXPECT_EQ(kAutoDialCancelled, result);
    const uint64_t waited = platform::TickMs() - start;
    // Exactly 90000 ms would fail; the upper bound leaves just under two seconds of overshoot.
    EXPECT_GT(waited, 90000u);
    EXPECT_LT(waited, 92000u);
}

TEST_F(EntryPointsTest, HeldMutexMeansConnected)
{
    platform::NamedMutex owned;
    ASSERT_TRUE(owned.Create(kConnectionMutexName, false));
    // Owned by another thread, as the main program's dialog thread holds it.
    std::atomic<bool> release{false}, holding{false};
    std::thread owner(
        [&]
        {
            platform::NamedMutex m;
            m.Open(kConnectionMutexName);
            EXPECT_EQ(platform::WaitResult::Acquired, m.Wait(platform::kWaitForever));
            holding = true;
            while (!release)
                platform::SystemClock().SleepMs(1);
            m.Release();
        });
    // Calling before the thread has the mutex would test an unowned one, which is the
    // ninety-second case above.
    while (!holding)
        platform::SystemClock().SleepMs(1);
    uint32_t result = 1;
    EXPECT_EQ(1, AutoDialFuncA(nullptr, nullptr, nullptr, &result));
    EXPECT_EQ(0u, result);
    release = true;
    // The thread uses release and holding by reference, so it has to end before they go out of
    // scope.
    owner.join();
}

// The system's entry editor: notes which entries it was shown.
struct SeenEditor
{
    std::vector<std::string> entries;
    // The context is the SeenEditor handed to dvras_SetEntryEditor; a null entry name is noted as
    // empty text.
    static int Edit(void* context, const char* entry, void*)
    {
        static_cast<SeenEditor*>(context)->entries.push_back(entry ? entry : "");
        return 0;
    }
};

TEST_F(EntryPointsTest, HangUpOfNoConnectionAndEntryDialogOfTheProduct)
{
    EXPECT_EQ(static_cast<uint32_t>(RASR_NO_HANDLE), RasCustomHangUp(0));

    SeenEditor seen;
    dvras_SetEntryEditor(&SeenEditor::Edit, &seen);
    ASSERT_EQ(0u, MakeEntry(kProductEntryName, "", "0192658",
                            platform::JoinPath(LibraryFolder(), "libRavik.so")));
    ASSERT_EQ(0u, MakeEntry("Provider", "", "0192658"));
    // Asked for Provider, the dialog opens the product's entry instead, as the list below shows.
    EXPECT_EQ(1, RasCustomEntryDlg(nullptr, "Provider", nullptr, 0));
    // The registration holds a pointer to the local variable seen, so it is taken back before the
    // test ends.
    dvras_SetEntryEditor(nullptr, nullptr);
    EXPECT_EQ((std::vector<std::string>{kProductEntryName}), seen.entries);
}

TEST_F(EntryPointsTest, TheEntryDialogOfTheProductNeverCallsItselfAgain)
{
    SeenEditor seen;
    dvras_SetEntryEditor(&SeenEditor::Edit, &seen);
    const std::string library = platform::JoinPath(LibraryFolder(), "libRavik.so");
    ASSERT_EQ(0u, MakeEntry(kProductEntryName, "", "0192658", library));
    // Before version 5 the library stays in the entry, and the system shows its own dialog.
    SetMajorVersion(4);
    EXPECT_EQ(1, RasCustomEntryDlg(nullptr, kProductEntryName, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{kProductEntryName}), seen.entries);
    // An entry that cannot be written keeps the library while the dialog is open.
    platform::SetWindowsVersion(nullptr);
    // The entry was stored with a modem; with an ISDN adapter as the one remaining device it can
    // no longer be written.
    ASSERT_EQ(0u, platform::RasControl::SetDevices({{"isdn", "ISDN-Adapter Kanal 1", 64000}}));
    EXPECT_EQ(1, RasCustomEntryDlg(nullptr, kProductEntryName, nullptr, 0));
    dvras_SetEntryEditor(nullptr, nullptr);
    // The second call returns 1 without showing the editor, so the count stays at one.
    EXPECT_EQ(1u, seen.entries.size());
    EXPECT_EQ(library, ReadEntry(kProductEntryName).customDialDll);
    // One record for each of the two calls; a dialog that went through the library again would
    // leave more.
    EXPECT_EQ(2u, JournalNumbers("entrydlg").size());
}
} // namespace
