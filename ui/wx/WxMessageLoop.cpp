/*
 * Runs a message queue, calls from other threads, timers and socket watches on top of the
 * toolkit's event loop. Callers change the containers under m_mutex and, where the loop has to
 * act, write to an eventfd; the loop thread then arrives in OnFdReady, and PumpPass dispatches
 * sent calls, posted messages, sockets and timers in that order. SyncSources afterwards renews the
 * toolkit's sources and its one timer. Window handlers run without m_mutex held, as they may call
 * back into the loop, so state is looked up again once they return.
 */
#include "ui/wx/WxMessageLoop.h"

#include "platform/base/Clock.h"
#include "platform/loop/Window.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/timer.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using platform::Window;

namespace ui
{
// One Send from another thread. The waiting sender and the queue share it by shared_ptr, and it
// has its own mutex, so the sender can finish waiting even when the loop is already destroyed.
struct WxMessageLoop::SentCall
{
    Window* window;
    uint32_t msg;
    uint64_t wParam;
    int64_t lParam;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int64_t result = 0;

    // The flag is set under the mutex, so a sender that is just about to wait cannot miss the
    // notification. Calls that are never delivered are finished with 0.
    void Finish(int64_t value)
    {
        std::lock_guard lock(mutex);
        result = value;
        finished = true;
        done.notify_all();
    }
};

// The loop Run() runs. A Quit that comes while a modal dialog's loop is on
// top of it ends it once it is the active loop again.
class WxMessageLoop::RunLoop : public wxGUIEventLoop
{
  public:
    explicit RunLoop(WxMessageLoop& owner) : m_owner(owner) {}

    // A Quit that came while another loop was active has been left pending; the idle step of this
    // loop is where it gets noticed after that loop is gone.
    bool ProcessIdle() override
    {
        const bool more = wxGUIEventLoop::ProcessIdle();
        m_owner.ExitRunLoopWhenQuitting();
        return more;
    }

    // m_quit stays set until Run returns, so later passes and idle steps ask again; only the first
    // request schedules the exit. Run returns m_quitCode and not this code, so a later Quit still
    // decides the result.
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

// Holds no more than the fd number: OnFdReady looks up the watch afresh, so a late callback finds
// either the current watch or none.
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
        // A loop that is already active, such as a modal dialog's, is used as it is. Otherwise
        // m_waitLoop is active until the scope ends.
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
    // Pending is asked first because Dispatch would block until an event arrives.
    return loop.Pending() && loop.Dispatch();
}
} // namespace

WxMessageLoop::WxMessageLoop()
    : m_thread(std::this_thread::get_id()), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_timer(std::make_unique<MasterTimer>(*this)), m_waitLoop(std::make_unique<wxGUIEventLoop>())
{
    // Non-blocking, so that draining it with no wake-up pending returns at once instead of hanging
    // the loop thread.
    if (m_wakeFd >= 0)
    {
        m_wakeHandler = std::make_unique<FdHandler>(*this, m_wakeFd);
        m_wakeSource =
            m_waitLoop->AddSourceForFD(m_wakeFd, m_wakeHandler.get(), wxEVENT_SOURCE_INPUT);
    }
    Enlist(this);
}

WxMessageLoop::~WxMessageLoop()
{
    Delist(this);
    // The calls are taken out under the lock but finished after it. Their senders are blocked in
    // Send and return 0; m_closed turns away later ones.
    std::deque<std::shared_ptr<SentCall>> sent;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        sent.swap(m_sent);
        for (auto& [fd, watch] : m_watches)
            DropSource(watch);
        m_watches.clear();
        m_timers.clear();
    }
    m_timer->Stop();
    for (auto& call : sent)
        call->Finish(0);
    // The source goes before its fd is closed, so the toolkit never watches a closed or reused
    // number.
    delete m_wakeSource;
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void WxMessageLoop::DropSource(Watch& watch)
{
    delete watch.source;
    watch.source = nullptr;
}

