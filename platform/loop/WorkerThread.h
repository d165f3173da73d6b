#pragma once
#include "platform/loop/LoopExport.h"
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace platform
{
// A message to a worker thread, as the loop's messages are.
struct PLATFORM_LOOP_API ThreadMessage
{
    uint32_t msg = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

// What the task of a worker thread sees: its own message queue and whether
// it was asked to stop. Shared with the thread's handle, so it outlives both.
class PLATFORM_LOOP_API WorkerContext
{
  public:
    struct State;
    explicit WorkerContext(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool StopRequested() const;
    // The next queued message without waiting; false when there is none.
    bool Peek(ThreadMessage& message);
    // Waits up to timeoutMs for the next message; false when none came in
    // time, or at once when a stop was asked for and the queue is empty.
    bool Wait(ThreadMessage& message, uint32_t timeoutMs);
    // Sleeps up to ms, woken early by a message or a stop request.
    void Sleep(uint32_t ms);

  private:
    std::shared_ptr<State> m_state;
};

// The work of a worker thread. The thread owns the task and destroys it
// when Run returns, also after its handle has given up waiting for it; so a
// task that may outlive the one who started it keeps what it uses itself.
class PLATFORM_LOOP_API WorkerTask
{
  public:
    virtual ~WorkerTask();
    virtual int Run(WorkerContext& context) = 0;
};

// A worker thread with a message queue of its own (the clock thread, the
// updater's install and uninstall workers). It is started and stopped by
// request and joined with a time limit. No thread is ever killed: one that
// misses the limit is reported in the log (platform/base/Log.h) and left to
// end at its next look at its queue or stop mark.
class PLATFORM_LOOP_API WorkerThread
{
  public:
    static constexpr uint32_t kDefaultStopMs = 5000;

    explicit WorkerThread(std::string name);
    // Stops the thread with the default limit when it still runs; one that
    // was let go by an earlier Join is only asked to stop.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Runs the task on a new thread; once only. False when already started
    // or when no thread can be made.
    bool Start(std::unique_ptr<WorkerTask> task);
    // Queues a message for the task; false before the start and after the end.
    bool Post(uint32_t msg, uint64_t wParam = 0, int64_t lParam = 0);
    // Sets the stop mark and wakes the task.
    void RequestStop();
    // Waits up to timeoutMs for the end of the thread; true once it has
    // ended (also when it was never started). On the loop's thread the
    // messages that other threads send to it meanwhile are handled, so a
    // task reporting by a sent message cannot hold up the wait. A thread
    // still running at the limit is logged and let go.
    bool Join(uint32_t timeoutMs);
    bool Stop(uint32_t timeoutMs = kDefaultStopMs);

    bool IsRunning() const;
    // The result of the task's Run once it has ended; -1 when it threw.
    int ExitCode() const;

  private:
    std::string m_name;
    std::shared_ptr<WorkerContext::State> m_state;
    std::thread m_thread;
    std::thread::id m_id;
};
} // namespace platform
