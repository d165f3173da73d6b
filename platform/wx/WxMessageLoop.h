#pragma once
#include "platform/loop/QueuedLoop.h"

#include <cstdint>
#include <map>
#include <memory>

class wxEventLoopSource;
class wxGUIEventLoop;

namespace platform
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
class WxMessageLoop : public platform::QueuedLoop
{
  public:
    WxMessageLoop();
    ~WxMessageLoop() override;

    void PumpPending() override;
    bool DispatchOne() override;
    void Wait(uint32_t ms) override;
    int Run() override;
    // The toolkit can no longer be used (its display is gone): from now on
    // no window handles anything, nothing is queued, and the sends that
    // other threads wait on are answered with 0.
    void Abandon() { Close(); }

  private:
    class RunLoop;
    class FdHandler;
    class MasterTimer;
    // The toolkit's active loop, or the loop's own one made active for a
    // while: the toolkit's idle work (pending events, deferred deletes)
    // runs only with an active loop.
    class ActiveScope;

    struct Source
    {
        uint32_t events;
        wxEventLoopSource* source;
    };

    void PumpPass();
    void OnFdReady(int fd);
    void OnMasterTimer();
    // Brings the toolkit's sources in line with the timers and the watches
    // that may be polled now.
    void SyncSources();
    void ExitRunLoopWhenQuitting();

    std::unique_ptr<FdHandler> m_wakeHandler;
    wxEventLoopSource* m_wakeSource = nullptr;
    std::unique_ptr<MasterTimer> m_timer;
    bool m_timerArmed = false;
    uint64_t m_timerDue = 0;
    std::map<int, Source> m_sources;
    // one handler per fd number for the loop's life: the toolkit may call it
    // once more for an event in progress after its source is gone
    std::map<int, std::unique_ptr<FdHandler>> m_handlers;
    // our own sources do nothing while a single toolkit step runs for DispatchOne
    int m_suppressed = 0;
    RunLoop* m_runLoop = nullptr;
    std::unique_ptr<wxGUIEventLoop> m_waitLoop;
};
} // namespace platform