void WxMessageLoop::OnFdReady(int fd)
{
    // Inside the single toolkit step of DispatchOne nothing of ours may run. The eventfd is not
    // read here, so a wake-up stays pending.
    if (m_suppressed != 0)
        return;
    if (fd == m_wakeFd)
    {
        PumpPass();
        return;
    }
    // the toolkit tells that something happened; poll tells what
    pollfd p{fd, POLLIN | POLLOUT, 0};
    // A zero timeout only asks for the present state. If the watch has gone meanwhile,
    // DispatchSocket finds none and does nothing.
    if (::poll(&p, 1, 0) > 0)
        DispatchSocket(fd, p.revents);
}

void WxMessageLoop::OnMasterTimer()
{
    // The one-shot timer has run out, so the flag must be cleared before SyncSources, which would
    // otherwise take it as still armed. While suppressed, a due timer is not fired but armed again
    // with a delay of 1 ms.
    m_timerArmed = false;
    if (m_suppressed == 0)
        PumpPass();
    else
        SyncSources();
}

bool WxMessageLoop::IsLoopThread() const
{
    return m_thread == std::this_thread::get_id();
}

void WxMessageLoop::Wake()
{
    // An eventfd adds up what is written, so several wake-ups before the next read merge into one
    // and a single read clears them.
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

void WxMessageLoop::DrainWake()
{
    uint64_t value = 0;
    (void)!::read(m_wakeFd, &value, sizeof value);
}

// True means queued, not delivered. The loop is woken from its own thread too, so that the
// toolkit's loop comes round to the message.
bool WxMessageLoop::Post(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (!window)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        m_posted.push_back({window, msg, wParam, lParam});
    }
    Wake();
    return true;
}

int64_t WxMessageLoop::Send(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (!window)
        return 0;
    // On the loop thread the handler is called directly, ahead of everything queued; waiting for
    // the queue here would be waiting for itself.
    if (IsLoopThread())
        return window->OnMessage(msg, wParam, lParam);
    auto call = std::make_shared<SentCall>();
    call->window = window;
    call->msg = msg;
    call->wParam = wParam;
    call->lParam = lParam;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return 0;
        m_sent.push_back(call);
    }
    Wake();
    // only the call is touched from here on: the loop may be gone when it finishes
    std::unique_lock lock(call->mutex);
    call->done.wait(lock, [&] { return call->finished; });
    return call->result;
}

bool WxMessageLoop::SetTimer(Window* window, uint32_t id, uint32_t intervalMs)
{
    if (!window)
        return false;
    // Zero becomes 1 ms, so a new timer is due after the moment it was set.
    const uint32_t interval = std::max<uint32_t>(intervalMs, 1);
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // Setting an existing window and id replaces the timer. The fresh order number lets a
        // FireDueTimers in progress see that its snapshot is outdated.
        m_timers[{window, id}] = Timer{interval, platform::TickMs() + interval, ++m_order};
    }
    // Toolkit timers and sources are created on the loop thread alone; another thread wakes it,
    // and the pass ends in SyncSources.
    if (IsLoopThread())
        SyncSources();
    else
        Wake();
    return true;
}

bool WxMessageLoop::KillTimer(Window* window, uint32_t id)
{
    std::lock_guard lock(m_mutex);
    // The toolkit's timer may stay armed for the erased entry. It then starts a pass that finds
    // nothing due and is set anew for the next timer.
    return m_timers.erase({window, id}) > 0;
}

bool WxMessageLoop::HasTimer(Window* window, uint32_t id) const
{
    std::lock_guard lock(m_mutex);
    return m_timers.count({window, id}) > 0;
}

