/*
 * Holds the queues, timers and socket watches of a loop and runs their handlers on the loop's
 * thread. Calls from any thread change this state under m_mutex and then write to the wake-up fd,
 * which ends a wait on it. The dispatch methods take one item under the mutex, release it and only
 * then call the window, so a handler may post, arm, forget or dispatch nested. Since the state can
 * change during any handler, entries are looked up again afterwards. A send from another thread
 * blocks on its own SentCall until a dispatch, Forget or Close finishes it.
 */
#include "platform/loop/QueuedLoop.h"

#include "platform/base/Clock.h"
#include "platform/loop/Window.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>

namespace platform
{
// One send from another thread, shared by the blocked sender and the loop, so it lives until both
// have let go. It has its own mutex and condition, which lets the sender wait without touching the
// loop.
struct QueuedLoop::SentCall
{
    Window* window;
    uint32_t msg;
    uint64_t wParam;
    int64_t lParam;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int64_t result = 0;

    void Finish(int64_t value)
    {
        std::lock_guard lock(mutex);
        result = value;
        finished = true;
        done.notify_all();
    }
};

QueuedLoop::QueuedLoop()
    : m_thread(std::this_thread::get_id()), m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    Enlist(this);
}

QueuedLoop::~QueuedLoop()
{
    // Does nothing new if the implementation's destructor has already closed the loop: the list no
    // longer holds it and m_sent stays empty once m_closed is set.
    Close();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void QueuedLoop::Wake()
{
    // An eventfd adds up what is written, so several wakes before a read merge into one readable
    // state. Should the counter be full, the non-blocking write fails, but the fd is readable
    // anyway.
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

void QueuedLoop::DrainWake()
{
    // One read takes the whole count: after three wakes it gives 3 and the fd is no longer
    // readable. With nothing to read it returns at once, as the fd is non-blocking.
    uint64_t value = 0;
    (void)!::read(m_wakeFd, &value, sizeof value);
}

void QueuedLoop::Close()
{
    // Leaving the list first means that ForgetEverywhere no longer reaches this loop; Delist waits
    // for a walk that is under way.
    Delist(this);
    std::deque<std::shared_ptr<SentCall>> sent;
    {
        std::lock_guard lock(m_mutex);
        // Set under the same lock that Send checks it with, so a call is either in the swapped
        // queue and finished below, or refused with 0. No sender is left waiting in the queue.
        m_closed = true;
        sent.swap(m_sent);
    }
    for (auto& call : sent)
        call->Finish(0);
}

bool QueuedLoop::IsLoopThread() const
{
    return m_thread == std::this_thread::get_id();
}

bool QueuedLoop::Post(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam)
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

int64_t QueuedLoop::Send(Window* window, uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (!window)
        return 0;
    // A direct call, which therefore overtakes everything already queued.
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
    // From here on only the call is touched: the loop may be gone when it finishes.
    std::unique_lock lock(call->mutex);
    // The predicate covers a call that was finished before this thread began to wait, and spurious
    // wake-ups.
    call->done.wait(lock, [&] { return call->finished; });
    return call->result;
}

bool QueuedLoop::SetTimer(Window* window, uint32_t id, uint32_t intervalMs)
{
    if (!window)
        return false;
    // An interval of 0 counts as 1 ms, so a re-armed timer always falls due later than the tick it
    // was armed at.
    const uint32_t interval = std::max<uint32_t>(intervalMs, 1);
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // The fresh order number marks this arming: a FireDueTimers pass that collected the timer
        // earlier sees the difference and skips it.
        m_timers[{window, id}] = Timer{interval, TickMs() + interval, ++m_order};
    }
    Wake();
    return true;
}

bool QueuedLoop::KillTimer(Window* window, uint32_t id)
{
    std::lock_guard lock(m_mutex);
    return m_timers.erase({window, id}) > 0;
}

bool QueuedLoop::HasTimer(Window* window, uint32_t id, uint64_t* dueTick) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_timers.find({window, id});
    if (found == m_timers.end())
        return false;
    if (dueTick)
        *dueTick = found->second.due;
    return true;
}

