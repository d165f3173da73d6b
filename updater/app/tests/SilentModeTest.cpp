#include "platform/base/ChildProcess.h"
#include "platform/base/Crypto.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/sys/Process.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/ScriptedHttpServer.h"
#include "tests/peers/http/TestCertificates.h"
#include "updater/core/ListTrust.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UrlFile.h"
#include "updater/core/tests/server/UpdateServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using platform::Registry;
using platform::RegRoot;

namespace
{
using updater_test::Gzip;
using updater_test::Module;

class SilentMode : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!peers::NginxPeer::Installed())
            GTEST_SKIP() << "nginx is not installed";
        std::string error;
        ASSERT_TRUE(m_server.Start(m_root.Path(), error)) << error;
        ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0", "PATH",
                                      Installation()),
                  platform::RegResult::Success);
        ASSERT_TRUE(platform::ReadWholeFile(UPDATER_STANDIN, m_standIn));
        ASSERT_TRUE(platform::ReadWholeFile(UPDATER_PROGRAM, m_updater));
    }

    void TearDown() override
    {
        // whatever stand-in the runs left running
        for (int pid : StandInPids())
            if (platform::Process::IsRunning(pid))
            {
                (void)platform::Process::Terminate(pid);
                (void)platform::Process::WaitForExit(pid, 5000);
            }
    }

    std::string Installation() const { return m_root.File("inst"); }
    std::string Installed(const std::string& name) const
    {
        return platform::JoinPath(Installation(), name);
    }
    std::string Desktop() const { return GetCommonShellFolder("Common Desktop"); }

    void Serve(const std::string& name, const std::string& bytes) { m_server.Serve(name, bytes); }
    void Publish(const std::string& version, const std::vector<Module>& modules,
                 const std::optional<std::string>& signature = std::nullopt)
    {
        m_server.Publish(version, modules, signature);
    }

    // Runs the program given (the built updater by default) silently; what
    // it reads from its terminal is `answers`.
    int Run(std::vector<std::string> options, const std::string& program = UPDATER_PROGRAM,
            const std::string& answers = "")
    {
        platform::RemoveFile(Log());
        std::vector<std::string> argv{program, "-q", "-log:" + Log()};
        argv.insert(argv.end(), options.begin(), options.end());
        const std::string input = m_root.File("answers");
        if (!platform::AtomicReplace(input, answers))
            return -102;
        const int terminal = ::dup(0);
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        ::dup2(fd, 0);
        ::close(fd);
        int pid = 0;
        const bool started = platform::ChildProcess::Start(argv, m_root.Path(), &pid);
        ::dup2(terminal, 0);
        ::close(terminal);
        if (!started)
            return -100;
        int code = -1;
        if (platform::ChildProcess::WaitFor(pid, 120000, &code) !=
            platform::ChildProcess::State::Ended)
        {
            (void)platform::Process::Terminate(pid);
            return -101;
        }
        return code;
    }
    int Install() { return Run({"-url:" + m_nginx.HttpsUrl("/update")}); }
    // The removal by the installed updater, with the answer to its question.
    int Remove(const std::string& answer = "j\n")
    {
        return Run({"-r"}, Installed("TolviUpd.exe"), answer);
    }

    std::string Log() const { return m_root.File("run.log"); }
    bool Logged(const std::string& part) const
    {
        std::string text;
        return platform::ReadWholeFile(Log(), text) && text.find(part) != std::string::npos;
    }
    std::string LogText() const
    {
        std::string text;
        platform::ReadWholeFile(Log(), text);
        return text;
    }

    std::string StandInLog() const
    {
        std::string text;
        platform::ReadWholeFile(m_root.File("standin.log"), text);
        return text;
    }
    std::vector<int> StandInPids() const
    {
        std::vector<int> pids;
        const std::string text = StandInLog();
        for (size_t at = text.find("started "); at != std::string::npos;
             at = text.find("started ", at + 1))
            pids.push_back(platform::ParseInt(text.substr(at + 8, text.find('\n', at) - at - 8)));
        return pids;
    }
    // Waits until the stand-in has been started `count` times.
    bool WaitForStarts(size_t count) const
    {
        for (int i = 0; i < 1000 && StandInPids().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return StandInPids().size() >= count;
    }

    std::vector<Module> Product(const std::string& mainBytes, int mainDate)
    {
        Module main("Dalvano.exe", mainBytes, mainDate);
        main.run = "always";
        main.extra = "<link folder=\"%DESKTOP%\" lang=\"en\" cmd=\"-m\">Dalvano</link>";
        return {main, Module("readme.txt", "Lies mich.\n"), Module("TolviUpd.exe", m_updater)};
    }

    platform::test::TempRoot m_root;
    // the silent mode needs no display
    platform::test::ScopedEnv m_noDisplay{"DISPLAY", nullptr};
    platform::test::ScopedEnv m_noWayland{"WAYLAND_DISPLAY", nullptr};
    updater_test::UpdateServer m_server;
    peers::NginxPeer& m_nginx = m_server.Nginx();
    std::string m_standIn;
    std::string m_updater;
};
} // namespace

