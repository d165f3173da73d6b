#include "platform/wx/WxMessageLoop.h"

#include "platform/base/Clock.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

#include <poll.h>

#include <algorithm>
#include <vector>

namespace platform
{
namespace
{
// How often the master timer ticks while a timer's handler runs.
constexpr int kNestedTickMs = 10;
} // namespace

// The loop Run() runs. A Quit that comes while a modal dialog's loop is on
// top of it ends it once it is the active loop again.
class WxMessageLoop::RunLoop : public wxGUIEventLoop
{
  public:
    explicit RunLoop(WxMessageLoop& owner) : m_owner(owner) {}

    bool ProcessIdle() override
    {
        const bool more = wxGUIEventLoop::ProcessIdle();
        m_owner.ExitRunLoopWhenQuitting();
        return more;
    }

    void ExitOnce(int code)
    {
        if (m_exiting)
            return;
        m_exiting = true;
        ScheduleExit(code);
    }

  private:
    WxMessageLoop& m_owner;
    bool m_exiting = false;
};

class WxMessageLoop::FdHandler : public wxEventLoopSourceHandler
{
  public:
    FdHandler(WxMessageLoop& loop, int fd) : m_loop(loop), m_fd(fd) {}
    void OnReadWaiting() override { m_loop.OnFdReady(m_fd); }
    void OnWriteWaiting() override { m_loop.OnFdReady(m_fd); }
    void OnExceptionWaiting() override { m_loop.OnFdReady(m_fd); }

  private:
    WxMessageLoop& m_loop;
    int m_fd;
};

class WxMessageLoop::MasterTimer : public wxTimer
{
  public:
    explicit MasterTimer(WxMessageLoop& loop) : m_loop(loop) {}
    void Notify() override { m_loop.OnMasterTimer(); }

  private:
    WxMessageLoop& m_loop;
};

class WxMessageLoop::ActiveScope
{
  public:
    explicit ActiveScope(WxMessageLoop& owner)
    {
        m_loop = wxEventLoopBase::GetActive();
        if (!m_loop)
        {
            m_loop = owner.m_waitLoop.get();
            m_activator = std::make_unique<wxEventLoopActivator>(m_loop);
        }
    }
    wxEventLoopBase& Loop() const { return *m_loop; }

  private:
    wxEventLoopBase* m_loop;
    std::unique_ptr<wxEventLoopActivator> m_activator;
};

namespace
{
// One step of the toolkit's own events without waiting; false when none was pending.
bool ToolkitStep(wxEventLoopBase& loop)
{
    return loop.Pending() && loop.Dispatch();
}
} // namespace

WxMessageLoop::WxMessageLoop()
    : m_timer(std::make_unique<MasterTimer>(*this)), m_waitLoop(std::make_unique<wxGUIEventLoop>())
{
    if (WakeFd() >= 0)
    {
        m_wakeHandler = std::make_unique<FdHandler>(*this, WakeFd());
        m_wakeSource =
            m_waitLoop->AddSourceForFD(WakeFd(), m_wakeHandler.get(), wxEVENT_SOURCE_INPUT);
    }
}

WxMessageLoop::~WxMessageLoop()
{
    Close();
    m_timer->Stop();
    for (auto& [fd, source] : m_sources)
        delete source.source;
    delete m_wakeSource;
}

void WxMessageLoop::OnFdReady(int fd)
{
    if (m_suppressed != 0)
        return;
    if (fd == WakeFd())
    {
        PumpPass();
        return;
    }
    // the toolkit tells that something happened; poll tells what
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 0) > 0)
    {
        // its source goes while the message is handled: the fd is not
        // watched meanwhile
        auto found = m_sources.find(fd);
        if (found != m_sources.end())
        {
            delete found->second.source;
            m_sources.erase(found);
        }
        DispatchSocket(fd, p.revents);
        SyncSources();
    }
}

void WxMessageLoop::OnMasterTimer()
{
    m_timerArmed = false;
    if (m_suppressed != 0)
    {
        SyncSources();
        return;
    }
    // A timer's handler may open a modal window, whose toolkit loop runs
    // until the user closes it: the master timer ticks on meanwhile, so the
    // other timers fire beneath it. The pass arms it exactly when it ends.
    m_timer->Start(kNestedTickMs, wxTIMER_CONTINUOUS);
    m_timerArmed = true;
    m_timerDue = 0;
    PumpPass();
}

