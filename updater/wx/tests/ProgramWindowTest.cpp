// The built TolviUpd on this display, as the main program starts it after
// a connection: its update window against the loopback update server, its
// failure status without a window, and its end on the system's request.
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Process.h"
#include "platform/testsupport/TempRoot.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "updater/core/tests/server/UpdateServer.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace platform::test;
using platform::ChildProcess;

namespace
{
// Each test gets its own fixture object: a temporary root holding the install directory "inst/"
// and "run.log", and the pid of one started program. Start sets m_pid, and WaitForEnd, TearDown
// and the SIGTERM tests act on it.
class UpdaterProgram : public WindowTest
{
  protected:
    // The install path must be in the registry before Start. A failed ASSERT here skips the test
    // body, but TearDown still runs, then with m_pid at 0.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(WaitForDesktop());
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                "Software\\KORVX\\Dalvano2.0", "PATH",
                                                Installed("")),
                  platform::RegResult::Success);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with the program possibly still running. It is ended
        // here and given up to 5 s, before the base class tears down and m_root is destroyed.
        if (m_pid > 0 && ChildProcess::StateOf(m_pid) == ChildProcess::State::Running)
        {
            (void)platform::Process::Terminate(m_pid);
            (void)ChildProcess::WaitFor(m_pid, 5000);
        }
        WindowTest::TearDown();
    }

    // An empty name gives the install directory itself, with its trailing slash, which is the form
    // SetUp registers.
    std::string Installed(const std::string& name) const { return m_root.File("inst/" + name); }
    std::string Log() const { return m_root.File("run.log"); }
    std::string LogText() const
    {
        std::string text;
        platform::ReadWholeFile(Log(), text);
        return text;
    }

    bool Start(std::vector<std::string> options)
    {
        // The program path has to come first in the argument list, so both entries go in front:
        // {"-p"} becomes program, -log:..., -p. The list is taken by value, so the caller's stays
        // as it was.
        options.insert(options.begin(), {UPDATER_PROGRAM, "-log:" + Log()});
        return ChildProcess::Start(options, m_root.Path(), &m_pid);
    }
    // The program's exit status once it has ended by itself; -2 when it
    // still runs after ms, -1 when a signal ended it.
    int WaitForEnd(unsigned ms)
    {
        int code = -1;
        bool ended = false;
        // The result is taken from ended, not from code alone, so a timeout (-2) stays distinct
        // from a status the program returned.
        RunUntil(
            [&]
            {
                ended = ChildProcess::StateOf(m_pid, &code) == ChildProcess::State::Ended;
                return ended;
            },
            ms);
        return ended ? code : -2;
    }
    bool WaitForWindow(const std::string& title, ScreenRect& place, unsigned ms = 30000)
    {
        return RunUntil([&] { return FindWindowByTitle(title, place); }, ms);
    }

    TempRoot m_root;
    // 0 means nothing was started. A further Start overwrites the pid, so the earlier program must
    // have ended by then.
    int m_pid = 0;
};
} // namespace