TEST_F(SilentMode, InstallsUpdatesTheHeldMainProgramAndRestartsItThenUninstallsEverything)
{
    // a fresh install
    Publish("3.0.1", Product(m_standIn, 1600000000));
    ASSERT_EQ(Install(), 1) << LogText();
    EXPECT_TRUE(Logged("UWM_ENDOFTHREAD received. Thread returned 1."));
    for (const char* name : {"Dalvano.exe", "readme.txt", "TolviUpd.exe"})
        EXPECT_TRUE(platform::FileExists(Installed(name))) << name;
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(Installed("readme.txt"), text));
    EXPECT_EQ(text, "Lies mich.\n");
    int64_t mtime = 0;
    ASSERT_TRUE(platform::GetModificationTime(Installed("readme.txt"), mtime));
    EXPECT_EQ(mtime, 1600000000);
    EXPECT_TRUE(platform::ShortcutExists(platform::JoinPath(Desktop(), "Dalvano.lnk")));
    EXPECT_TRUE(Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano\\readme"));
    // the main program is marked to run always: it was started
    ASSERT_TRUE(WaitForStarts(1)) << LogText();
    const int first = StandInPids()[0];

    // the same list again: nothing is newer, nothing to do
    EXPECT_EQ(Install(), 0);

    // an update of the running main program alone
    const std::string newer = m_standIn + std::string("\0v2", 3);
    Publish("3.0.2", Product(newer, 1600001000));
    ASSERT_EQ(Install(), 1) << LogText();
    EXPECT_TRUE(Logged("Need to update: Dalvano.exe"));
    EXPECT_FALSE(Logged("Need to update: readme.txt"));
    EXPECT_NE(StandInLog().find("end exit"), std::string::npos)
        << "asked to end through its window";
    EXPECT_FALSE(platform::Process::IsRunning(first));
    ASSERT_TRUE(platform::ReadWholeFile(Installed("Dalvano.exe"), text));
    EXPECT_TRUE(text == newer);
    ASSERT_TRUE(WaitForStarts(2)) << "started again after the install";
    const int second = StandInPids()[1];
    EXPECT_TRUE(platform::Process::IsRunning(second));

    // a list older than the one installed from is refused
    Publish("3.0.0", Product(m_standIn + "x", 1600002000));
    EXPECT_EQ(Install(), 0);
    EXPECT_TRUE(Logged("older than the installed 3.0.2"));

    // the removal, by the updater that was installed; the main program is closed first
    ASSERT_EQ(Remove(), 1) << LogText();
    EXPECT_TRUE(Logged("UWM_ENDOFTHREAD received. Thread returned 1."));
    EXPECT_FALSE(platform::Process::IsRunning(second));
    EXPECT_FALSE(platform::FileExists(Installation())) << "the folder went with the updater";
    EXPECT_FALSE(platform::ShortcutExists(platform::JoinPath(Desktop(), "Dalvano.lnk")));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano"));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::CurrentUser, "Software\\KORVX\\Dalvano\\TolviUpd"));
    std::string version;
    EXPECT_NE(Registry::ReadText(RegRoot::LocalMachine, list_trust::kTrustKey,
                                 list_trust::kVersionValue, version),
              platform::RegResult::Success);
    std::vector<platform::FolderEntry> temp;
    ASSERT_TRUE(platform::ListFolder(GetUpdaterTempFolder(), temp));
    EXPECT_TRUE(temp.empty()) << temp.size() << " left, first " << temp[0].name;
    EXPECT_EQ(StandInPids().size(), 2u) << "nothing was started after the removal";
}

