/*
 * Starts real programs to check which state and exit code ChildProcess reports for its own
 * children, and that it disowns other processes.
 */
#include "platform/base/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace platform;
using State = ChildProcess::State;

TEST(ChildProcess, AChildIsReapedAndItsExitCodeKept)
{
    int pid = 0;
    ASSERT_TRUE(ChildProcess::Start({"sh", "-c", "exit 3"}, "/", &pid));
    int code = 0;
    EXPECT_EQ(ChildProcess::WaitFor(pid, 10000, &code), State::Ended);
    EXPECT_EQ(code, 3);
    // Cleared so that the second 3 must come from StateOf: the exit code can still be asked for
    // after WaitFor has delivered it.
    code = 0;
    EXPECT_EQ(ChildProcess::StateOf(pid, &code), State::Ended);
    EXPECT_EQ(code, 3);
}

TEST(ChildProcess, WaitingHasALimit)
{
    int pid = 0;
    ASSERT_TRUE(ChildProcess::Start({"sleep", "30"}, {}, &pid));
    EXPECT_EQ(ChildProcess::WaitFor(pid, 20), State::Running);
    EXPECT_EQ(ChildProcess::StateOf(pid), State::Running);
    // Ends the child early, so the test does not sit out its 30 seconds.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int code = 0;
    EXPECT_EQ(ChildProcess::WaitFor(pid, 10000, &code), State::Ended);
    EXPECT_EQ(code, -1) << "a death by signal";
}

TEST(ChildProcess, OtherProcessesAndBadStartsAreNotChildren)
{
    // Process 1 exists but was not started here, so it is Unknown rather than Running.
    EXPECT_EQ(ChildProcess::StateOf(1), State::Unknown);
    EXPECT_EQ(ChildProcess::WaitFor(1, 0), State::Unknown);
    EXPECT_FALSE(ChildProcess::Start({}));
    EXPECT_FALSE(ChildProcess::Start({""}));
    EXPECT_FALSE(ChildProcess::Start({"/no/such/program"}));
    EXPECT_FALSE(ChildProcess::Start({"no-such-program-on-the-path"}));
}