void WxMessageLoop::ExitRunLoopWhenQuitting()
{
    // a modal dialog's loop on top would end instead: wait until it is gone
    if (!m_runLoop || wxEventLoopBase::GetActive() != m_runLoop)
        return;
    int code = 0;
    if (QuitRequested(code))
        m_runLoop->ExitOnce(code);
}

void WxMessageLoop::SyncSources()
{
    if (!IsLoopThread())
        return;
    uint64_t earliest = 0;
    const bool anyTimer = NextTimerDue(earliest);
    if (m_timerArmed && (!anyTimer || earliest != m_timerDue))
    {
        m_timer->Stop();
        m_timerArmed = false;
    }
    if (anyTimer && !m_timerArmed)
    {
        const uint64_t now = platform::TickMs();
        const uint64_t delay = earliest > now ? earliest - now : 1;
        m_timer->StartOnce(static_cast<int>(std::min<uint64_t>(delay, 1u << 30)));
        m_timerArmed = true;
        m_timerDue = earliest;
    }
    std::map<int, uint32_t> wanted;
    for (const WatchedFd& watch : WatchesToPoll())
        wanted[watch.fd] = watch.events;
    for (auto it = m_sources.begin(); it != m_sources.end();)
    {
        auto want = wanted.find(it->first);
        if (want != wanted.end() && want->second == it->second.events)
        {
            wanted.erase(want);
            ++it;
            continue;
        }
        delete it->second.source;
        it = m_sources.erase(it);
    }
    for (const auto& [fd, events] : wanted)
    {
        int flags = wxEVENT_SOURCE_EXCEPTION;
        if (events & platform::kSocketReadable)
            flags |= wxEVENT_SOURCE_INPUT;
        if (events & platform::kSocketWritable)
            flags |= wxEVENT_SOURCE_OUTPUT;
        auto& handler = m_handlers[fd];
        if (!handler)
            handler = std::make_unique<FdHandler>(*this, fd);
        m_sources[fd] = Source{events, m_waitLoop->AddSourceForFD(fd, handler.get(), flags)};
    }
}

void WxMessageLoop::PumpPass()
{
    DrainWake();
    DispatchQueued();
    SyncSources();
    ExitRunLoopWhenQuitting();
}

void WxMessageLoop::PumpPending()
{
    if (!IsLoopThread())
        return;
    PumpPass();
    // and what the toolkit has pending (paints, input), within bounds, as a
    // socket that stays ready would keep it pending
    ActiveScope scope(*this);
    for (int step = 0; step < 1000 && ToolkitStep(scope.Loop()); ++step)
    {
    }
}

bool WxMessageLoop::DispatchOne()
{
    if (!IsLoopThread())
        return false;
    DrainWake();
    if (DispatchOneSent() || DispatchOnePosted() || DispatchSockets(1) > 0 || FireDueTimers(1) > 0)
    {
        SyncSources();
        return true;
    }
    // nothing of ours: one step of the toolkit's own events
    ActiveScope scope(*this);
    ++m_suppressed;
    const bool any = ToolkitStep(scope.Loop());
    --m_suppressed;
    SyncSources();
    return any;
}

void WxMessageLoop::Wait(uint32_t ms)
{
    if (!IsLoopThread())
    {
        platform::SleepMs(ms);
        return;
    }
    ActiveScope scope(*this);
    const uint64_t deadline = platform::TickMs() + ms;
    for (;;)
    {
        PumpPass();
        const uint64_t now = platform::TickMs();
        if (now >= deadline)
            return;
        scope.Loop().DispatchTimeout(static_cast<unsigned long>(deadline - now));
    }
}

int WxMessageLoop::Run()
{
    if (!IsLoopThread())
        return -1;
    PumpPass();
    int code = 0;
    if (TakeQuit(code))
        return code;
    RunLoop loop(*this);
    RunLoop* outer = m_runLoop;
    m_runLoop = &loop;
    loop.Run();
    m_runLoop = outer;
    TakeQuit(code);
    return code;
}
} // namespace platform