TEST_F(UpdaterProgram, ShowsItsUpdateWindowAndRunsTheUpdateTheUserStarts)
{
    if (!peers::NginxPeer::Installed())
        GTEST_SKIP() << "nginx is not installed";
    updater_test::UpdateServer server;
    std::string error;
    ASSERT_TRUE(server.Start(m_root.Path(), error)) << error;
    // The version published here is the one the window title must show, so the two strings change
    // together.
    server.Publish("4.1", {updater_test::Module("readme.txt", "Lies mich.\n"),
                           updater_test::Module("hilfe.txt", "Hilfe.\n")});
    ASSERT_TRUE(Start({"-url:" + server.Url()}));

    ScreenRect place;
    ASSERT_TRUE(WaitForWindow("Dalvano Updater (Korvex Dalvano AutoUpdate 4.1)", place))
        << LogText();
    SaveScreenScreenshot("updater-program-offer");
    EXPECT_FALSE(platform::FileExists(Installed("readme.txt")))
        << "nothing before the user says so";
    // "Update" is the default button and has the focus
    PressKey("Return");
    // Both files are awaited because seeing one says nothing about the other.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            return platform::FileExists(Installed("readme.txt")) &&
                   platform::FileExists(Installed("hilfe.txt"));
        },
        30000));
    // the window stays with its result until the user ends it
    RunUntil([] { return false; }, 1500);
    // The condition above is never true, so it merely lets 1.5 s pass. This single lookup then
    // fails if the window closed by itself.
    ASSERT_TRUE(FindWindowByTitle("Dalvano Updater (Korvex Dalvano AutoUpdate 4.1)", place));
    SaveScreenScreenshot("updater-program-done");
    PressKey("Return"); // "Beenden" has the focus now
    EXPECT_EQ(WaitForEnd(20000), 0) << LogText();
    EXPECT_NE(LogText().find("UWM_ENDOFTHREAD received. Thread returned 1."), std::string::npos)
        << LogText();
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(Installed("readme.txt"), text));
    EXPECT_EQ(text, "Lies mich.\n");
}

TEST_F(UpdaterProgram, AListThatCannotBeFetchedEndsWithoutAWindowAndWithAFailureStatus)
{
    ASSERT_TRUE(Start({"-url:" + updater_test::ClosedUrl()}));
    // a window would wait for the user: the program ends by itself
    EXPECT_EQ(WaitForEnd(60000), 2) << LogText();
    const std::string log = LogText();
    EXPECT_NE(log.find("Error while downloading the version.xml file. Result:"), std::string::npos)
        << log;
    // This line's absence from the log stands for the window that was not opened.
    EXPECT_EQ(log.find("Starting in Standard-View-Mode."), std::string::npos) << log;
}

TEST_F(UpdaterProgram, TheAgentEndsCleanlyOnTheSystemsRequestAndCanStartAgain)
{
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // Counted anew each round, so icons of other programs do not matter: with 3 present, the
        // test waits for 4 and then for 3 again.
        const size_t before = TrayIcons().size();
        ASSERT_TRUE(Start({"-p", "-url:" + updater_test::ClosedUrl()}));
        // The icon shows that the agent is up. A SIGTERM sent before a program handles it ends the
        // process by default, and WaitForEnd would give -1 instead of 0.
        ASSERT_TRUE(RunUntil([&] { return TrayIcons().size() == before + 1; }, 30000))
            << "the agent's icon";
        // its first run has failed quietly meanwhile, or fails now
        ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
        EXPECT_EQ(WaitForEnd(20000), 0) << "ended by itself, not by the signal";
        EXPECT_TRUE(RunUntil([&] { return TrayIcons().size() == before; }, 10000))
            << "its icon went with it";
    }
}

TEST_F(UpdaterProgram, TheSystemsRequestToEndClosesTheUpdateWindowAsACancelWould)
{
    if (!peers::NginxPeer::Installed())
        GTEST_SKIP() << "nginx is not installed";
    updater_test::UpdateServer server;
    std::string error;
    ASSERT_TRUE(server.Start(m_root.Path(), error)) << error;
    server.Publish("4.2", {updater_test::Module("readme.txt", "Lies mich.\n")});
    ASSERT_TRUE(Start({"-url:" + server.Url()}));
    ScreenRect place;
    ASSERT_TRUE(WaitForWindow("Dalvano Updater (Korvex Dalvano AutoUpdate 4.2)", place))
        << LogText();
    ASSERT_EQ(::kill(m_pid, SIGTERM), 0);
    // The same status as after a failed download; a finished update gives 0.
    EXPECT_EQ(WaitForEnd(20000), 2) << "ended by itself, as a run without success\n" << LogText();
    EXPECT_FALSE(FindWindowByTitle("Dalvano Updater (Korvex Dalvano AutoUpdate 4.2)", place));
    EXPECT_NE(LogText().find("End requested"), std::string::npos) << LogText();
    // Update was never pressed, so the request to end must not have installed anything.
    EXPECT_FALSE(platform::FileExists(Installed("readme.txt")));
}
