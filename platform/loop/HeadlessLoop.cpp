/*
 * Alternates passes over the queued work with blocking until the next thing can happen. Wait and
 * Run share that cycle: Wait leaves it at a deadline, Run when a quit is taken. DispatchOne
 * handles a single item and never blocks.
 */
#include "platform/loop/HeadlessLoop.h"

#include "platform/base/Clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace platform
{
namespace
{
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

bool RealClock()
{
    return dynamic_cast<SystemClock*>(&GetClock()) != nullptr;
}
} // namespace

HeadlessLoop::HeadlessLoop() = default;

HeadlessLoop::~HeadlessLoop()
{
    Close();
}

void HeadlessLoop::PumpPass()
{
    DrainWake();
    DispatchQueued();
}

bool HeadlessLoop::DispatchOne()
{
    if (!IsLoopThread())
        return false;
    DrainWake();
    // Short-circuiting stops at the first source that had work, so sent messages go before posted
    // ones, then sockets, then timers.
    return DispatchOneSent() || DispatchOnePosted() || DispatchSockets(1) > 0 ||
           FireDueTimers(1) > 0;
}

void HeadlessLoop::Block(uint64_t untilTick, bool forRun)
{
    // Wait passes false: a pending quit must not cut its time short, or its loop would spin until
    // the deadline.
    if (HasQueued() || (forRun && IsQuitting()))
        return;
    uint64_t until = untilTick;
    uint64_t due = 0;
    if (NextTimerDue(due))
        until = std::min(until, due);
    std::vector<pollfd> fds{{WakeFd(), POLLIN, 0}};
    AddPollFds(fds);
    const uint64_t now = TickMs();
    if (until <= now)
        return;
    const uint64_t span = until - now;
    if (until == kNoLimit || RealClock())
    {
        // The cap keeps the timeout within int; waking early is harmless, as both callers loop.
        const int timeout =
            until == kNoLimit ? -1 : static_cast<int>(std::min<uint64_t>(span, 1u << 30));
        while (::poll(fds.data(), fds.size(), timeout) < 0 && errno == EINTR)
        {
        }
        return;
    }
    // A fake clock lets the time pass at once; ready sockets were taken by
    // the pass before, and waiting for them here would stop the fake time
    // whenever one stays ready.
    SleepMs(static_cast<uint32_t>(std::min<uint64_t>(span, 0xFFFFFFFEu)));
}

void HeadlessLoop::PumpPending()
{
    if (IsLoopThread())
        PumpPass();
}

void HeadlessLoop::Wait(uint32_t ms)
{
    if (!IsLoopThread())
    {
        SleepMs(ms);
        return;
    }
    const uint64_t deadline = TickMs() + ms;
    for (;;)
    {
        // Pumping before the deadline test lets Wait(0) still make one pass, and a timer due
        // exactly at the deadline gets its turn.
        PumpPass();
        if (TickMs() >= deadline)
            return;
        Block(deadline, false);
    }
}

int HeadlessLoop::Run()
{
    for (;;)
    {
        PumpPass();
        int code = 0;
        if (TakeQuit(code))
            return code;
        Block(kNoLimit, true);
    }
}
} // namespace platform
