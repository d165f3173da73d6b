/*
 * Starts the helper program and follows it through its life: arguments and working folder on the
 * way in, its entry in the process list while it runs, and the ways to end it. Waiting for a log
 * line makes sure the helper is up before it is inspected. The last test collects the calls that
 * must fail, mostly with process id 0 or a program or folder that does not exist.
 */
#include "HelperProcess.h"

#include "platform/base/Files.h"
#include "platform/sys/Process.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace platform;

namespace
{
// Resolves symbolic links, so that a path can be compared with the image path that the system
// reports. A path that cannot be resolved comes back unchanged.
std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? buf : path;
}
} // namespace

TEST(Process, ArgumentsReachTheChildUnchanged)
{
    const std::string out = JoinPath(RootDir(), "args.out");
    // Blanks, quotes, an empty argument, shell characters and a trailing backslash: each would
    // change if a shell or a joined command line came between.
    const std::vector<std::string> args = {
        "a b", "say \"hi\"", "", "x;y $HOME `id`", "C:\\Pfad mit Blank\\", "'single'"};
    std::vector<std::string> argv = {SYS_HELPER, "args", out};
    argv.insert(argv.end(), args.begin(), args.end());
    int pid = 0;
    ASSERT_TRUE(Process::Start(argv, "/tmp", &pid));
    int code = 0;
    ASSERT_EQ(Process::WaitForExit(pid, 10000, &code), ExitWait::Exited);
    // The helper's "args" mode exits with 3 once its output is written.
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(Process::IsRunning(pid));

    std::string text;
    ASSERT_TRUE(ReadWholeFile(out, text));
    // The helper writes its working folder, then a NUL before each argument. NUL cannot occur
    // inside an argument, so the borders are exact, and the empty argument shows up as two NULs in
    // a row.
    std::string expected = "/tmp";
    for (const std::string& a : args)
        expected += std::string(1, '\0') + a;
    EXPECT_EQ(text, expected);
}

TEST(Process, ListShowsTheImageAndTerminateEndsIt)
{
    const std::string log = JoinPath(RootDir(), "sleep.log");
    HelperProcess sleeper({"sleep", log});
    ASSERT_TRUE(sleeper.Started());
    ASSERT_TRUE(WaitForLine(log, "ready")); // its libraries are loaded by then
    // A limit of 0 only asks for the state; Timeout means still running.
    EXPECT_EQ(Process::WaitForExit(sleeper.Pid(), 0), ExitWait::Timeout);

    std::vector<ProcessInfo> list;
    ASSERT_TRUE(Process::List(list));
    // Points into `list`, so it must not be used once List fills the vector again further down.
    const ProcessInfo* found = nullptr;
    for (const ProcessInfo& p : list)
        if (p.pid == sleeper.Pid())
            found = &p;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->imagePath, RealPath(SYS_HELPER));
    EXPECT_EQ(found->imageName, "platform_sys_helper");
    EXPECT_EQ(Process::ImagePath(sleeper.Pid()), found->imagePath);

    std::vector<std::string> modules;
    ASSERT_TRUE(Process::Modules(sleeper.Pid(), modules));
    EXPECT_TRUE(std::is_sorted(modules.begin(), modules.end()));
    EXPECT_NE(std::find(modules.begin(), modules.end(), found->imagePath), modules.end());
    EXPECT_TRUE(std::any_of(modules.begin(), modules.end(),
                            [](const std::string& m)
                            { return m.find("libc") != std::string::npos; }));

    ASSERT_TRUE(Process::Terminate(sleeper.Pid()));
    int code = 0;
    EXPECT_EQ(Process::WaitForExit(sleeper.Pid(), 10000, &code), ExitWait::Exited);
    EXPECT_EQ(code, -1) << "killed, no exit code";
    EXPECT_FALSE(Process::IsRunning(sleeper.Pid()));
    ASSERT_TRUE(Process::List(list));
    for (const ProcessInfo& p : list)
        EXPECT_NE(p.pid, sleeper.Pid());
}

TEST(Process, WithoutAWindowOnlyTheEndRequestReachesTheProcess)
{
    HelperProcess sleeper({"sleep"});
    ASSERT_TRUE(sleeper.Started());
    // asking goes through a window; a process without one is not signalled
    EXPECT_FALSE(Process::AskToClose(sleeper.Pid()));
    EXPECT_EQ(Process::WaitForExit(sleeper.Pid(), 300), ExitWait::Timeout);
    EXPECT_TRUE(Process::IsRunning(sleeper.Pid()));
    // The wait of 300 ms above showed the process unharmed by AskToClose, so the exit that follows
    // comes from this request.
    EXPECT_TRUE(Process::RequestEnd(sleeper.Pid()));
    EXPECT_EQ(Process::WaitForExit(sleeper.Pid(), 10000), ExitWait::Exited);
    EXPECT_FALSE(Process::RequestEnd(0));
}

TEST(Process, FailuresAreReported)
{
    EXPECT_FALSE(Process::Start({}));
    EXPECT_FALSE(Process::Start({JoinPath(RootDir(), "missing-program")}));
    EXPECT_FALSE(Process::Start({"dalvano-no-such-program-anywhere"}));
    EXPECT_FALSE(Process::Start({SYS_HELPER, "sleep"}, "/no/such/folder"));
    EXPECT_EQ(Process::WaitForExit(0, 0), ExitWait::Failed);
    EXPECT_FALSE(Process::Terminate(0));
    EXPECT_EQ(Process::ImagePath(0), "");
    EXPECT_EQ(Process::ImagePath(::getpid()), RealPath("/proc/self/exe"));
}
