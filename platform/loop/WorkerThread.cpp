/*
 * Runs a task on its own thread and carries messages and a stop request to it through one State,
 * shared by the handle, the thread and its context. The state's mutex guards its fields, and a
 * single condition variable announces new messages, a stop and the end. Join waits for the end
 * mark before it joins the thread. Stopping is cooperative: the task must look at its context to
 * notice the request.
 */
#include "platform/loop/WorkerThread.h"

#include "platform/base/Log.h"
#include "platform/loop/MessageLoop.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>

namespace platform
{
// out of line, so the type information lives in this library alone
WorkerTask::~WorkerTask() = default;

struct WorkerContext::State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<ThreadMessage> queue;
    bool started = false;
    bool stop = false;
    bool ended = false;
    int exitCode = 0;
};

namespace
{
using Clock = std::chrono::steady_clock;
// How long Join waits between two looks for sent messages, since such a message does not signal
// the state's condition variable.
constexpr auto kPumpSlice = std::chrono::milliseconds(5);
} // namespace

bool WorkerContext::StopRequested() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->stop;
}

bool WorkerContext::Peek(ThreadMessage& message)
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->queue.empty())
        return false;
    message = m_state->queue.front();
    m_state->queue.pop_front();
    return true;
}

bool WorkerContext::Wait(ThreadMessage& message, uint32_t timeoutMs)
{
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return !m_state->queue.empty() || m_state->stop; });
    // The queue is tested, not the stop mark, so messages still queued at a stop are handed out
    // before Wait answers false.
    if (m_state->queue.empty())
        return false;
    message = m_state->queue.front();
    m_state->queue.pop_front();
    return true;
}

void WorkerContext::Sleep(uint32_t ms)
{
    std::unique_lock lock(m_state->mutex);
    // Takes nothing from the queue, so it returns at once as long as a message lies there unread.
    m_state->changed.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return !m_state->queue.empty() || m_state->stop; });
}

WorkerThread::WorkerThread(std::string name)
    : m_name(std::move(name)), m_state(std::make_shared<WorkerContext::State>())
{
}

WorkerThread::~WorkerThread()
{
    if (m_thread.joinable())
        Stop(kDefaultStopMs);
    else
        RequestStop(); // a thread let go before is not waited for again
}

bool WorkerThread::Start(std::unique_ptr<WorkerTask> task)
{
    if (!task)
        return false;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->started)
            return false;
        // Set for good: even when no thread can be made, a second Start is refused.
        m_state->started = true;
    }
    try
    {
        // the thread keeps the state and the task, never this handle
        m_thread = std::thread(
            [state = m_state, task = std::move(task), name = m_name]() mutable
            {
                WorkerContext context(state);
                int code = -1;
                try
                {
                    code = task->Run(context);
                }
                catch (const std::exception& e)
                {
                    LogLine("Worker thread \"" + name + "\" ended by an exception: " + e.what());
                }
                catch (...)
                {
                    LogLine("Worker thread \"" + name + "\" ended by an exception");
                }
                // The task is destroyed before the end is announced, so whoever sees the mark
                // finds its destructor done.
                task.reset();
                std::lock_guard lock(state->mutex);
                state->ended = true;
                state->exitCode = code;
                // Messages not read by now are dropped, and Post refuses new ones from here on.
                state->queue.clear();
                state->changed.notify_all();
            });
    }
    catch (const std::system_error&)
    {
        // Counts as ended, so Join returns true at once instead of waiting for a thread that does
        // not exist.
        std::lock_guard lock(m_state->mutex);
        m_state->ended = true;
        m_state->exitCode = -1;
        return false;
    }
    m_id = m_thread.get_id();
    return true;
}

bool WorkerThread::Post(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->started || m_state->ended)
        return false;
    m_state->queue.push_back({msg, wParam, lParam});
    m_state->changed.notify_all();
    return true;
}

void WorkerThread::RequestStop()
{
    std::lock_guard lock(m_state->mutex);
    m_state->stop = true;
    m_state->changed.notify_all();
}

bool WorkerThread::Join(uint32_t timeoutMs)
{
    if (std::this_thread::get_id() == m_id)
        return false; // the thread cannot wait for its own end
    MessageLoop* loop = GetLoop();
    const bool pump = loop && loop->IsLoopThread();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool ended = false;
    {
        std::unique_lock lock(m_state->mutex);
        auto hasEnded = [&] { return m_state->ended || !m_state->started; };
        // The end is tested before the clock, so an ended thread counts even with a limit of 0.
        while (!(ended = hasEnded()) && Clock::now() < deadline)
        {
            const auto until = pump ? std::min(deadline, Clock::now() + kPumpSlice) : deadline;
            m_state->changed.wait_until(lock, until, hasEnded);
            if (pump && !hasEnded())
            {
                // Released while the loop handles sent messages, because a handler may call back
                // into this object and the task needs the mutex to go on.
                lock.unlock();
                loop->DispatchSent();
                lock.lock();
            }
        }
    }
    if (ended)
    {
        if (m_thread.joinable())
            m_thread.join();
        return true;
    }
    if (m_thread.joinable())
    {
        LogLine("Worker thread \"" + m_name + "\" did not end within " + std::to_string(timeoutMs) +
                " ms; it is left to end at its next check");
        // The thread goes on with its own share of the state; a later Join can still see it end,
        // but has nothing left to join.
        m_thread.detach();
    }
    return false;
}

bool WorkerThread::Stop(uint32_t timeoutMs)
{
    RequestStop();
    return Join(timeoutMs);
}

bool WorkerThread::IsRunning() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->started && !m_state->ended;
}

int WorkerThread::ExitCode() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->exitCode;
}
} // namespace platform