TEST_F(SilentMode, AFileThatWasThereBeforeStaysAtTheRemoval)
{
    ASSERT_TRUE(platform::MakeDirectories(Installation()));
    ASSERT_TRUE(platform::AtomicReplace(Installed("readme.txt"), "mine"));
    ASSERT_TRUE(platform::SetModificationTime(Installed("readme.txt"), 1500000000));
    Publish("1", {Module("readme.txt", "Lies mich.\n"), Module("TolviUpd.exe", m_updater)});
    ASSERT_EQ(Install(), 1) << LogText();
    ASSERT_EQ(Remove(), 1) << LogText();
    EXPECT_TRUE(platform::FileExists(Installed("readme.txt")));
    EXPECT_FALSE(platform::FileExists(Installed("TolviUpd.exe")));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano"));
}

TEST_F(SilentMode, ARefusedListOrModuleInstallsNothingAndTheLogSaysWhy)
{
    const std::string bytes = "Lies mich.\n";
    const std::string gz = Gzip(bytes, m_root.File("scratch.gz"));
    struct Case
    {
        const char* what;
        Module module;
        bool badSignature;
        const char* logged;
    };
    const Case cases[] = {
        {"tampered module",
         Module("readme.txt", bytes).Served(Gzip("Lies mich!\n", m_root.File("s.gz"))), false,
         "readme.txt does not match its sha256"},
        {"bad signature", Module("readme.txt", bytes), true,
         "The signature of tolviver.xml is not valid"},
        {"module missing", Module("readme.txt", bytes).Missing(), false,
         "Remotefile konnte nicht ge\xF6"
         "ffnet werden. Fehler 404."},
        {"truncated gzip", Module("readme.txt", bytes).Served(gz.substr(0, gz.size() - 6)), false,
         "is damaged"},
        {"no gzip", Module("readme.txt", bytes).Served(bytes), false, "is no gzip file"},
        {"larger than listed", Module("readme.txt", bytes).Extra("<filesize>4</filesize>"), false,
         "unpacks to more than 4 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Publish("1", {c.module},
                c.badSignature ? std::optional<std::string>(m_server.Key().Sign("other"))
                               : std::nullopt);
        EXPECT_EQ(Install(), 0);
        EXPECT_TRUE(Logged(c.logged)) << LogText();
        EXPECT_FALSE(platform::FileExists(Installed("readme.txt")));
        EXPECT_FALSE(
            Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano\\readme"));
    }
}

TEST_F(SilentMode, DownloadsComeOnlyOverHttpsWholeWithA2xxAnswerAndWithinTheirBound)
{
    Serve("file.bin", std::string(1000, 'x'));
    const std::string target = m_root.File("got.bin");
    EXPECT_EQ(fnGetURLFile(m_nginx.HttpsUrl("/update/file.bin"), target, 1000), "YES");
    EXPECT_EQ(platform::FileSize(target), 1000);

    struct Case
    {
        const char* what;
        std::string url;
        uint64_t bound;
        const char* answer;
    };
    const Case cases[] = {
        {"plain http", m_nginx.HttpUrl("/update/file.bin"), 1000, "keine https-Adresse"},
        {"over the bound", m_nginx.HttpsUrl("/update/file.bin"), 999,
         "gr\xF6\xDF"
         "er als 999"},
        {"not there", m_nginx.HttpsUrl("/update/none.bin"), 1000, "Fehler 404."},
    };
    for (const Case& c : cases)
    {
        platform::RemoveFile(target);
        const std::string answer = fnGetURLFile(c.url, target, c.bound);
        EXPECT_NE(answer.find(c.answer), std::string::npos) << c.what << ": " << answer;
        EXPECT_FALSE(platform::FileExists(target)) << c.what;
        EXPECT_FALSE(platform::FileExists(target + ".part")) << c.what;
    }
}

TEST_F(SilentMode, EvenASilentRemovalIsTheUsersToConfirm)
{
    Publish("1", {Module("readme.txt", "Lies mich.\n"), Module("TolviUpd.exe", m_updater)});
    ASSERT_EQ(Install(), 1) << LogText();
    struct Case
    {
        const char* what;
        const char* answer;
        int code;
    };
    const Case cases[] = {
        {"no", "n\n", 0},
        {"no answer: the input ends", "", 0},
        {"yes", "j\n", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Remove(c.answer), c.code) << LogText();
        EXPECT_EQ(platform::FileExists(Installed("readme.txt")), c.code == 0);
        EXPECT_EQ(Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano"),
                  c.code == 0);
    }
}

TEST_F(SilentMode, AServerThatKeepsSendingALittleHoldsNoDownloadOfTheUpdater)
{
    peers::ScriptedHttpServer server(m_server.Certificates()->ServerCert(),
                                     m_server.Certificates()->ServerKey());
    ASSERT_TRUE(server.Ok());
    // ten seconds each, with never a pause as long as the receive time-out
    const peers::ScriptedAnswer head = peers::TrickledHeadAnswer(40, 250);
    const peers::ScriptedAnswer body = peers::DrippingAnswer(std::string(40, 'x'), 1, 250);
    // fast, but a list must come whole within its time
    const peers::ScriptedAnswer endless =
        peers::DrippingAnswer(std::string(400000, ' '), 8000, 200);
    platform::HttpTimeouts timeouts;
    timeouts.connectMs = 2000;
    timeouts.receiveMs = 2000;
    timeouts.lowSpeedBytes = 1000;
    timeouts.lowSpeedSeconds = 1;
    timeouts.smallDocumentMs = 1500;
    const std::string target = m_root.File("module.gz");
    for (const peers::ScriptedAnswer* answer : {&head, &body})
    {
        server.SetAnswer(*answer);
        EXPECT_NE(fnGetURLFile(server.Url("/update/a.dll.gz"), target, kMaxDownloadBytes, timeouts),
                  kUrlFileOk);
        EXPECT_FALSE(platform::FileExists(target));
    }
    server.SetAnswer(endless);
    CUpdaterApp app;
    app.m_cmdInfo.m_strUrl = server.Url("/update");
    app.m_cmdInfo.m_bSilent = 1;
    app.m_httpTimeouts = timeouts;
    int result = 7;
    EXPECT_EQ(app.RunUpdate(result), 0);
    bool failed = false;
    for (const std::string& line : app.GetLogLines())
        failed = failed ||
                 line.find("Error while downloading the version.xml file") != std::string::npos;
    EXPECT_TRUE(failed);
    std::vector<platform::FolderEntry> temp;
    ASSERT_TRUE(platform::ListFolder(GetUpdaterTempFolder(), temp));
    EXPECT_TRUE(temp.empty()) << temp.size() << " left, first " << temp[0].name;
}

TEST_F(SilentMode, AModuleSentJustAboveTheSpeedFloorEndsAtTheDownloadDeadline)
{
    peers::ScriptedHttpServer server(m_server.Certificates()->ServerCert(),
                                     m_server.Certificates()->ServerKey());
    ASSERT_TRUE(server.Ok());
    // 300 bytes a second passes the floor of 256; the module's 100 kB would
    // take 5.5 minutes. The whole time is a setting, lowered here.
    server.SetAnswer(peers::DrippingAnswer(std::string(100000, 'x'), 30, 100));
    ASSERT_EQ(Registry::WriteNumber(RegRoot::CurrentUser, "Software\\KORVX\\Dalvano\\Settings",
                                    "DownloadTimeout", 2),
              platform::RegResult::Success);
    const std::string target = m_root.File("module.gz");
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = fnGetURLFile(server.Url("/update/a.dll.gz"), target);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(answer, "Download abgebrochen: Die \xDC"
                      "bertragung hat ihr Zeitlimit von 2 Sekunden \xFC"
                      "berschritten.");
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(platform::FileExists(target)) << "nothing in the module's place";
    std::vector<platform::FolderEntry> left;
    ASSERT_TRUE(platform::ListFolder(m_root.Path(), left));
    for (const auto& entry : left)
        EXPECT_EQ(entry.name.find("module.gz"), std::string::npos) << entry.name;
}
