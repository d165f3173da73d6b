/*
 * Checks the life of a WorkerThread: one start with a task, messages through its queue, a stop or
 * join with a time limit, and an exit code. The tasks are lambdas wrapped by Task() and run on
 * real threads, so the tests order the two sides with promises, atomics or Join rather than by
 * timing alone. A task that misses its limit keeps running after the handle is gone, which is why
 * that test shares its state through shared pointers. On the loop thread, Join must also keep
 * answering the worker's sends.
 */
#include "platform/loop/WorkerThread.h"
#include "platform/base/Log.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

using namespace platform;

namespace
{
// A task made of a function, which tells when it is destroyed.
class FunctionTask : public WorkerTask
{
  public:
    FunctionTask(std::function<int(WorkerContext&)> body, std::shared_ptr<std::atomic<bool>> gone)
        : m_body(std::move(body)), m_gone(std::move(gone))
    {
    }
    // Tells the test when the thread has let go of its task. The flag is shared, so it can be set
    // and read whichever side ends first.
    ~FunctionTask() override
    {
        if (m_gone)
            *m_gone = true;
    }
    int Run(WorkerContext& context) override { return m_body(context); }

  private:
    std::function<int(WorkerContext&)> m_body;
    std::shared_ptr<std::atomic<bool>> m_gone;
};

std::unique_ptr<WorkerTask> Task(std::function<int(WorkerContext&)> body,
                                 std::shared_ptr<std::atomic<bool>> gone = nullptr)
{
    return std::make_unique<FunctionTask>(std::move(body), std::move(gone));
}

// Collects the log lines of a test.
class LogCapture
{
  public:
    LogCapture()
    {
        // Lines may come from worker threads as well as the test's own, so the sink takes the
        // mutex for each one.
        m_previous = SetLogSink(
            [this](const std::string& line)
            {
                std::lock_guard lock(m_mutex);
                m_lines.push_back(line);
            });
    }
    ~LogCapture() { SetLogSink(m_previous); }
    // Returns a copy made under the lock, so the caller can read it while threads go on logging.
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

  private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    LogSink m_previous;
};

} // namespace

TEST(WorkerThread, MessagesArriveInOrderAndACloseEndsTheTask)
{
    // Filled by the task without a lock and read only after Join has succeeded, when the thread
    // can no longer write.
    std::vector<ThreadMessage> seen;
    WorkerThread thread("clock");
    EXPECT_FALSE(thread.Post(MYWM_TIMESERVER)) << "no queue before the start";
    ASSERT_TRUE(thread.Start(Task(
        [&](WorkerContext& context)
        {
            ThreadMessage m;
            // Wait gives false when its time runs out, and the task then returns 1, so an exit
            // code of 7 proves that the close message was seen.
            while (context.Wait(m, 10000))
            {
                seen.push_back(m);
                if (m.msg == kMsgClose)
                    return 7;
            }
            return 1;
        })));
    EXPECT_FALSE(thread.Start(Task([](WorkerContext&) { return 0; }))) << "started once only";
    ASSERT_TRUE(thread.Post(MYWM_TIMESERVER, kTimeServerStart, -2));
    ASSERT_TRUE(thread.Post(MYWM_TIMESERVER, 3, 4));
    ASSERT_TRUE(thread.Post(kMsgClose));
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.ExitCode(), 7);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].wParam, kTimeServerStart);
    // A negative lParam has to pass through the queue with its sign.
    EXPECT_EQ(seen[0].lParam, -2);
    EXPECT_EQ(seen[1].wParam, 3u);
    EXPECT_EQ(seen[2].msg, kMsgClose);
    EXPECT_FALSE(thread.Post(MYWM_TIMESERVER)) << "no queue after the end";
}