size_t QueuedLoop::QueuedSends() const
{
    std::lock_guard lock(m_mutex);
    return m_sent.size();
}

bool QueuedLoop::WatchSocket(int fd, Window* window, uint32_t msg, uint32_t events)
{
    if (fd < 0 || !window)
        return false;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        // Replacing a watch from within its own handler gives it a new generation and a clear busy
        // flag, so it can be polled at once and the end of the old dispatch leaves it alone.
        // kSocketClosed is masked out, as hang-up is reported without being asked for.
        m_watches[fd] =
            Watch{window, msg, events & (kSocketReadable | kSocketWritable), ++m_order, false};
    }
    Wake();
    return true;
}

void QueuedLoop::UnwatchSocket(int fd)
{
    std::lock_guard lock(m_mutex);
    m_watches.erase(fd);
}

void QueuedLoop::Forget(Window* window)
{
    // The waiting sends are collected under the lock and finished after it is released; their
    // senders get 0. A call that a dispatch has already taken out of m_sent is not found here.
    std::vector<std::shared_ptr<SentCall>> orphans;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_posted, [&](const Posted& p) { return p.window == window; });
        std::erase_if(m_timers, [&](const auto& t) { return t.first.first == window; });
        std::erase_if(m_watches, [&](const auto& w) { return w.second.window == window; });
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
    for (auto& call : orphans)
        call->Finish(0);
}

void QueuedLoop::Quit(int code)
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_quitCode = code;
        // The request is recorded even on a closed loop, but nobody is woken for it.
        if (m_closed)
            return;
    }
    Wake();
}

bool QueuedLoop::IsQuitting() const
{
    std::lock_guard lock(m_mutex);
    return m_quit;
}

bool QueuedLoop::QuitRequested(int& code) const
{
    std::lock_guard lock(m_mutex);
    code = m_quitCode;
    return m_quit;
}

bool QueuedLoop::TakeQuit(int& code)
{
    std::lock_guard lock(m_mutex);
    if (!m_quit)
        return false;
    m_quit = false;
    code = m_quitCode;
    return true;
}

bool QueuedLoop::NextIsCloseOrQuit() const
{
    std::lock_guard lock(m_mutex);
    // Looks only at the front of the posted queue: a kMsgClose behind another message does not
    // count yet.
    return m_quit || (!m_posted.empty() && m_posted.front().msg == kMsgClose);
}

bool QueuedLoop::HasQueued() const
{
    std::lock_guard lock(m_mutex);
    return !m_posted.empty() || !m_sent.empty();
}

bool QueuedLoop::NextTimerDue(uint64_t& due) const
{
    std::lock_guard lock(m_mutex);
    bool any = false;
    // The map is sorted by window and id, not by time, so every timer is compared. With none
    // armed, due is left as it was.
    for (const auto& [key, timer] : m_timers)
    {
        if (!any || timer.due < due)
            due = timer.due;
        any = true;
    }
    return any;
}

std::vector<QueuedLoop::WatchedFd> QueuedLoop::WatchesToPoll() const
{
    std::vector<WatchedFd> fds;
    std::lock_guard lock(m_mutex);
    // poll() keeps reporting an fd until its data is read, so a busy watch left in would make a
    // nested wait return again and again without dispatching anything.
    for (const auto& [fd, watch] : m_watches)
        if (!watch.busy)
            fds.push_back({fd, watch.events});
    return fds;
}

void QueuedLoop::AddPollFds(std::vector<pollfd>& fds) const
{
    for (const WatchedFd& watch : WatchesToPoll())
    {
        // May stay 0: poll() reports hang-up, error and an invalid fd regardless of the events
        // asked.
        short events = 0;
        if (watch.events & kSocketReadable)
            events |= POLLIN;
        if (watch.events & kSocketWritable)
            events |= POLLOUT;
        fds.push_back({watch.fd, events, 0});
    }
}

bool QueuedLoop::DispatchOneSent()
{
    std::shared_ptr<SentCall> call;
    {
        std::lock_guard lock(m_mutex);
        if (m_sent.empty())
            return false;
        // Taken out before the handler runs, so a nested dispatch cannot handle the same call
        // twice.
        call = m_sent.front();
        m_sent.pop_front();
    }
    call->Finish(call->window->OnMessage(call->msg, call->wParam, call->lParam));
    return true;
}