bool WxMessageLoop::WatchSocket(int fd, Window* window, uint32_t msg, uint32_t events)
{
    if (fd < 0 || !window)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        auto found = m_watches.find(fd);
        if (found != m_watches.end())
            DropSource(found->second);
        // A second watch on the same fd replaces the first. Its new generation keeps a dispatch
        // still running for the old watch from changing this one.
        m_watches[fd] = Watch{
            window,    msg,   events & (platform::kSocketReadable | platform::kSocketWritable),
            ++m_order, false, nullptr};
    }
    if (IsLoopThread())
        SyncSources();
    else
        Wake();
    return true;
}

void WxMessageLoop::UnwatchSocket(int fd)
{
    std::lock_guard lock(m_mutex);
    auto found = m_watches.find(fd);
    if (found == m_watches.end())
        return;
    DropSource(found->second);
    m_watches.erase(found);
}

// Removes the queued messages, timers, watches and waiting calls that name the window, so that
// none of them reaches it later. A call already taken from the queue is not covered.
void WxMessageLoop::Forget(Window* window)
{
    std::vector<std::shared_ptr<SentCall>> orphans;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_posted, [&](const Posted& p) { return p.window == window; });
        std::erase_if(m_timers, [&](const auto& t) { return t.first.first == window; });
        for (auto it = m_watches.begin(); it != m_watches.end();)
        {
            if (it->second.window != window)
            {
                ++it;
                continue;
            }
            DropSource(it->second);
            it = m_watches.erase(it);
        }
        for (auto it = m_sent.begin(); it != m_sent.end();)
        {
            if ((*it)->window == window)
            {
                orphans.push_back(*it);
                it = m_sent.erase(it);
            }
            else
                ++it;
        }
    }
    // Finished outside m_mutex; each blocked sender gets 0 as if its window had answered so.
    for (auto& call : orphans)
        call->Finish(0);
}

// The quit is stored first, so it is kept even when no Run is active; the next Run then returns
// its code after one pass.
void WxMessageLoop::Quit(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_quitCode = code;
    }
    if (IsLoopThread())
        ExitRunLoopWhenQuitting();
    else
        Wake();
}

bool WxMessageLoop::IsQuitting() const
{
    std::lock_guard lock(m_mutex);
    return m_quit;
}

void WxMessageLoop::ExitRunLoopWhenQuitting()
{
    int code;
    {
        std::lock_guard lock(m_mutex);
        if (!m_quit)
            return;
        code = m_quitCode;
    }
    // a modal dialog's loop on top would end instead: wait until it is gone
    if (m_runLoop && wxEventLoopBase::GetActive() == m_runLoop)
        m_runLoop->ExitOnce(code);
}

void WxMessageLoop::SyncSources()
{
    if (!IsLoopThread())
        return;
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    bool anyTimer = false;
    uint64_t earliest = 0;
    for (const auto& [key, timer] : m_timers)
    {
        if (!anyTimer || timer.due < earliest)
            earliest = timer.due;
        anyTimer = true;
    }
    // The toolkit's timer follows the earliest due time. If it is armed for 500 and a timer due at
    // 300 is added at 250, it is stopped and started with a delay of 50.
    if (m_timerArmed && (!anyTimer || earliest != m_timerDue))
    {
        m_timer->Stop();
        m_timerArmed = false;
    }
    if (anyTimer && !m_timerArmed)
    {
        const uint64_t now = platform::TickMs();
        const uint64_t delay = earliest > now ? earliest - now : 1;
        // The cap keeps the value within an int. A longer wait ends early, finds nothing due and
        // is armed again for the rest.
        m_timer->StartOnce(static_cast<int>(std::min<uint64_t>(delay, 1u << 30)));
        m_timerArmed = true;
        m_timerDue = earliest;
    }
    for (auto& [fd, watch] : m_watches)
    {
        // A busy watch gets no source while its handler runs, so a nested loop does not report the
        // same readiness again.
        if (watch.busy || watch.source)
            continue;
        int flags = wxEVENT_SOURCE_EXCEPTION;
        if (watch.events & platform::kSocketReadable)
            flags |= wxEVENT_SOURCE_INPUT;
        if (watch.events & platform::kSocketWritable)
            flags |= wxEVENT_SOURCE_OUTPUT;
        // one handler per fd number for the loop's life: the toolkit may call
        // it once more for an event in progress after its source is gone
        auto& handler = m_handlers[fd];
        if (!handler)
            handler = std::make_unique<FdHandler>(*this, fd);
        watch.source = m_waitLoop->AddSourceForFD(fd, handler.get(), flags);
    }
}

