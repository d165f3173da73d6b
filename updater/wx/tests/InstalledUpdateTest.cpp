// Updates of the installation scripts/install makes, by its own updater with
// its windows, while its Dalvano runs, as the README has the user try them:
// the updater asks Dalvano to end, terminates one that does not, replaces
// its file, starts it again, and puts everything back when the new program
// could not be started.
#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/registry/Registry.h"
#include "platform/registry/ServerAddress.h"
#include "platform/shell/Shell.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowDirectory.h"
#include "platform/testsupport/Installation.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/tests/server/UpdateServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using platform::ChildProcess;

namespace
{
constexpr const char* kMainCaption = "Korvex Dalvano";
constexpr const char* kUserKey = "Software\\KORVX\\Dalvano";

// Starts a program with its standard output in a file.
bool StartWithOutput(const std::vector<std::string>& argv, const std::string& output, int* pid)
{
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || fd < 0)
        return false;
    ::dup2(fd, 1);
    ::close(fd);
    const bool started = ChildProcess::Start(argv, {}, pid);
    ::dup2(saved, 1);
    ::close(saved);
    return started;
}

// The files removed from a folder, as the system reports them: one that
// lives only for a moment is not missed.
class Removals
{
  public:
    explicit Removals(const std::string& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, folder.c_str(), IN_DELETE);
    }
    ~Removals()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Removals(const Removals&) = delete;
    Removals& operator=(const Removals&) = delete;

    bool Seen(const std::string& name)
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t n = 0;
        while (m_fd >= 0 && (n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0)
                    m_removed.push_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return std::find(m_removed.begin(), m_removed.end(), name) != m_removed.end();
    }

  private:
    int m_fd;
    std::vector<std::string> m_removed;
};

// The word of the text that follows `prefix`, up to the next blank.
std::string WordAfter(const std::string& text, const std::string& prefix)
{
    const size_t at = text.find(prefix);
    if (at == std::string::npos)
        return {};
    const size_t start = at + prefix.size();
    return text.substr(start, text.find_first_of(" \n", start) - start);
}

class InstalledUpdateTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!peers::NginxPeer::Installed())
            GTEST_SKIP() << "nginx is not installed";
        UseDisplay();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(platform::test::WaitForDesktop());
        m_folder = platform::test::InstallProduct();
        ASSERT_FALSE(m_folder.empty()) << "scripts/install failed";
        // a machine past its first start, whose servers are all on this machine
        for (const auto& [name, value] : {std::pair{"DefaultDFUDeviceName", "Standardmodem"},
                                          {"DefaultDFUDeviceTyp", "modem"},
                                          {"ProviderCheck", "0"}})
            ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser, kUserKey, name,
                                                    value),
                      platform::RegResult::Success);
        // and the dialer protection's lists its first start stored
        int lists = 0, code = -1;
        ASSERT_TRUE(platform::ChildProcess::Start({FIRST_START_LISTS_TOOL}, {}, &lists));
        ASSERT_EQ(platform::ChildProcess::WaitFor(lists, 10000, &code),
                  platform::ChildProcess::State::Ended);
        ASSERT_EQ(code, 0);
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
        ASSERT_TRUE(platform::ReadWholeFile(File("Dalvano"), m_old));
        m_newer = m_old + std::string("\0v2", 3);
    }
    void TearDown() override
    {
        for (int pid : m_stopped)
            ::kill(pid, SIGCONT);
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
        for (int pid : {m_updater, m_holder, m_tool})
            if (pid > 0 && ChildProcess::StateOf(pid) == ChildProcess::State::Running)
            {
                // the tool stops its server on the end request
                ::kill(pid, SIGTERM);
                if (ChildProcess::WaitFor(pid, 10000) == ChildProcess::State::Running)
                    (void)platform::Process::Terminate(pid);
            }
        m_server.reset();
        WindowTest::TearDown();
    }

    // Where the programs' windows go: the test's own display, unless a
    // fixture sets another before the desktop is first reached.
    virtual void UseDisplay() {}

    std::string File(const std::string& name) const { return platform::JoinPath(m_folder, name); }

    // Runs the installed updater without windows, with `input` on its
    // terminal; its exit status (-1 by a signal, -100 when it did not start).
    int RunSilently(const std::vector<std::string>& options, const std::string& input)
    {
        std::vector<std::string> argv{File("TolviUpd"), "-q", "-log:" + Log()};
        argv.insert(argv.end(), options.begin(), options.end());
        const std::string answers = platform::JoinPath(platform::RootDir(), "answers");
        if (!platform::AtomicReplace(answers, input))
            return -100;
        const int terminal = ::dup(0);
        const int fd = ::open(answers.c_str(), O_RDONLY | O_CLOEXEC);
        ::dup2(fd, 0);
        ::close(fd);
        int pid = 0;
        const bool started = ChildProcess::Start(argv, {}, &pid);
        ::dup2(terminal, 0);
        ::close(terminal);
        int code = -1;
        if (!started || ChildProcess::WaitFor(pid, 120000, &code) != ChildProcess::State::Ended)
            return -100;
        return code;
    }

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
    // The process of a running Dalvano's main window other than `other`; 0
    // when none comes within ms.
    int MainWindowPid(unsigned ms, int other = 0)
    {
        int pid = 0;
        WaitWhile(
            [&]
            {
                for (const platform::WindowInfo& window :
                     platform::WindowDirectory::Instance().Enumerate())
                    if (window.caption == kMainCaption && window.ref.pid != other &&
                        platform::Process::IsRunning(window.ref.pid))
                        pid = window.ref.pid;
                return pid == 0;
            },
            ms);
        return pid;
    }
    bool MainWindowOnScreen(unsigned ms)
    {
        platform::test::ScreenRect place;
        return WaitWhile([&] { return !platform::test::FindWindowByTitle(kMainCaption, place); },
                         ms);
    }
    // The installed Dalvano, started as the user starts it, with its main
    // window on the screen.
    int StartDalvano()
    {
        int pid = 0;
        if (!ChildProcess::Start({File("Dalvano")}, {}, &pid) || MainWindowPid(30000) != pid ||
            !MainWindowOnScreen(30000))
            return 0;
        return pid;
    }
    // A Dalvano that hangs: its window stays, it handles nothing any more.
    void Hang(int pid)
    {
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        m_stopped.push_back(pid);
    }

    // The loopback update server of the README: scripts/update-server runs
    // this tool with the files given. Sets the environment the command line
    // it prints names; its update address.
    std::string StartToolServer(const std::vector<std::string>& files)
    {
        std::vector<std::string> argv{UPDATE_SERVER_TOOL};
        argv.insert(argv.end(), files.begin(), files.end());
        const std::string output = platform::JoinPath(platform::RootDir(), "update-server.out");
        if (!StartWithOutput(argv, output, &m_tool))
            return {};
        std::string text;
        WaitWhile(
            [&]
            {
                platform::ReadWholeFile(output, text);
                return text.find("-url:") == std::string::npos &&
                       ChildProcess::StateOf(m_tool) == ChildProcess::State::Running;
            },
            30000);
        const std::string ca = WordAfter(text, "DALVANO_TEST_CA_FILE=");
        if (ca.empty())
            return {};
        m_ca.emplace("DALVANO_TEST_CA_FILE", ca);
        m_noProxy.emplace("no_proxy", "127.0.0.1");
        return WordAfter(text, "-url:");
    }
    // The tests' update server in this process, for lists the tool does not make.
    updater_test::UpdateServer& Server()
    {
        if (!m_server)
        {
            m_server = std::make_unique<updater_test::UpdateServer>();
            std::string error;
            EXPECT_TRUE(m_server->Start(platform::RootDir(), error)) << error;
        }
        return *m_server;
    }

    // The installed updater with its windows against the address, as the
    // user starts it: its update window comes, and "Update" starts the run.
    bool StartUpdate(const std::string& url, const std::string& version)
    {
        if (!ChildProcess::Start({File("TolviUpd"), "-log:" + Log(), "-url:" + url}, {},
                                 &m_updater))
            return false;
        m_window = "Dalvano Updater (Korvex Dalvano AutoUpdate " + version + ")";
        platform::test::ScreenRect place;
        if (!WaitWhile([&] { return !platform::test::FindWindowByTitle(m_window, place); }, 30000))
            return false;
        // "Update" is the default button and has the focus
        platform::test::PressKey("Return");
        return true;
    }
    // Ends the updater's window, once its run is through, with its "Beenden"
    // (which then has the focus): the updater's exit status.
    int EndUpdate(const std::string& screenshot)
    {
        // the restarted Dalvano stands over it: the user brings it forward
        if (!platform::test::ActivateWindowByTitle(m_window))
            return -100;
        Loop().Wait(500);
        EXPECT_FALSE(platform::test::SaveScreenScreenshot(screenshot).empty());
        platform::test::PressKey("Return");
        int code = -1;
        if (!WaitWhile(
                [&]
                { return ChildProcess::StateOf(m_updater, &code) == ChildProcess::State::Running; },
                20000))
            return -101;
        return code;
    }

    std::string Log() const { return platform::JoinPath(platform::RootDir(), "update.log"); }
    std::string LogText() const
    {
        std::string text;
        platform::ReadWholeFile(Log(), text);
        return text;
    }
    bool Logged(const std::string& part) const { return LogText().find(part) != std::string::npos; }

    std::string Installed() const
    {
        std::string bytes;
        platform::ReadWholeFile(File("Dalvano"), bytes);
        return bytes;
    }
    unsigned Mode() const
    {
        struct stat st
        {
        };
        return ::stat(File("Dalvano").c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static std::string RecordedVersion()
    {
        CComponentRegistry components;
        CComponentRecord record;
        return components.ReadRecord("Dalvano", record) ? record.m_strVersion : "-";
    }

    // A hung Dalvano is asked to end, waited for, terminated, and a new one
    // runs from the new file, with its main window on the screen.
    void ExpectReplacedAndRestarted(int first, const std::string& version)
    {
        EXPECT_TRUE(WaitWhile([&] { return platform::Process::IsRunning(first); }, 40000))
            << "the hung Dalvano was ended";
        const int second = MainWindowPid(20000, first);
        ASSERT_NE(second, 0) << "started again after the install";
        EXPECT_EQ(platform::Process::ImagePath(second), File("Dalvano"));
        EXPECT_TRUE(MainWindowOnScreen(30000)) << "its main window on the screen";
        EXPECT_TRUE(Installed() == m_newer) << "its file was replaced";
        EXPECT_EQ(Mode(), 0755u);
        EXPECT_FALSE(platform::FileExists(File("Dalvano.exe")));
        EXPECT_EQ(RecordedVersion(), version);
    }
    void ExpectClosedTheHungDalvano(int first)
    {
        const std::string pid = std::to_string(first);
        // it could not be asked through its window; the system's end request
        // did not end it, the kill did
        EXPECT_TRUE(Logged("SendCloseToProcess(PID: " + pid + "): stopped, not asked"))
            << LogText();
        EXPECT_TRUE(Logged("SendCloseToProcess(PID: " + pid + "): end request")) << LogText();
        EXPECT_TRUE(Logged("KillProcess: " + pid)) << LogText();
        EXPECT_TRUE(Logged("UWM_ENDOFTHREAD received. Thread returned 1.")) << LogText();
        EXPECT_TRUE(Logged("Starting Module: " + File("Dalvano"))) << LogText();
    }

    std::string m_folder;
    std::string m_old;
    std::string m_newer;
    std::string m_window;
    std::vector<int> m_stopped;
    int m_updater = 0;
    int m_holder = 0;
    int m_tool = 0;
    std::optional<platform::test::ScopedEnv> m_ca;
    std::optional<platform::test::ScopedEnv> m_noProxy;
    std::unique_ptr<updater_test::UpdateServer> m_server;
};
} // namespace