bool QueuedLoop::DispatchOnePosted()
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

void QueuedLoop::DispatchSent()
{
    if (!IsLoopThread())
        return;
    // Drained before the queue is emptied, so a send that arrives later makes the fd readable
    // again. This also uses up the wakes of posted messages, so a wait must check HasQueued and
    // not rely on the fd alone.
    DrainWake();
    while (DispatchOneSent())
    {
    }
}

void QueuedLoop::DispatchQueued()
{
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
    // With three messages queued, a fourth posted by a handler waits for the next pass. If a
    // nested dispatch took some of the three, the loop ends early on the empty queue.
    for (; count > 0 && DispatchOnePosted(); --count)
    {
        while (DispatchOneSent())
        {
        }
    }
    DispatchSockets(SIZE_MAX);
    FireDueTimers(SIZE_MAX);
}

bool QueuedLoop::DispatchSocket(int fd, short revents)
{
    Window* window;
    uint32_t msg;
    uint64_t generation;
    uint32_t bits = 0;
    {
        std::lock_guard lock(m_mutex);
        auto found = m_watches.find(fd);
        // The poll result may be out of date: an earlier handler of the same pass may have removed
        // the watch, or a nested one may still be handling it.
        if (found == m_watches.end() || found->second.busy)
            return false;
        Watch& watch = found->second;
        // Data together with a hang-up on a watch for reading gives 1 + 4 = 5 in a single message.
        if ((revents & POLLIN) && (watch.events & kSocketReadable))
            bits |= kSocketReadable;
        if ((revents & POLLOUT) && (watch.events & kSocketWritable))
            bits |= kSocketWritable;
        if (revents & (POLLHUP | POLLERR | POLLNVAL))
            bits |= kSocketClosed;
        if (bits == 0)
            return false;
        window = watch.window;
        msg = watch.msg;
        generation = watch.generation;
        if (revents & POLLNVAL)
            m_watches.erase(found); // the fd was closed under the watch: report once
        else
            watch.busy = true;
    }
    window->OnMessage(msg, static_cast<uint64_t>(fd), static_cast<int64_t>(bits));
    std::lock_guard lock(m_mutex);
    // Searched afresh, because the handler may have removed or replaced the watch. Only the same
    // generation is released; a newer watch has its own busy flag.
    auto found = m_watches.find(fd);
    if (found != m_watches.end() && found->second.generation == generation)
        found->second.busy = false;
    return true;
}

size_t QueuedLoop::DispatchSockets(size_t limit)
{
    std::vector<pollfd> fds;
    AddPollFds(fds);
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0)
        return 0;
    size_t dispatched = 0;
    for (const pollfd& p : fds)
    {
        if (dispatched == limit)
            break;
        // Only messages really delivered count towards the limit, not stale or busy entries.
        if (p.revents != 0 && DispatchSocket(p.fd, p.revents))
            ++dispatched;
    }
    return dispatched;
}

size_t QueuedLoop::FireDueTimers(size_t limit)
{
    struct Due
    {
        uint64_t due;
        uint64_t order;
        std::pair<Window*, uint32_t> key;
    };
    // A snapshot of the timers due now, so that handlers can change m_timers freely and one pass
    // fires each timer at most once.
    std::vector<Due> due;
    {
        std::lock_guard lock(m_mutex);
        const uint64_t now = TickMs();
        for (const auto& [key, timer] : m_timers)
            if (timer.due <= now)
                due.push_back({timer.due, timer.order, key});
    }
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
            // Re-armed before the handler runs, so a KillTimer inside it sticks and a nested wait
            // can fire the timer again. With an interval of 50, a timer due at 1000 but fired at
            // 1030 is next due at 1080, not 1050.
            found->second.due = TickMs() + found->second.interval;
            found->second.order = ++m_order;
        }
        ++fired;
        d.key.first->OnTimer(d.key.second);
    }
    return fired;
}
} // namespace platform
