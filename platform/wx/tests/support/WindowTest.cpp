/*
 * Gives window tests their message loop, a bounded wait and a way to run the current test again in
 * a child process. WindowTest installs a fresh loop before each test and takes it down after the
 * windows are gone; RunUntil keeps events flowing while a test waits. RunTestInChild marks the
 * child's environment, and InChildRun reads that mark.
 */
#include "platform/wx/tests/support/WindowTest.h"

#include "platform/base/ChildProcess.h"
#include "platform/loop/MessageLoop.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/tests/support/Screenshot.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace platform::test
{
void CloseTopLevelWindows()
{
    // Deleting a window takes it off the list, and its child windows with it, so the first entry
    // is fetched anew each time.
    while (!wxTopLevelWindows.empty())
        delete wxTopLevelWindows.GetFirst()->GetData();
}

bool RunUntil(const std::function<bool()>& done, unsigned ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the clock, so what the last round of events brought about
    // still counts.
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // closed windows go away when the toolkit is idle, as in its own loop
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        ShowAndSettle(nullptr, 20);
    }
    return true;
}

namespace
{
constexpr const char* kChildMark = "DALVANO_TEST_CHILD";
} // namespace

int RunTestInChild(const std::vector<EnvChange>& environment, unsigned ms)
{
    char self[4096] = {};
    // readlink writes no terminating zero, so the path is later built from its length n.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (n <= 0 || !test)
        return -1;
    std::vector<std::unique_ptr<ScopedEnv>> changes;
    changes.push_back(std::make_unique<ScopedEnv>(kChildMark, "1"));
    // a part of the whole program runs only its share of the tests, which
    // in a child of one test could be none
    for (const char* shards :
         {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        changes.push_back(std::make_unique<ScopedEnv>(shards, nullptr));
    for (const auto& [name, value] : environment)
        changes.push_back(std::make_unique<ScopedEnv>(name.c_str(), value));
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    int pid = 0;
    if (!ChildProcess::Start({std::string(self, static_cast<size_t>(n)), filter}, {}, &pid))
        return -1;
    int code = -1;
    if (ChildProcess::WaitFor(pid, ms, &code) != ChildProcess::State::Ended)
    {
        ::kill(pid, SIGKILL);
        return -1;
    }
    return code;
}

// A test that calls RunTestInChild must ask this first and take its other branch in the child, or
// each child would start another.
bool InChildRun()
{
    const char* mark = std::getenv(kChildMark);
    return mark && *mark;
}

void WindowTest::SetUp()
{
    m_loop = std::make_unique<WxMessageLoop>();
    platform::SetLoop(m_loop.get());
}

void WindowTest::TearDown()
{
    // Windows go while the loop still exists, and the events they leave are handled next; the loop
    // is unregistered before it is destroyed, so GetLoop does not hand out a dead one.
    CloseTopLevelWindows();
    m_loop->PumpPending();
    platform::SetLoop(nullptr);
    m_loop.reset();
}
} // namespace platform::test
