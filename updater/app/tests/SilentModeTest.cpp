/*
 * Runs the built updater as a child process against a local update server and checks its exit
 * code, its log and what it leaves in files, registry and temp folder. A test publishes a list of
 * modules, starts an install or a removal through the fixture, then compares the machine with what
 * was published. Some tests call the download function or the app object in-process instead, where
 * time-outs must be shortened. The later tests start an install without waiting, end it midway and
 * check that the machine holds the old product or the new one, not a mixture.
 */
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

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::Registry;
using platform::RegRoot;

namespace
{
using updater_test::Gzip;
using updater_test::Module;

// Holds one test's server, folders and program bytes. Publish decides what the server offers,
// Install and Remove run the updater through Run, and Logged and StandInPids then read what the
// run and the started main program wrote. Since the log belongs to the latest Run, look at it
// before starting the next.
class SilentMode : public testing::Test
{
  protected:
    void SetUp() override
    {
        if (!peers::NginxPeer::Installed())
            GTEST_SKIP() << "nginx is not installed";
        std::string error;
        ASSERT_TRUE(m_server.Start(m_root.Path(), error)) << error;
        // The updater finds its installation folder through this value; here it lies under the
        // test's root, where Installed() looks.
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
        // Without the old log, Logged() cannot find a line that an earlier run wrote.
        platform::RemoveFile(Log());
        std::vector<std::string> argv{program, "-q", "-log:" + Log()};
        argv.insert(argv.end(), options.begin(), options.end());
        const std::string input = m_root.File("answers");
        if (!platform::AtomicReplace(input, answers))
            return -102;
        // The child inherits descriptor 0, so the test's own is exchanged for the answers file
        // just around the start and put back afterwards. With empty answers the child meets the
        // end of input at its first read.
        const int terminal = ::dup(0);
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        ::dup2(fd, 0);
        ::close(fd);
        int pid = 0;
        const bool started = platform::ChildProcess::Start(argv, m_root.Path(), &pid);
        ::dup2(terminal, 0);
        ::close(terminal);
        // The negative codes keep trouble in the test apart from the updater's results: -102 for
        // no answers file, -100 for no start, -101 for no end in time.
        return started ? WaitFor(pid) : -100;
    }
    // The exit code once it ended (-1 by a signal); -101 when it did not.
    static int WaitFor(int pid)
    {
        int code = -1;
        // Two minutes at most; a run that hangs is terminated so that it does not outlive the
        // test.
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
        // The installed copy runs here, not the built one, so the removal also has to cope with
        // deleting the program that carries it out.
        return Run({"-r"}, Installed("TolviUpd"), answer);
    }

