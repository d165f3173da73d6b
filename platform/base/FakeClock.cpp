#include "platform/base/FakeClock.h"

#include "platform/base/DateTime.h"

namespace platform
{
FakeClock::FakeClock(double localNow, int utcOffsetSeconds, bool install)
    : m_now(localNow), m_utcOffset(utcOffsetSeconds), m_installed(install)
{
    if (install)
        SetClock(this);
}

FakeClock::~FakeClock()
{
    if (m_installed && &GetClock() == this)
        SetClock(nullptr);
}

double FakeClock::Now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

double FakeClock::UtcNow() const
{
    std::lock_guard lock(m_mutex);
    return m_now - m_utcOffset / kSecondsPerDay;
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
    m_now = localNow;
}

void FakeClock::AdvanceMs(uint64_t ms)
{
    std::lock_guard lock(m_mutex);
    m_tick += ms;
    m_now += static_cast<double>(ms) / 1000.0 / kSecondsPerDay;
}

void FakeClock::SetUtcOffset(int seconds)
{
    std::lock_guard lock(m_mutex);
    m_utcOffset = seconds;
}
} // namespace platform