TEST_F(InstalledUpdateTest, TheReadmesUpdateEndsAHungDalvanoReplacesItAndStartsItAgain)
{
    const int first = StartDalvano();
    ASSERT_NE(first, 0);
    Hang(first);
    // a newer build of Dalvano, as the user gives it to scripts/update-server
    const std::string newer = platform::JoinPath(platform::RootDir(), "neu/Dalvano");
    ASSERT_TRUE(platform::MakeDirectories(platform::DirName(newer)));
    ASSERT_TRUE(platform::AtomicReplace(newer, m_newer, 0755));
    const std::string url = StartToolServer({newer, "--version", "3.0.7"});
    ASSERT_FALSE(url.empty()) << "the update server did not start";
    std::string list;
    ASSERT_TRUE(platform::ReadWholeFile(
        platform::JoinPath(platform::RootDir(), "update-server/www/update/tolviver.xml"), list));
    EXPECT_NE(list.find("<module id=\"Dalvano.exe\" run=\"cond\">"), std::string::npos)
        << "published under the maker's name\n"
        << list;

    ASSERT_TRUE(StartUpdate(url, "3.0.7"));
    ExpectReplacedAndRestarted(first, "3.0.7");
    EXPECT_EQ(EndUpdate("installed-update-done"), 0);
    ExpectClosedTheHungDalvano(first);
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("installed-dalvano-after-update").empty());
}

