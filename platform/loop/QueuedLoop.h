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
// What every loop keeps and dispatches alike: posted and sent messages,
// numbered timers, socket watches and the quit request, with the dispatch
// rules of MessageLoop. Whatever changes them (from any thread) makes the
// wake-up fd readable; an implementation adds the waiting (Wait, Run and
// friends) on that fd, the watched sockets and the next timer.
class PLATFORM_LOOP_API QueuedLoop : public MessageLoop
{
  public:
    ~QueuedLoop() override;
    QueuedLoop(const QueuedLoop&) = delete;
    QueuedLoop& operator=(const QueuedLoop&) = delete;

    bool Post(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;
    int64_t Send(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;
    bool SetTimer(Window* window, uint32_t id, uint32_t intervalMs) override;
    bool KillTimer(Window* window, uint32_t id) override;
    bool WatchSocket(int fd, Window* window, uint32_t msg, uint32_t events) override;
    void UnwatchSocket(int fd) override;
    void DispatchSent() override;
    bool NextIsCloseOrQuit() const override;
    void Quit(int code) override;
    bool IsQuitting() const override;
    bool IsLoopThread() const override;
    void Forget(Window* window) override;

    // Whether a timer of the window is armed, and when it falls due (TickMs).
    bool HasTimer(Window* window, uint32_t id, uint64_t* dueTick = nullptr) const;
    // Sends from other threads that wait for the loop's thread.
    size_t QueuedSends() const;

  protected:
    // A watch as the waiting needs it: its fd and the kSocket* events asked.
    struct WatchedFd
    {
        int fd;
        uint32_t events;
    };

    // The constructing thread becomes the loop's thread.
    QueuedLoop();

    // Readable while something was queued, armed or asked to quit since
    // the last DrainWake.
    int WakeFd() const { return m_wakeFd; }
    void DrainWake();
    // Called first by the implementation's destructor: from then on nothing
    // is queued, and waiting sends are answered with 0.
    void Close();

    // One pass: the waiting sends, the posted messages queued when it began
    // (each followed by the sends come meanwhile), the ready sockets (by a
    // poll that does not wait), the due timers.
    void DispatchQueued();
    bool DispatchOneSent();
    bool DispatchOnePosted();
    size_t DispatchSockets(size_t limit);
    // Reports one readiness (poll's revents) of a watched fd to its window;
    // false when the watch is gone, busy or asked for none of it.
    bool DispatchSocket(int fd, short revents);
    size_t FireDueTimers(size_t limit);
    // Whether Quit was asked, and its code.
    bool QuitRequested(int& code) const;
    // The same, and the request is taken: the next Run starts afresh.
    bool TakeQuit(int& code);

    // For the waiting: whether a message is queued, when the next timer
    // falls due (false: none armed), the watches that may be polled now.
    bool HasQueued() const;
    bool NextTimerDue(uint64_t& due) const;
    std::vector<WatchedFd> WatchesToPoll() const;
    // The same as poll() entries, appended.
    void AddPollFds(std::vector<pollfd>& fds) const;

  private:
    DALVANO_HIDDEN void Wake();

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