    std::string Log() const { return m_root.File("run.log"); }
    bool Logged(const std::string& part) const
    {
        std::string text;
        // False for a log that cannot be read as well as for one without the text, so an expected
        // absence is worth more beside a line that must be there.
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
        // Takes the number between "started " and the line's end. For "started 4711\n" at 0 the
        // newline is at 12, so 12 - 0 - 8 = 4 characters from position 8 give 4711. The pids come
        // in the order of the starts, ended processes included.
        for (size_t at = text.find("started "); at != std::string::npos;
             at = text.find("started ", at + 1))
            pids.push_back(platform::ParseInt(text.substr(at + 8, text.find('\n', at) - at - 8)));
        return pids;
    }
    // Waits until the stand-in has been started `count` times.
    bool WaitForStarts(size_t count) const
    {
        // A thousand pauses of 10 ms, so about ten seconds before it gives up; the log is read
        // anew each time.
        for (int i = 0; i < 1000 && StandInPids().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return StandInPids().size() >= count;
    }

    std::vector<Module> Product(const std::string& mainBytes, int mainDate)
    {
        // Only this module takes the caller's bytes and date; the other two stay the same from one
        // Publish to the next. A later date therefore makes an update of the main program alone.
        Module main("Dalvano.exe", mainBytes, mainDate);
        main.run = "always";
        main.extra = "<link folder=\"%DESKTOP%\" lang=\"en\" cmd=\"-m\">Dalvano</link>";
        return {main, Module("readme.txt", "Lies mich.\n"), Module("TolviUpd.exe", m_updater)};
    }

    // Declared before the server and so destroyed after it: the folder the server was started in
    // outlasts it.
    platform::test::TempRoot m_root;
    // the silent mode needs no display
    platform::test::ScopedEnv m_noDisplay{"DISPLAY", nullptr};
    platform::test::ScopedEnv m_noWayland{"WAYLAND_DISPLAY", nullptr};
    updater_test::UpdateServer m_server;
    // Refers into m_server, so it has to stay declared after it.
    peers::NginxPeer& m_nginx = m_server.Nginx();
    std::string m_standIn;
    std::string m_updater;
};
} // namespace

// One machine goes through its whole life here, and each phase builds on the one before: the pids,
// the installed version and the file contents carry over. The exit code is 1 when a run changed
// something and 0 when it had nothing to do or refused the list.
TEST_F(SilentMode, InstallsUpdatesTheHeldMainProgramAndRestartsItThenUninstallsEverything)
{
    // a fresh install
    Publish("3.0.1", Product(m_standIn, 1600000000));
    ASSERT_EQ(Install(), 1) << LogText();
    EXPECT_TRUE(Logged("UWM_ENDOFTHREAD received. Thread returned 1."));
    // the programs under the names this machine gives them
    for (const char* name : {"Dalvano", "readme.txt", "TolviUpd"})
        EXPECT_TRUE(platform::FileExists(Installed(name))) << name;
    // The list says "Dalvano.exe", but the file is installed without the extension; none may
    // appear under the listed name.
    EXPECT_FALSE(platform::FileExists(Installed("Dalvano.exe")));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(Installed("readme.txt"), text));
    EXPECT_EQ(text, "Lies mich.\n");
    int64_t mtime = 0;
    ASSERT_TRUE(platform::GetModificationTime(Installed("readme.txt"), mtime));
    // The installed file carries its module's date, here the one a Module has when none is given.
    EXPECT_EQ(mtime, 1600000000);
    EXPECT_TRUE(platform::ShortcutExists(platform::JoinPath(Desktop(), "Dalvano.lnk")));
    // The record's key is the module's name without its extension.
    EXPECT_TRUE(Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano\\readme"));
    // the main program is marked to run always: it was started
    ASSERT_TRUE(WaitForStarts(1)) << LogText();
    const int first = StandInPids()[0];

    // the same list again: nothing is newer, nothing to do
    EXPECT_EQ(Install(), 0);

    // an update of the running main program alone
    const std::string newer = m_standIn + std::string("\0v2", 3);
    // `newer` is the same program with three bytes behind its end. The explicit length keeps the
    // leading null byte, at which a plain C string would stop. It still runs but has other
    // contents.
    Publish("3.0.2", Product(newer, 1600001000));
    ASSERT_EQ(Install(), 1) << LogText();
    EXPECT_TRUE(Logged("Need to update: Dalvano.exe"));
    // The readme kept its date, so the second list must not touch it.
    EXPECT_FALSE(Logged("Need to update: readme.txt"));
    EXPECT_NE(StandInLog().find("end exit"), std::string::npos)
        << "asked to end through its window";
    EXPECT_FALSE(platform::Process::IsRunning(first));
    ASSERT_TRUE(platform::ReadWholeFile(Installed("Dalvano"), text));
    // Compared inside EXPECT_TRUE, so that a failure does not print two whole programs.
    EXPECT_TRUE(text == newer);
    ASSERT_TRUE(WaitForStarts(2)) << "started again after the install";
    const int second = StandInPids()[1];
    EXPECT_TRUE(platform::Process::IsRunning(second));

    // a list older than the one installed from is refused
    Publish("3.0.0", Product(m_standIn + "x", 1600002000));
    // The module's date, 1600002000, is later than the installed 1600001000, so it is the list's
    // version, 3.0.0 after 3.0.2, that has to stop this run.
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
    // The version noted from the last list must go with the product too.
    EXPECT_NE(Registry::ReadText(RegRoot::LocalMachine, list_trust::kTrustKey,
                                 list_trust::kVersionValue, version),
              platform::RegResult::Success);
    std::vector<platform::FolderEntry> temp;
    ASSERT_TRUE(platform::ListFolder(GetUpdaterTempFolder(), temp));
    // The message is built only when the check fails, so temp[0] is not touched while the folder
    // is empty.
    EXPECT_TRUE(temp.empty()) << temp.size() << " left, first " << temp[0].name;
    // The two starts are those after the install and after the update.
    EXPECT_EQ(StandInPids().size(), 2u) << "nothing was started after the removal";
}

TEST_F(SilentMode, AFileThatWasThereBeforeStaysAtTheRemoval)
{
    ASSERT_TRUE(platform::MakeDirectories(Installation()));
    ASSERT_TRUE(platform::AtomicReplace(Installed("readme.txt"), "mine"));
    // Older than the module's date, so the listed file counts as the newer one.
    ASSERT_TRUE(platform::SetModificationTime(Installed("readme.txt"), 1500000000));
    Publish("1", {Module("readme.txt", "Lies mich.\n"), Module("TolviUpd.exe", m_updater)});
    ASSERT_EQ(Install(), 1) << LogText();
    ASSERT_EQ(Remove(), 1) << LogText();
    // The removal tells this file from the updater's own: the one that was there first stays,
    // while the installed program and the product's records go.
    EXPECT_TRUE(platform::FileExists(Installed("readme.txt")));
    EXPECT_FALSE(platform::FileExists(Installed("TolviUpd")));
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
        // The log is in a single-byte encoding, so the umlaut is one byte. The literal is split
        // after \xF6 because the following "ff" would otherwise be read as more hex digits.
        const char* logged;
    };
    // Each case spoils one thing. The tampered text is as long as the true one, so its length does
    // not give it away and the hash must. Cutting 6 bytes falls within gzip's 8-byte trailer,
    // which leaves the packed data whole but its checksum and length incomplete. The last case
    // lists 4 bytes for a text of 11.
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
        // The bad signature comes from the right key but was made over other bytes, so it is well
        // formed and still does not fit this list.
        Publish("1", {c.module},
                c.badSignature ? std::optional<std::string>(m_server.Key().Sign("other"))
                               : std::nullopt);
        // A refusal has the same exit code as a run with nothing to do, so the log line is what
        // tells them apart.
        EXPECT_EQ(Install(), 0);
        EXPECT_TRUE(Logged(c.logged)) << LogText();
        EXPECT_FALSE(platform::FileExists(Installed("readme.txt")));
        EXPECT_FALSE(
            Registry::KeyExists(RegRoot::LocalMachine, "Software\\KORVX\\Dalvano\\readme"));
    }
}