bool WxMessageLoop::DispatchOneSent()
{
    std::shared_ptr<SentCall> call;
    {
        std::lock_guard lock(m_mutex);
        if (m_sent.empty())
            return false;
        // Taken off the queue before the handler runs: a handler that pumps again must not find
        // the same call.
        call = m_sent.front();
        m_sent.pop_front();
    }
    call->Finish(call->window->OnMessage(call->msg, call->wParam, call->lParam));
    return true;
}

bool WxMessageLoop::DispatchOnePosted()
{
    Posted p;
    {
        std::lock_guard lock(m_mutex);
        if (m_posted.empty())
            return false;
        p = m_posted.front();
        m_posted.pop_front();
    }
    p.window->OnMessage(p.msg, p.wParam, p.lParam);
    return true;
}

bool WxMessageLoop::DispatchSocket(int fd, short revents)
{
    Window* window;
    uint32_t msg;
    uint64_t generation;
    uint32_t bits = 0;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_watches.find(fd);
        if (found == m_watches.end() || found->second.busy)
            return false;
        Watch& watch = found->second;
        if ((revents & POLLIN) && (watch.events & platform::kSocketReadable))
            bits |= platform::kSocketReadable;
        if ((revents & POLLOUT) && (watch.events & platform::kSocketWritable))
            bits |= platform::kSocketWritable;
        // Hang-ups and errors are reported whatever the watch asked for. POLLIN with POLLHUP on a
        // read-only watch gives kSocketReadable and kSocketClosed together.
        if (revents & (POLLHUP | POLLERR | POLLNVAL))
            bits |= platform::kSocketClosed;
        if (bits == 0)
            return false;
        window = watch.window;
        msg = watch.msg;
        generation = watch.generation;
        DropSource(watch);
        if (revents & POLLNVAL)
            m_watches.erase(found); // the fd was closed under the watch: report once
        else
            watch.busy = true;
    }
    window->OnMessage(msg, static_cast<uint64_t>(fd), static_cast<int64_t>(bits));
    {
        std::lock_guard lock(m_mutex);
        // The handler may have unwatched the fd or watched it again. Only the watch this dispatch
        // began with is released: if generation 7 was replaced by 9, the new one keeps its own
        // busy flag.
        auto found = m_watches.find(fd);
        if (found != m_watches.end() && found->second.generation == generation)
            found->second.busy = false;
    }
    SyncSources();
    return true;
}

size_t WxMessageLoop::DispatchSockets(size_t limit)
{
    std::vector<pollfd> fds;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [fd, watch] : m_watches)
        {
            if (watch.busy)
                continue;
            short events = 0;
            if (watch.events & platform::kSocketReadable)
                events |= POLLIN;
            if (watch.events & platform::kSocketWritable)
                events |= POLLOUT;
            // poll works on a copy, as the handlers called below may change m_watches.
            // DispatchSocket checks each fd against the map again.
            fds.push_back({fd, events, 0});
        }
    }
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0)
        return 0;
    size_t dispatched = 0;
    for (const pollfd& p : fds)
    {
        if (dispatched == limit)
            break;
        if (p.revents != 0 && DispatchSocket(p.fd, p.revents))
            ++dispatched;
    }
    return dispatched;
}