TEST_F(InstalledUpdateTest, AListThatNamesTheInstalledFileTerminatesAHungDalvanoAfterWiederholen)
{
    const int first = StartDalvano();
    ASSERT_NE(first, 0);
    Hang(first);
    // another program holds a file of the update, so the user is asked
    ASSERT_TRUE(ChildProcess::Start({"tail", "-f", File("Feiertags.dat")}, {}, &m_holder));
    std::string holidays;
    ASSERT_TRUE(platform::ReadWholeFile(File("Feiertags.dat"), holidays));
    updater_test::Module main("Dalvano", m_newer, 1900000000);
    main.run = "cond";
    main.version = "3.0.8";
    Server().Publish("3.0.8", {main, updater_test::Module("Feiertags.dat", holidays, 1900000000)});

    ASSERT_TRUE(StartUpdate(Server().Url(), "3.0.8"));
    platform::test::ScreenRect box;
    ASSERT_TRUE(
        WaitWhile([&] { return !platform::test::FindWindowByTitle("Dalvano", box); }, 60000))
        << "the question with the program to close\n"
        << LogText();
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("installed-update-close-question").empty());
    EXPECT_TRUE(platform::Process::IsRunning(first));
    // the user closes that program and answers "Wiederholen"
    ::kill(m_holder, SIGTERM);
    ASSERT_EQ(ChildProcess::WaitFor(m_holder, 10000), ChildProcess::State::Ended);
    platform::test::PressKey("Return");
    ExpectReplacedAndRestarted(first, "3.0.8");
    EXPECT_EQ(EndUpdate("installed-update-named-installed-done"), 0);
    ExpectClosedTheHungDalvano(first);
}

namespace
{
// Every file below the folder, by its path relative to it.
void ListFiles(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder(platform::JoinPath(folder, prefix), entries);
    for (const platform::FolderEntry& entry : entries)
    {
        const std::string relative = prefix.empty() ? entry.name : prefix + "/" + entry.name;
        if (entry.isFolder)
            ListFiles(folder, relative, out);
        else
            out.push_back(relative);
    }
}
} // namespace

TEST_F(InstalledUpdateTest, TheRemovalAfterAnUpdateRemovesTheProductAndKeepsTheUsersFiles)
{
    std::vector<std::string> product;
    ListFiles(m_folder, "", product);
    ASSERT_GT(product.size(), 10u);
    for (const char* name : {"Dalvano", "TolviUpd", "libRavik.so", "tarif.dat", "Dalvano.strings",
                             "help/index.html", "dalvano-dialer"})
        EXPECT_NE(std::find(product.begin(), product.end(), name), product.end()) << name;
    // what the user and another product keep there
    const std::string costLog = File("rechnung.log");
    const std::string other = File("AnderesProdukt.dll");
    ASSERT_TRUE(platform::AtomicReplace(costLog, "die Kosten des Nutzers\n"));
    ASSERT_TRUE(platform::AtomicReplace(other, "ein anderes Produkt\n"));
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser,
                                            "Software\\KORVX\\Dalvano\\Settings", "Kostenlimit",
                                            "12"),
              platform::RegResult::Success);

    // one update, with a shortcut of its own, then the removal
    updater_test::Module main("Dalvano.exe", m_newer, 1900000000);
    main.version = "3.0.10";
    main.Extra("<link folder=\"%DESKTOP%\" lang=\"de\">Dalvano</link>");
    Server().Publish("3.0.10", {main});
    ASSERT_EQ(RunSilently({"-url:" + Server().Url()}, ""), 1) << LogText();
    EXPECT_TRUE(Installed() == m_newer);
    const std::string link =
        platform::JoinPath(GetCommonShellFolder("Common Desktop"), "Dalvano.lnk");
    EXPECT_TRUE(platform::ShortcutExists(link));
    ASSERT_EQ(RunSilently({"-r"}, "j\n"), 1) << LogText();

    for (const std::string& name : product)
        EXPECT_FALSE(platform::FileExists(File(name))) << name << " is left\n" << LogText();
    EXPECT_FALSE(platform::FileExists(File("help"))) << "the emptied folder went";
    EXPECT_FALSE(Logged("File kept")) << LogText();
    EXPECT_FALSE(platform::ShortcutExists(link));
    EXPECT_FALSE(platform::Registry::KeyExists(platform::RegRoot::LocalMachine, kUserKey))
        << "the component records are gone";
    EXPECT_FALSE(platform::Registry::KeyExists(platform::RegRoot::CurrentUser,
                                               "Software\\KORVX\\Dalvano\\TolviUpd"));
    std::string text;
    EXPECT_TRUE(platform::ReadWholeFile(costLog, text) && text == "die Kosten des Nutzers\n");
    EXPECT_TRUE(platform::ReadWholeFile(other, text) && text == "ein anderes Produkt\n");
    std::string limit;
    EXPECT_EQ(platform::Registry::ReadText(platform::RegRoot::CurrentUser,
                                           "Software\\KORVX\\Dalvano\\Settings", "Kostenlimit",
                                           limit),
              platform::RegResult::Success);
    EXPECT_EQ(limit, "12");
}