TEST_F(SilentMode, DownloadsComeOnlyOverHttpsWholeWithA2xxAnswerAndWithinTheirBound)
{
    // The file is exactly 1000 bytes, which puts the bound to the test on both sides: 1000 lets it
    // through, 999 below does not.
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
        // The good download above left its file here; it must be gone before the checks can speak
        // of the refused one.
        platform::RemoveFile(target);
        const std::string answer = fnGetURLFile(c.url, target, c.bound);
        EXPECT_NE(answer.find(c.answer), std::string::npos) << c.what << ": " << answer;
        EXPECT_FALSE(platform::FileExists(target)) << c.what;
        // The unfinished download beside the target has to be cleaned up as well.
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
    // The order matters: both refusals must leave the installation whole for the next case, and
    // the "yes" that removes it comes last.
    const Case cases[] = {
        {"no", "n\n", 0},
        {"no answer: the input ends", "", 0},
        {"yes", "j\n", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Remove(c.answer), c.code) << LogText();
        // The code decides what is expected: 0 means file and records are still there, 1 means
        // both are gone.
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
    // Forty bytes, one every 250 ms, also last ten seconds.
    const peers::ScriptedAnswer body = peers::DrippingAnswer(std::string(40, 'x'), 1, 250);
    // fast, but a list must come whole within its time
    const peers::ScriptedAnswer endless =
        peers::DrippingAnswer(std::string(400000, ' '), 8000, 200);
    platform::HttpTimeouts timeouts;
    timeouts.connectMs = 2000;
    // Longer than the 250 ms pauses, so this limit does not end the slow answers. They bring about
    // 4 bytes a second, and the floor of 1000 bytes a second set below stops them.
    timeouts.receiveMs = 2000;
    timeouts.lowSpeedBytes = 1000;
    timeouts.lowSpeedSeconds = 1;
    // Meant for the endless list: 8000 bytes every 200 ms are 40000 a second, far above the floor,
    // and the 400000 bytes would take ten seconds. Only a limit on the whole time can end it.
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
    // The list is fetched by an app object in this process, because its time-outs can be set
    // directly; its log lines are read from memory.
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
    // A list that was broken off must leave no file behind in the temp folder.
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
    // Two seconds, set through the registry as a user's setting; the download call below passes no
    // time-outs of its own.
    ASSERT_EQ(Registry::WriteNumber(RegRoot::CurrentUser, "Software\\KORVX\\Dalvano\\Settings",
                                    "DownloadTimeout", 2),
              platform::RegResult::Success);
    const std::string target = m_root.File("module.gz");
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = fnGetURLFile(server.Url("/update/a.dll.gz"), target);
    const auto took = std::chrono::steady_clock::now() - start;
    // The literal is split after \xDC and \xFC because the "b" that follows is a hex digit too.
    EXPECT_EQ(answer, "Download abgebrochen: Die \xDC"
                      "bertragung hat ihr Zeitlimit von 2 Sekunden \xFC"
                      "berschritten.");
    // The lower bound shows that the deadline ended it and no earlier error; the upper one leaves
    // room for a slow machine while staying far below the full 5.5 minutes.
    EXPECT_GE(took, std::chrono::seconds(2));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_FALSE(platform::FileExists(target)) << "nothing in the module's place";
    std::vector<platform::FolderEntry> left;
    ASSERT_TRUE(platform::ListFolder(m_root.Path(), left));
    // Searching for the name as a part also finds leftovers with something added to it, such as a
    // ".part" file.
    for (const auto& entry : left)
        EXPECT_EQ(entry.name.find("module.gz"), std::string::npos) << entry.name;
}

namespace
{
// A product of many modules large enough that installing them takes a while.
std::vector<Module> ManyModules(char fill, int date)
{
    std::vector<Module> modules;
    // Twelve files of 1 MiB, each filled with its own letter: 'a' to 'l' for fill 'a', 'A' to 'L'
    // for fill 'A'. Two products with these fills differ in each file, which State() relies on.
    for (int i = 0; i < 12; ++i)
        modules.emplace_back("teil" + std::to_string(i) + ".dat",
                             std::string(1u << 20, static_cast<char>(fill + i)), date);
    return modules;
}

// Splits the install into a start and a wait, so that a test can end it in between. WaitForChanges
// finds the moment when the machine is being altered, and State then tells which product is there.
class InterruptedInstall : public SilentMode
{
  protected:
    // Starts a silent install without waiting for it.
    int StartInstall()
    {
        platform::RemoveFile(Log());
        int pid = 0;
        const std::vector<std::string> argv{UPDATER_PROGRAM, "-q", "-log:" + Log(),
                                            "-url:" + m_nginx.HttpsUrl("/update")};
        // Returns without waiting; the caller has to collect the process with WaitFor.
        return platform::ChildProcess::Start(argv, m_root.Path(), &pid) ? pid : -1;
    }
    // What the machine holds of the modules: "A" when every file and
    // record is that of the product with fill A, "B" likewise, else "mixed".
    std::string State(const std::vector<Module>& a, const std::vector<Module>& b) const
    {
        std::string files;
        std::string records;
        // Both lists must hold the same modules in the same order, as one index serves for both.
        // Files and records get a letter per module: with only the first file replaced, the answer
        // is "mixed BAAAAAAAAAAA AAAAAAAAAAAA".
        for (size_t i = 0; i < a.size(); ++i)
        {
            std::string bytes;
            platform::ReadWholeFile(Installed(a[i].id), bytes);
            // Contents that fit neither product, a half-written or absent file for instance,
            // become '?' and so make the state "mixed".
            files += bytes == a[i].bytes ? 'A' : bytes == b[i].bytes ? 'B' : '?';
            std::string date;
            (void)Registry::ReadText(
                RegRoot::LocalMachine,
                "Software\\KORVX\\Dalvano\\" + a[i].id.substr(0, a[i].id.rfind('.')), "Date", date);
            records += date == std::to_string(a[i].date)   ? 'A'
                       : date == std::to_string(b[i].date) ? 'B'
                                                           : '?';
        }
        const std::string all = files + records;
        if (all == std::string(all.size(), 'A'))
            return "A";
        if (all == std::string(all.size(), 'B'))
            return "B";
        return "mixed " + files + " " + records;
    }
    std::vector<std::string> Journals() const
    {
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(GetUpdaterTempFolder(), entries);
        std::vector<std::string> journals;
        for (const platform::FolderEntry& entry : entries)
            if (entry.name.find(".journal") != std::string::npos)
                journals.push_back(entry.name);
        return journals;
    }
    // Whether the install has begun to change the machine: its journal, or
    // the first new file on its way beside the installed ones.
    bool Changing() const
    {
        if (!Journals().empty())
            return true;
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(Installation(), entries);
        for (const platform::FolderEntry& entry : entries)
            if (entry.name.find(".new-") != std::string::npos)
                return true;
        return false;
    }
    // Waits until the install has begun to change the machine.
    bool WaitForChanges(int pid) const
    {
        // The phase of change can be short, hence the pause of just 200 microseconds. The wait
        // also ends when the process does, so a failed install does not cost the full minute.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Changing() && std::chrono::steady_clock::now() < until &&
               platform::ChildProcess::StateOf(pid) == platform::ChildProcess::State::Running)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        return Changing();
    }
    // A run whose list cannot be fetched: it does no more than what each
    // run does first.
    int RunAgainstAClosedPort() { return Run({"-url:" + updater_test::ClosedUrl()}); }
};
} // namespace