size_t WxMessageLoop::FireDueTimers(size_t limit)
{
    struct Due
    {
        uint64_t due;
        uint64_t order;
        std::pair<Window*, uint32_t> key;
    };
    std::vector<Due> due;
    {
        std::lock_guard lock(m_mutex);
        const uint64_t now = platform::TickMs();
        for (const auto& [key, timer] : m_timers)
            if (timer.due <= now)
                due.push_back({timer.due, timer.order, key});
    }
    // Timers fire in the order they fell due, and those due at the same time in the order they
    // were set or last fired.
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b)
              { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    size_t fired = 0;
    for (const Due& d : due)
    {
        if (fired == limit)
            break;
        {
            std::lock_guard lock(m_mutex);
            auto found = m_timers.find(d.key);
            // killed, re-armed or already fired by a nested pump meanwhile
            if (found == m_timers.end() || found->second.order != d.order)
                continue;
            // Counted from now, not from the missed due time, so a late timer does not catch up.
            // With an interval of 100, due at 1000 and fired at 1350, it is next due at 1450. This
            // is set before OnTimer, so the handler can still kill or change it.
            found->second.due = platform::TickMs() + found->second.interval;
            found->second.order = ++m_order;
        }
        ++fired;
        d.key.first->OnTimer(d.key.second);
    }
    return fired;
}

void WxMessageLoop::PumpPass()
{
    // Drained before the queues are read: a message that arrives during the pass makes the eventfd
    // readable again and brings another pass.
    DrainWake();
    while (DispatchOneSent())
    {
    }
    // only what was queued when the pass began, so a handler that posts
    // again cannot keep the pass from ending
    size_t count;
    {
        std::lock_guard lock(m_mutex);
        count = m_posted.size();
    }
    for (; count > 0 && DispatchOnePosted(); --count)
    {
        // Sent calls go between posted messages, as their threads are blocked until they are
        // answered.
        while (DispatchOneSent())
        {
        }
    }
    DispatchSockets(SIZE_MAX);
    FireDueTimers(SIZE_MAX);
    SyncSources();
    ExitRunLoopWhenQuitting();
}

void WxMessageLoop::DispatchSent()
{
    if (!IsLoopThread())
        return;
    DrainWake();
    while (DispatchOneSent())
    {
    }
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

// Handles at most one item and tells whether there was one. The first source that has something
// wins: sent, posted, socket, timer, then the toolkit.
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
    // Without this the toolkit's step could reach our own sources and run a whole pass instead of
    // one item.
    ++m_suppressed;
    const bool any = ToolkitStep(scope.Loop());
    --m_suppressed;
    SyncSources();
    return any;
}

bool WxMessageLoop::NextIsCloseOrQuit() const
{
    std::lock_guard lock(m_mutex);
    // Only the front message counts; a close queued behind another message gives false.
    return m_quit || (!m_posted.empty() && m_posted.front().msg == platform::kMsgClose);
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
        // A pass comes before the first look at the clock, so even a wait of 0 ms dispatches what
        // is ready.
        PumpPass();
        const uint64_t now = platform::TickMs();
        if (now >= deadline)
            return;
        // Returns early on an event, so the rest is worked out anew each time: after an event 50
        // ms into a wait of 200, at most 150 remain. A Quit does not end the loop before the
        // deadline.
        scope.Loop().DispatchTimeout(static_cast<unsigned long>(deadline - now));
    }
}

int WxMessageLoop::Run()
{
    if (!IsLoopThread())
        return -1;
    // Delivers what was queued before the loop starts; a Quit from there or from earlier is used
    // up below without starting a toolkit loop.
    PumpPass();
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
        {
            m_quit = false;
            return m_quitCode;
        }
    }
    RunLoop loop(*this);
    // Run may be nested: the outer loop is put back afterwards, so that a later Quit reaches it.
    RunLoop* outer = m_runLoop;
    m_runLoop = &loop;
    loop.Run();
    m_runLoop = outer;
    std::lock_guard lock(m_mutex);
    // The quit is used up by this Run, so the loop can be run again.
    m_quit = false;
    return m_quitCode;
}
} // namespace ui