TEST(WorkerThread, AStopRequestWakesAWaitingTaskWithinTheLimit)
{
    WorkerThread thread("install");
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(thread.Start(Task(
        [&](WorkerContext& context)
        {
            // The minute is far beyond the five seconds given to Stop, so the test passes only if
            // the stop cuts the sleep short.
            context.Sleep(60000); // woken by the stop, not by the time
            ThreadMessage m;
            EXPECT_FALSE(context.Wait(m, 60000)) << "no waiting once a stop is asked for";
            sawStop = context.StopRequested();
            return 0;
        })));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(thread.Stop(5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(sawStop);
}

TEST(WorkerThread, PeekAndTimedWait)
{
    WorkerThread thread("peek");
    // Two promises keep the sides in step: "ready" says the empty queue has been checked, "posted"
    // that the message is in it. Without the first, an early post could spoil the empty peek.
    std::promise<void> posted;
    std::shared_future<void> postedReady = posted.get_future().share();
    std::atomic<int> result{-1};
    std::promise<void> ready;
    std::future<void> waited = ready.get_future();
    ASSERT_TRUE(thread.Start(Task(
        [&](WorkerContext& context)
        {
            ThreadMessage m;
            const bool emptyPeek = context.Peek(m);
            const bool timedOut = !context.Wait(m, 20);
            ready.set_value();
            postedReady.wait();
            // Peek does not wait, so the message must already be queued at this point.
            const bool peeked = context.Peek(m) && m.msg == 5;
            result = !emptyPeek && timedOut && peeked ? 1 : 0;
            return 0;
        })));
    waited.wait(); // the task has timed out on an empty queue
    ASSERT_TRUE(thread.Post(5));

    posted.set_value();
    ASSERT_TRUE(thread.Join(10000));
    EXPECT_EQ(result.load(), 1);
}

TEST(WorkerThread, AThreadThatMissesTheLimitIsLoggedAndEndsLaterOnItsOwn)
{
    LogCapture log;
    auto gone = std::make_shared<std::atomic<bool>>(false);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The task captures this pointer by value, as it goes on running after the WorkerThread object
    // is destroyed.
    auto count = std::make_shared<std::atomic<int>>(0);
    {
        WorkerThread thread("busy worker");
        ASSERT_TRUE(thread.Start(Task(
            [released, count](WorkerContext& context)
            {
                released.wait(); // does not look at its stop mark until released
                while (!context.StopRequested())
                    context.Sleep(10);
                ++*count;
                return 0;
            },
            gone)));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(thread.Stop(50));
        // Stop has to use its whole limit before it gives up, since the task cannot end until it
        // is released.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
        EXPECT_FALSE(thread.Join(10)) << "still running";
        EXPECT_TRUE(thread.IsRunning());
    } // the handle goes while the thread still runs
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("\"busy worker\" did not end within 50 ms"), std::string::npos)
        << lines[0];
    // The handle's end has not destroyed the task, which the running thread still needs.
    EXPECT_FALSE(*gone);

    release.set_value(); // the thread ends at its next check and takes its task with it
    // There is no handle left to join, so the flag is polled for about ten seconds at most (2000
    // times 5 ms).
    for (int i = 0; i < 2000 && !*gone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(*gone);
    // The counter is raised before the task is destroyed, so it is final once the flag is set.
    EXPECT_EQ(count->load(), 1);
}

TEST(WorkerThread, AJoinOnTheLoopThreadAnswersTheWorkersSends)
{
    HeadlessLoop loop;
    // The thread object is not given the loop, so this is how Join can find it.
    SetLoop(&loop);
    struct Owner : Window
    {
        int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t) override
        {
            reports.push_back(msg);
            return static_cast<int64_t>(wParam) + 1;
        }
        std::vector<uint32_t> reports;
    } owner;
    std::atomic<int64_t> answer{0};
    WorkerThread thread("reporter");
    ASSERT_TRUE(thread.Start(Task(
        [&](WorkerContext&)
        {
            // a synchronous report to the owner, as the clock thread gives its result
            answer = loop.Send(&owner, MYWM_TIMESERVER, kTimeServerClockSet, 0);
            return 0;
        })));
    // The worker's Send returns only when this thread dispatches it, so Join must pump the loop
    // while it waits. A plain blocking join would leave both sides stuck.
    EXPECT_TRUE(thread.Join(10000));
    EXPECT_EQ(answer.load(), static_cast<int64_t>(kTimeServerClockSet) + 1);
    EXPECT_EQ(owner.reports, std::vector<uint32_t>{MYWM_TIMESERVER});
    // The loop is a local of this test, so its pointer must not stay registered.
    SetLoop(nullptr);
}

TEST(WorkerThread, ATaskThatThrowsEndsTheThreadOnly)
{
    LogCapture log;
    WorkerThread thread("thrower");
    // The return type is spelled out because a lambda that only throws is deduced as void, which
    // does not fit a function returning int.
    ASSERT_TRUE(
        thread.Start(Task([](WorkerContext&) -> int { throw std::runtime_error("kaputt"); })));
    ASSERT_TRUE(thread.Join(10000));
    // An exception that leaves the task is caught on the thread and turned into the exit code -1,
    // with one log line carrying its text.
    EXPECT_EQ(thread.ExitCode(), -1);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("kaputt"), std::string::npos);
}

TEST(WorkerThread, NeverStartedIsNoThread)
{
    WorkerThread thread("idle");
    EXPECT_FALSE(thread.IsRunning());
    // With no thread to wait for, Join succeeds even with a limit of zero.
    EXPECT_TRUE(thread.Join(0));
    // An empty task is refused, so no thread is started that would have nothing to run.
    EXPECT_FALSE(thread.Start(nullptr));
}