TEST_F(InterruptedInstall, KilledAtRandomPointsTheMachineIsOldOrNewAndTheNextRunCompletesIt)
{
    const std::vector<Module> a = ManyModules('a', 1600000000);
    Publish("1.0", a);
    // how long the install changes the machine: from its journal to its end
    const int first = StartInstall();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForChanges(first)) << LogText();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(WaitFor(first), 1) << LogText();
    // The first, undisturbed install gives the measure from which the moments of the kills are
    // drawn.
    const long took = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - began)
                          .count();

    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    // The seed appears with a failure, so that the same delays can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // A delay close to `took` may let the install finish before the kill; the checks below
    // therefore accept the new product as well.
    std::uniform_int_distribution<long> delay(0, took);
    std::vector<Module> from = a;
    int putBack = 0;
    for (int round = 1; round <= 8; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        // each round updates to the other product, of a later date
        std::vector<Module> published = ManyModules(round % 2 ? 'A' : 'a', 0);
        // Round 1 gets 1600100000, round 2 1600200000 and so on, so each product is newer than the
        // one before, although the letters alternate between only two sets.
        for (Module& module : published)
            module.date = 1600000000 + round * 100000;
        Publish("1." + std::to_string(round), published);
        const int pid = StartInstall();
        ASSERT_GT(pid, 0);
        // killed while it changes the machine
        ASSERT_TRUE(WaitForChanges(pid)) << LogText();
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        (void)platform::Process::Terminate(pid);
        (void)WaitFor(pid);

        // the next start puts the machine back or finishes the install
        EXPECT_EQ(RunAgainstAClosedPort(), 0);
        // "A" means the interrupted install was undone, "B" that it was complete; a mixture is the
        // failure this test looks for.
        const std::string state = State(from, published);
        EXPECT_TRUE(state == "A" || state == "B") << state << "\n" << LogText();
        EXPECT_TRUE(Journals().empty());
        // Reads the log of the recovering run, since Run removed the killed one's, and counts the
        // rounds in which something was undone.
        putBack += Logged("are put back") ? 1 : 0;
        // and a normal run completes it
        const int code = Install();
        // Nothing to do is a right answer only if the new product was already complete.
        EXPECT_TRUE(code == 1 || (code == 0 && state == "B")) << code << "\n" << LogText();
        ASSERT_EQ(State(from, published), "B");
        // What is installed now is the old product of the next round.
        from = published;
    }
    // If each kill had come too early or too late, the rounds would pass without testing a
    // recovery; at least one must have needed it.
    EXPECT_GT(putBack, 0) << "no kill came while the machine was changed";
}

