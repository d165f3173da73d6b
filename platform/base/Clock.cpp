/*
 * Reads the system's real-time and monotonic clocks and passes the free functions on to the clock
 * installed at the moment of the call. The installed clock is one atomic pointer, where null
 * stands for the system clock.
 */
#include "platform/base/Clock.h"

#include "platform/base/DateTime.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace platform
{
namespace
{
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{nullptr};
} // namespace

Clock::~Clock() = default;

double SystemClock::Now() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    // Adding the zone's offset before the conversion makes the value read as local time: 10:00 UTC
    // at 3600 seconds gives 11:00.
    return DateFromUnixSeconds(static_cast<double>(ts.tv_sec + local.tm_gmtoff) + ts.tv_nsec / 1e9);
}

double SystemClock::UtcNow() const
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return DateFromUnixSeconds(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

uint64_t SystemClock::TickMs() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void SystemClock::SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Clock& GetClock()
{
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_systemClock;
}

void SetClock(Clock* clock)
{
    // Pairs with the acquire in GetClock: a thread that sees the pointer also sees what was
    // written before it was stored.
    g_clock.store(clock, std::memory_order_release);
}

double Now()
{
    return GetClock().Now();
}
uint64_t TickMs()
{
    return GetClock().TickMs();
}
void SleepMs(uint32_t ms)
{
    GetClock().SleepMs(ms);
}
} // namespace platform
