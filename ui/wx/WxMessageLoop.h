#pragma once
#include "platform/loop/MessageLoop.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class wxEventLoopSource;
class wxGUIEventLoop;

namespace ui
{
// The platform loop on the toolkit's event loop: the wake-up of posted and
// sent messages and the watched sockets are the toolkit's fd sources, the
// timers one toolkit timer set to the next due one, so they are dispatched
// by the toolkit's main loop, by modal dialogs and by Wait() alike, and a
// Wait dispatches the toolkit's events too. Semantics as HeadlessLoop; time
// is the platform clock's (a FakeClock does not drive it).
//
// The constructing thread becomes the loop's thread; the toolkit must be
// initialised first. Run() runs a toolkit event loop until Quit().
class WxMessageLoop : public platform::MessageLoop
{
  public:
    WxMessageLoop();
    ~WxMessageLoop() override;
    WxMessageLoop(const WxMessageLoop&) = delete;
    WxMessageLoop& operator=(const WxMessageLoop&) = delete;

    bool Post(platform::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;
    int64_t Send(platform::Window* window, uint32_t msg, uint64_t wParam, int64_t lParam) override;
    bool SetTimer(platform::Window* window, uint32_t id, uint32_t intervalMs) override;
    bool KillTimer(platform::Window* window, uint32_t id) override;
    bool WatchSocket(int fd, platform::Window* window, uint32_t msg, uint32_t events) override;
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
    void Forget(platform::Window* window) override;

    bool HasTimer(platform::Window* window, uint32_t id) const;

  private:
    struct Posted
    {
        platform::Window* window;
        uint32_t msg;
        uint64_t wParam;
        int64_t lParam;
    };
    struct SentCall;
    struct Timer
    {
        uint32_t interval;
        uint64_t due;
        uint64_t order;
    };
    struct Watch
    {
        platform::Window* window;
        uint32_t msg;
        uint32_t events;
        uint64_t generation;
        bool busy;
        wxEventLoopSource* source; // the toolkit's source while it is watched
    };
    class RunLoop;
    class FdHandler;
    class MasterTimer;

    // The toolkit's active loop, or the loop's own one made active for a
    // while: the toolkit's idle work (pending events, deferred deletes)
    // runs only with an active loop.
    class ActiveScope;

    void PumpPass();
    bool DispatchOneSent();
    bool DispatchOnePosted();
    size_t DispatchSockets(size_t limit);
    // Handles one readiness report of fd (poll's revents bits).
    bool DispatchSocket(int fd, short revents);
    size_t FireDueTimers(size_t limit);
    void OnFdReady(int fd);
    void OnMasterTimer();
    // Drops a watch's toolkit source; its handler lives on until no source
    // callback runs, as the toolkit may still call it for this event.
    void DropSource(Watch& watch);
    // Brings the toolkit's sources in line with the timers and watches; loop
    // thread only.
    void SyncSources();
    void Wake();
    void DrainWake();
    void ExitRunLoopWhenQuitting();

    mutable std::mutex m_mutex;
    std::thread::id m_thread;
    int m_wakeFd = -1;
    std::unique_ptr<FdHandler> m_wakeHandler;
    wxEventLoopSource* m_wakeSource = nullptr;
    std::unique_ptr<MasterTimer> m_timer;
    bool m_timerArmed = false;
    uint64_t m_timerDue = 0;
    std::map<int, std::unique_ptr<FdHandler>> m_handlers;
    std::list<std::unique_ptr<FdHandler>> m_retired;
    int m_inSourceCallback = 0;
    // our own sources do nothing while a single toolkit step runs for DispatchOne
    int m_suppressed = 0;
    std::deque<Posted> m_posted;
    std::deque<std::shared_ptr<SentCall>> m_sent;
    std::map<std::pair<platform::Window*, uint32_t>, Timer> m_timers;
    std::map<int, Watch> m_watches;
    uint64_t m_order = 0;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_closed = false;
    RunLoop* m_runLoop = nullptr;
    std::unique_ptr<wxGUIEventLoop> m_waitLoop;
};
} // namespace ui