TEST_F(InterruptedInstall, TheSystemsRequestToEndStopsAnInstallAsAFailureWould)
{
    const std::vector<Module> a = ManyModules('a', 1600000000);
    const std::vector<Module> b = ManyModules('A', 1600100000);
    Publish("1.0", a);
    ASSERT_EQ(Install(), 1) << LogText();
    Publish("1.1", b);
    const int pid = StartInstall();
    ASSERT_GT(pid, 0);
    // once the install has begun to change the machine
    ASSERT_TRUE(WaitForChanges(pid)) << "the install did not begin\n" << LogText();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const int code = WaitFor(pid);
    // WaitFor gives -1 for a process that a signal ended, so a code from 0 up shows that the
    // updater handled SIGTERM and left by its own exit.
    EXPECT_GE(code, 0) << "ended by itself, not by the signal";
    EXPECT_TRUE(Logged("End requested")) << LogText();
    // what it changed is put back by itself, not left for the next run
    EXPECT_TRUE(Journals().empty());
    const std::string state = State(a, b);
    // The request may arrive when the install is already as good as done. Success must then go
    // with the whole new product, and any other code with the old one. No other run comes between,
    // so the state is this process's own work.
    EXPECT_EQ(state, code == 1 ? "B" : "A") << LogText();
}

