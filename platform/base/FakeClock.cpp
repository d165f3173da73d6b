#include "platform/base/FakeClock.h"

#include "platform/base/DateTime.h"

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
    if (m_installed && &GetClock() == this)
        SetClock(nullptr);
}

double FakeClock::NowLocked() const
{
    return m_base + static_cast<double>(m_sinceBaseMs) / (kSecondsPerDay * 1000.0);
}

double FakeClock::Now() const
{
    std::lock_guard lock(m_mutex);
    return NowLocked();
}

double FakeClock::UtcNow() const
{
    std::lock_guard lock(m_mutex);
    return NowLocked() - m_utcOffset / kSecondsPerDay;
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
    m_base = localNow;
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
