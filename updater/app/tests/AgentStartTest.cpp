#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/sys/NamedMutex.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/UpdaterApp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// Starts the program with the options, its standard error into a file; the
// exit code, or -1 when it did not end within five seconds.
int RunProgram(const std::vector<std::string>& options, const std::string& errors)
{
    std::vector<std::string> argv{UPDATER_PROGRAM};
    argv.insert(argv.end(), options.begin(), options.end());
    const int saved = ::dup(2);
    const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
    int pid = 0;
    const bool started = platform::ChildProcess::Start(argv, {}, &pid);
    ::dup2(saved, 2);
    ::close(saved);
    int code = -1;
    if (!started ||
        platform::ChildProcess::WaitFor(pid, 5000, &code) != platform::ChildProcess::State::Ended)
        return -1;
    return code;
}
} // namespace

TEST(AgentStart, ASecondAgentOfTheUserEndsAtOnceWithoutOpeningTheDisplay)
{
    platform::test::TempRoot root;
    platform::test::ScopedEnv noDisplay("DISPLAY", nullptr);
    platform::test::ScopedEnv noWayland("WAYLAND_DISPLAY", nullptr);
    const std::string errors = root.File("errors");
    std::string text;

    // the first agent would need the display (or, built without windows,
    // the windows): without them only the silent mode runs
    EXPECT_EQ(RunProgram({"-p"}, errors), CUpdaterApp::kExitFailed);
    ASSERT_TRUE(platform::ReadWholeFile(errors, text));
    EXPECT_NE(text.find("l\xC3\xA4uft nur \"-q\""), std::string::npos) << text;

    platform::NamedMutex agent;
    bool existed = true;
    ASSERT_TRUE(agent.Create("ZetUpdMutex1", true, &existed));
    ASSERT_FALSE(existed);
    EXPECT_EQ(RunProgram({"/P"}, errors), 0);
    ASSERT_TRUE(platform::ReadWholeFile(errors, text));
    EXPECT_EQ(text, "") << "ended before it looked for a display";
}