TEST_F(InterruptedInstall, ARunKilledAtAStageLeavesALogThatNamesTheStagesItReached)
{
    // a module's command holds the run in its stage until the kill
    const std::string hook = m_root.File("hook.pid");
    // The shell writes its own pid, and exec turns it into the sleep under the same pid. The file
    // thus names the process to end later, and its appearance shows that the stage was reached.
    const std::string wait = "sh -c \"echo $$ > " + hook + "; exec sleep 60\"";
    struct Case
    {
        const char* what;
        std::string element;
        std::vector<const char*> reached;
        // Needed because "ThreadStage_Register" is also the beginning of "ThreadStage_Register
        // done."; finding the short text does not show that the stage was still open.
        const char* notReached;
    };
    const std::vector<const char*> downloaded{
        "Starting Updater: InitInstance()", "Successfully downloaded tolviver.xml.",
        "Starting in Silent-Mode.",         "ThreadStage_Download done.",
        "ThreadStage_Decompress done.",     "ThreadStage_ReadyCode = 1"};
    const auto with = [&](std::vector<const char*> more)
    {
        std::vector<const char*> all = downloaded;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // The first command belongs to the old file's removal and holds the run in Unregister; the
    // second belongs to the new file and holds it in Register, after Unregister and Copy are done.
    const Case cases[] = {
        {"the old file's uninstall command", "<uninstall>" + wait + "</uninstall>",
         with({"ThreadStage_Unregister", "ExecuteInstallSubProcess: sh"}),
         "ThreadStage_Unregister done."},
        {"the new file's install command", "<install>" + wait + "</install>",
         with({"ThreadStage_Unregister done.", "ThreadStage_Copy done.", "ThreadStage_Register",
               "ExecuteInstallSubProcess: sh"}),
         "ThreadStage_Register done."},
    };
    int round = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ++round;
        // installed before with an uninstall command, so the next run runs its own
        Publish("1." + std::to_string(round),
                {Module("teil.dat", "alt " + std::to_string(round), 1600000000 + round)
                     .Extra("<uninstall>true</uninstall>")});
        ASSERT_EQ(Install(), 1) << LogText();
        // Dated far after the installed module, so this run has work to do. The kill is undone at
        // the end of the round; otherwise its date, 1700000001, would be later than the 1600000002
        // that the next round installs first.
        Publish("1." + std::to_string(round) + ".1",
                {Module("teil.dat", "neu " + std::to_string(round), 1700000000 + round)
                     .Extra(c.element)});
        // A file left from the round before would end the wait below at once, with an old pid.
        platform::RemoveFile(hook);
        const int pid = StartInstall();
        ASSERT_GT(pid, 0);
        std::string command;
        // Up to about a minute. The file can exist before the pid is in it, so the wait goes on
        // until the line is ended.
        for (int i = 0; i < 6000 && (!platform::ReadWholeFile(hook, command) ||
                                     command.find('\n') == std::string::npos);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(command.find('\n'), std::string::npos) << LogText();
        // killed outright, as a crash ends it
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        // The kill hits the updater alone; its command goes on sleeping and is ended by the pid it
        // wrote.
        EXPECT_EQ(WaitFor(pid), -1);
        ::kill(platform::ParseInt(command), SIGKILL);

        const std::string log = LogText();
        size_t at = 0;
        for (const char* line : c.reached)
        {
            // Each search starts where the last line was found, so the lines must also come in
            // this order.
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << "\"" << line << "\" missing\n" << log;
            if (found != std::string::npos)
                at = found;
        }
        EXPECT_EQ(log.find(c.notReached), std::string::npos) << log;
        // A newline at the end shows that the kill left no line cut off halfway.
        EXPECT_EQ(log.back(), '\n') << "whole lines";
        // the next start puts the machine back
        EXPECT_EQ(RunAgainstAClosedPort(), 0);
        EXPECT_TRUE(Journals().empty());
    }
}