TEST_F(InstalledUpdateTest, AProgramThatCannotBeStartedAfterTheUpdateIsPutBackAndTheRunFails)
{
    const std::string setupVersion = RecordedVersion();
    EXPECT_NE(setupVersion, "-") << "the installation recorded its Dalvano";
    const int first = StartDalvano();
    ASSERT_NE(first, 0);
    // the new file loses its execute bits to the module's own command
    updater_test::Module main("Dalvano.exe", m_newer, 1900000000);
    main.run = "cond";
    main.version = "3.0.9";
    main.Extra("<install>chmod 0644 %P%</install>");
    Server().Publish("3.0.9", {main});

    const std::string temp = platform::JoinPath(platform::RootDir(), "Temp");
    ASSERT_TRUE(platform::MakeDirectories(temp));
    Removals removed(temp);
    ASSERT_TRUE(StartUpdate(Server().Url(), "3.0.9"));
    EXPECT_TRUE(WaitWhile([&] { return platform::Process::IsRunning(first); }, 30000))
        << "asked to end, the running Dalvano ended";
    // the install's journal goes once all it changed is back; then the run
    // ends, with its failure shown until the user ends it
    EXPECT_TRUE(WaitWhile(
        [&] { return !removed.Seen("install-" + std::to_string(m_updater) + ".journal"); }, 30000));
    Loop().Wait(500);
    EXPECT_EQ(EndUpdate("installed-update-failed"), 2);
    EXPECT_TRUE(Logged("Install failed: " + File("Dalvano") +
                       " could be started before the install and cannot be started after it."))
        << LogText();
    EXPECT_TRUE(Logged("UWM_ENDOFTHREAD received. Thread returned 0.")) << LogText();
    // it was asked through its window and ended by itself
    EXPECT_TRUE(Logged("SendCloseToProcess(PID: " + std::to_string(first) + ")\n")) << LogText();
    EXPECT_FALSE(Logged("KillProcess")) << LogText();
    EXPECT_TRUE(Installed() == m_old) << "the old program is back";
    EXPECT_EQ(Mode(), 0755u);
    EXPECT_EQ(RecordedVersion(), setupVersion);

    // and it starts as before
    const int again = StartDalvano();
    EXPECT_NE(again, 0) << "the old Dalvano starts";
    EXPECT_FALSE(
        platform::test::SaveScreenScreenshot("installed-dalvano-after-failed-update").empty());
}

namespace
{
// The README's way to try an update without a graphical session: the
// private display of scripts/display, which stays when the Dalvano on it
// ends, as the update makes it end.
class PrivateDisplayTest : public InstalledUpdateTest
{
  protected:
    void UseDisplay() override
    {
        m_own = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        m_stateDir.emplace("DALVANO_DISPLAY_DIR",
                           platform::JoinPath(platform::RootDir(), "display"));
        // a test that dies leaves no display behind
        m_owner.emplace("DALVANO_DISPLAY_OWNER", std::to_string(::getpid()));
        const std::string env = DisplayScript("start");
        const std::string display = WordAfter(env, "export DISPLAY=");
        const std::string cookie = WordAfter(env, "export XAUTHORITY=");
        ASSERT_FALSE(display.empty()) << env;
        ASSERT_FALSE(cookie.empty()) << env;
        m_display.emplace("DISPLAY", display);
        m_cookie.emplace("XAUTHORITY", cookie);
        ASSERT_TRUE(platform::test::ReachDisplay(display));
    }
    void TearDown() override
    {
        InstalledUpdateTest::TearDown();
        StopDisplay();
    }

