#pragma once
#include "platform/loop/LoopExport.h"

#include "platform/loop/MessageLoop.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

struct pollfd;

namespace platform
{
// The loop without a toolkit: driven by the platform clock. With the system
// clock it really waits (poll() on a wake-up fd and the watched sockets);
// with a FakeClock a wait advances the fake time from one due timer to the
// next, so tests see the timers fire in order without waiting.
class PLATFORM_LOOP_API HeadlessLoop : public MessageLoop
{
  public:
    // The constructing thread becomes the loop's thread.
    HeadlessLoop();
    ~HeadlessLoop() override;
    HeadlessLoop(const HeadlessLoop&) = delete;
    HeadlessLoop& operator=(const HeadlessLoop&) = delete;

    bool Post(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;
    int64_t Send(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;
    bool SetTimer(Window* window, uint32_t id, uint32_t intervalMs) override;
    bool KillTimer(Window* window, uint32_t id) override;
    bool WatchSocket(int fd, Window* window, uint32_t msg, uint32_t events) override;
    void UnwatchSocket(int fd) override;
    void DispatchSent() override;
    void PumpPending() override;
    bool DispatchOne() override;
    bool NextIsCloseOrQuit() const override;
    void Wait(uint32_t ms) override;
    int Run() override;
    void Quit(int code) override;
    bool IsQuitting() const override;
    bool IsLoopThread() const override;
    void Forget(Window* window) override;

    // Whether a timer of the window is armed, and when it falls due (TickMs).
    bool HasTimer(Window* window, uint32_t id, uint64_t* dueTick = nullptr) const;
    // Sends from other threads that wait for the loop's thread.
    size_t QueuedSends() const;

  private:
    struct DALVANO_HIDDEN Posted
    {
        Window* window;
        uint32_t msg;
        uint64_t wParam;
        int64_t lParam;
    };
    struct DALVANO_HIDDEN SentCall;
    struct DALVANO_HIDDEN Timer
    {
        uint32_t interval;
        uint64_t due;
        uint64_t order;
    };
    struct DALVANO_HIDDEN Watch
    {
        Window* window;
        uint32_t msg;
        uint32_t events;
        uint64_t generation;
        bool busy;
    };

    DALVANO_HIDDEN void PumpPass();
    DALVANO_HIDDEN bool DispatchOneSent();
    DALVANO_HIDDEN bool DispatchOnePosted();
    DALVANO_HIDDEN size_t DispatchSockets(size_t limit);
    // The watched fds that may be polled now; m_mutex held.
    DALVANO_HIDDEN void AddWatchedFds(std::vector<pollfd>& fds) const;
    DALVANO_HIDDEN size_t FireDueTimers(size_t limit);
    // Blocks until something is pending, a timer falls due or untilTick
    // (UINT64_MAX: no limit) is reached; for Run also until Quit.
    DALVANO_HIDDEN void Block(uint64_t untilTick, bool forRun);
    DALVANO_HIDDEN void Wake();
    DALVANO_HIDDEN void DrainWake();

    mutable std::mutex m_mutex;
    std::thread::id m_thread;
    int m_wakeFd = -1;
    std::deque<Posted> m_posted;
    std::deque<std::shared_ptr<SentCall>> m_sent;
    std::map<std::pair<Window*, uint32_t>, Timer> m_timers;
    std::map<int, Watch> m_watches;
    uint64_t m_order = 0;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_closed = false;
};
} // namespace platform
