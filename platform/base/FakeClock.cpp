/*
 * Keeps a date and a tick count that move when told to, not by themselves. Advancing and sleeping
 * add the same milliseconds to both, while setting the date restarts its own count and leaves the
 * ticks alone. With a fixed offset the base is local time and UTC is derived from it; after
 * FollowLocalZone it is the other way round.
 */
#include "platform/base/FakeClock.h"

#include "platform/base/DateTime.h"

#include <cmath>
#include <ctime>

namespace platform
{
FakeClock::FakeClock(double localNow, int utcOffsetSeconds, bool install)
    : m_base(localNow), m_utcOffset(utcOffsetSeconds), m_installed(install)
{
    if (install)
        SetClock(this);
}

FakeClock::~FakeClock()
{
    // Another clock installed in the meantime stays in place.
    if (m_installed && &GetClock() == this)
        SetClock(nullptr);
}

// The caller holds the mutex, so the base and its milliseconds belong together.
double FakeClock::NowLocked() const
{
    return m_base + static_cast<double>(m_sinceBaseMs) / (kSecondsPerDay * 1000.0);
}

int FakeClock::UtcOffsetAt(double utc) const
{
    if (!m_followsZone)
        return m_utcOffset;
    // Rounded down, so that an instant before 1970 falls in its own second too.
    const time_t seconds = static_cast<time_t>(std::floor(UnixSecondsFromDate(utc)));
    tm local{};
    localtime_r(&seconds, &local);
    return static_cast<int>(local.tm_gmtoff);
}

double FakeClock::Now() const
{
    std::lock_guard lock(m_mutex);
    const double now = NowLocked();
    return m_followsZone ? now + UtcOffsetAt(now) / kSecondsPerDay : now;
}

double FakeClock::UtcNow() const
{
    std::lock_guard lock(m_mutex);
    const double now = NowLocked();
    // With an offset of 3600, local 12:00 is 11:00 UTC.
    return m_followsZone ? now : now - m_utcOffset / kSecondsPerDay;
}

uint64_t FakeClock::TickMs() const
{
    std::lock_guard lock(m_mutex);
    return m_tick;
}

void FakeClock::SleepMs(uint32_t ms)
{
    AdvanceMs(ms);
}

void FakeClock::Set(double localNow)
{
    std::lock_guard lock(m_mutex);
    // the zone's offset at the instant that local time names, found from
    // the offset at a guess an offset away
    m_base = m_followsZone
                 ? localNow - UtcOffsetAt(localNow - UtcOffsetAt(localNow) / kSecondsPerDay) /
                                  kSecondsPerDay
                 : localNow;
    m_sinceBaseMs = 0;
}

void FakeClock::FollowLocalZone(double utcNow)
{
    std::lock_guard lock(m_mutex);
    m_followsZone = true;
    m_base = utcNow;
    m_sinceBaseMs = 0;
}

void FakeClock::AdvanceMs(uint64_t ms)
{
    std::lock_guard lock(m_mutex);
    m_tick += ms;
    m_sinceBaseMs += ms;
}

void FakeClock::SetUtcOffset(int seconds)
{
    std::lock_guard lock(m_mutex);
    m_utcOffset = seconds;
}
} // namespace platform