    // scripts/display with the word; what it printed.
    std::string DisplayScript(const char* word)
    {
        const std::string output = platform::JoinPath(platform::RootDir(), "display.out");
        int pid = 0;
        int code = -1;
        if (!StartWithOutput({"bash", DALVANO_SOURCE_DIR "/scripts/display", word}, output, &pid) ||
            ChildProcess::WaitFor(pid, 60000, &code) != ChildProcess::State::Ended || code != 0)
            ADD_FAILURE() << "scripts/display " << word << " failed (" << code << ")";
        std::string text;
        platform::ReadWholeFile(output, text);
        return text;
    }
    // Ends the private display; the test's helpers go back to its own one.
    void StopDisplay()
    {
        if (!m_display)
            return;
        DisplayScript("stop");
        m_display.reset();
        m_cookie.reset();
        EXPECT_TRUE(platform::test::ReachDisplay(m_own));
    }
    std::vector<std::string> TempFiles() const
    {
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(platform::JoinPath(platform::RootDir(), "Temp"), entries);
        std::vector<std::string> names;
        for (const platform::FolderEntry& entry : entries)
            names.push_back(entry.name);
        return names;
    }

    std::string m_own;
    std::optional<platform::test::ScopedEnv> m_stateDir;
    std::optional<platform::test::ScopedEnv> m_owner;
    std::optional<platform::test::ScopedEnv> m_display;
    std::optional<platform::test::ScopedEnv> m_cookie;
};
} // namespace

TEST_F(PrivateDisplayTest, DalvanoIsClosedUpdatedAndStartedAgainWithItsWindowOnTheDisplay)
{
    const int first = StartDalvano();
    ASSERT_NE(first, 0) << "Dalvano with its window on the private display";
    const std::string newer = platform::JoinPath(platform::RootDir(), "neu/Dalvano");
    ASSERT_TRUE(platform::MakeDirectories(platform::DirName(newer)));
    ASSERT_TRUE(platform::AtomicReplace(newer, m_newer, 0755));
    const std::string url = StartToolServer({newer, "--version", "3.0.11"});
    ASSERT_FALSE(url.empty()) << "the update server did not start";

    ASSERT_TRUE(StartUpdate(url, "3.0.11"));
    ExpectReplacedAndRestarted(first, "3.0.11");
    EXPECT_EQ(EndUpdate("private-display-update-done"), 0);
    EXPECT_TRUE(Logged("UWM_ENDOFTHREAD received. Thread returned 1.")) << LogText();
    EXPECT_TRUE(Logged("Starting Module: " + File("Dalvano"))) << LogText();
}

TEST_F(PrivateDisplayTest, ADisplayLostDuringTheInstallIsAFailureWithItsLogAndNothingHalfDone)
{
    // the install waits in its last stages on a command of the module
    // until the test lets it go
    const std::string hook = platform::JoinPath(platform::RootDir(), "hook.pid");
    updater_test::Module main("Dalvano.exe", m_newer, 1900000000);
    main.version = "3.0.12";
    main.Extra("<install>sh -c \"echo $$ > " + hook + "; exec sleep 60\"</install>");
    Server().Publish("3.0.12", {main});
    const std::string setupVersion = RecordedVersion();

    ASSERT_TRUE(StartUpdate(Server().Url(), "3.0.12"));
    std::string pid;
    ASSERT_TRUE(WaitWhile(
        [&] { return !platform::ReadWholeFile(hook, pid) || pid.find('\n') == std::string::npos; },
        60000))
        << LogText();
    EXPECT_TRUE(Installed() == m_newer) << "the install has copied its file";
    // the display goes, as run-with-xvfb's went with the Dalvano it ran
    StopDisplay();
    EXPECT_TRUE(WaitWhile([&] { return !Logged("The connection to the display is lost"); }, 20000))
        << LogText();
    ::kill(platform::ParseInt(pid), SIGTERM);

    int code = -1;
    ASSERT_TRUE(WaitWhile(
        [&] { return ChildProcess::StateOf(m_updater, &code) == ChildProcess::State::Running; },
        60000));
    EXPECT_EQ(code, 2) << LogText();
    EXPECT_TRUE(Logged("are put back")) << LogText();
    EXPECT_TRUE(Logged("Display lost: TolviUpd ends with exit status 2.")) << LogText();
    EXPECT_TRUE(Installed() == m_old) << "the old program is back";
    EXPECT_EQ(Mode(), 0755u);
    EXPECT_EQ(RecordedVersion(), setupVersion);
    for (const std::string& name : TempFiles())
        EXPECT_TRUE(name.rfind("tolviver.xml", 0) == 0) << name << " is left in Temp";
}
