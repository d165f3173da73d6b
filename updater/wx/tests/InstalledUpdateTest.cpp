// An update of the installation scripts/run makes, by its own updater, while
// its Dalvano runs: the updater finds the running program under its
// installed name, asks it to end, replaces its file and starts it again.
#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ServerAddress.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowDirectory.h"
#include "platform/testsupport/Installation.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "updater/core/tests/server/UpdateServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
constexpr const char* kMainCaption = "Korvex Dalvano";
constexpr const char* kUserKey = "Software\\KORVX\\Dalvano";

class InstalledUpdateTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!peers::NginxPeer::Installed())
            GTEST_SKIP() << "nginx is not installed";
        ASSERT_TRUE(platform::test::WaitForDesktop());
        m_folder = platform::test::InstallProduct();
        ASSERT_FALSE(m_folder.empty()) << "scripts/install failed";
        std::string error;
        ASSERT_TRUE(m_server.Start(platform::RootDir(), error)) << error;
        // a machine past its first start, whose servers are all on this machine
        for (const auto& [name, value] : {std::pair{"DefaultDFUDeviceName", "Standardmodem"},
                                          {"DefaultDFUDeviceTyp", "modem"},
                                          {"ProviderCheck", "0"}})
            ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser, kUserKey, name,
                                                    value),
                      platform::RegResult::Success);
        namespace servers = platform::servers;
        for (const platform::ServerAddress& server :
             {servers::kFirstPage, servers::kReport, servers::kMessage, servers::kMail,
              servers::kMailTls, servers::kWebMail, servers::kMakerPages, servers::kHelpPages,
              servers::kReachability})
        {
            ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                    "Software\\KORVX\\Dalvano2.0", server.hostValue,
                                                    "127.0.0.1"),
                      platform::RegResult::Success);
            ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                    "Software\\KORVX\\Dalvano2.0", server.portValue,
                                                    "9"),
                      platform::RegResult::Success);
        }
    }
    void TearDown() override
    {
        // a Dalvano the run left running
        for (int i = 0; i < 3; ++i)
        {
            const int pid = MainWindowPid(0);
            if (pid == 0)
                break;
            platform::WindowRef main;
            if (platform::WindowDirectory::Instance().Find(kMainCaption, main))
                platform::WindowDirectory::Instance().Post(main, MYWM_EXIT, 0, 0);
            WaitWhile([&] { return platform::Process::IsRunning(pid); }, 20000);
        }
        WindowTest::TearDown();
    }

    std::string File(const std::string& name) const { return platform::JoinPath(m_folder, name); }

    bool WaitWhile(const std::function<bool()>& condition, unsigned ms)
    {
        const uint64_t end = platform::TickMs() + ms;
        while (condition())
        {
            if (platform::TickMs() > end)
                return false;
            Loop().Wait(50);
        }
        return true;
    }
    // The process of the running Dalvano's main window; 0 when none comes within ms.
    int MainWindowPid(unsigned ms)
    {
        platform::WindowRef main;
        WaitWhile([&] { return !platform::WindowDirectory::Instance().Find(kMainCaption, main); },
                  ms);
        return main.pid;
    }

    // A silent run of the installed updater; its exit status.
    int RunInstalledUpdater()
    {
        int pid = 0, code = -1;
        if (!platform::ChildProcess::Start(
                {File("TolviUpd"), "-q", "-log:" + Log(), "-url:" + m_server.Url()}, {}, &pid))
            return -100;
        if (!WaitWhile(
                [&] {
                    return platform::ChildProcess::StateOf(pid) ==
                           platform::ChildProcess::State::Running;
                },
                120000))
            return -101;
        (void)platform::ChildProcess::StateOf(pid, &code);
        return code;
    }
    std::string Log() const { return platform::JoinPath(platform::RootDir(), "update.log"); }
    std::string LogText() const
    {
        std::string text;
        platform::ReadWholeFile(Log(), text);
        return text;
    }

    std::string m_folder;
    updater_test::UpdateServer m_server;
};
} // namespace

TEST_F(InstalledUpdateTest, TheUpdaterClosesTheRunningDalvanoReplacesItAndStartsItAgain)
{
    int first = 0;
    ASSERT_TRUE(platform::ChildProcess::Start({File("Dalvano")}, {}, &first));
    ASSERT_EQ(MainWindowPid(30000), first);
    // started up: its main window is on the screen and takes messages
    platform::test::ScreenRect shown;
    ASSERT_TRUE(
        WaitWhile([&] { return !platform::test::FindWindowByTitle(kMainCaption, shown); }, 30000));

    // a newer Dalvano on the server, to run again when it was running
    std::string program;
    ASSERT_TRUE(platform::ReadWholeFile(File("Dalvano"), program));
    const std::string newer = program + std::string("\0v2", 3);
    updater_test::Module main("Dalvano.exe", newer, 1900000000);
    main.run = "cond";
    m_server.Publish("3.0.1", {main});

    EXPECT_EQ(RunInstalledUpdater(), 1) << LogText();
    EXPECT_NE(LogText().find("Need to update: Dalvano.exe"), std::string::npos) << LogText();
    EXPECT_TRUE(WaitWhile([&] { return platform::Process::IsRunning(first); }, 5000))
        << "asked to end, the running Dalvano ended";
    std::string installed;
    ASSERT_TRUE(platform::ReadWholeFile(File("Dalvano"), installed));
    EXPECT_TRUE(installed == newer) << "its file was replaced";
    EXPECT_FALSE(platform::FileExists(File("Dalvano.exe")));

    // and it runs again, from the new file
    const int second = MainWindowPid(30000);
    ASSERT_NE(second, 0) << "started again after the install\n" << LogText();
    EXPECT_NE(second, first);
    EXPECT_EQ(platform::Process::ImagePath(second), File("Dalvano"));
    platform::test::ScreenRect place;
    EXPECT_TRUE(
        WaitWhile([&] { return !platform::test::FindWindowByTitle(kMainCaption, place); }, 20000))
        << "its main window on the screen";
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("installed-dalvano-after-update").empty());
}
