#pragma once
#include <cstdint>

namespace platform
{
// The one source of "now". Dates are days since 30 December 1899 (local time
// for Now(), UTC for UtcNow()); TickMs() is a monotonic millisecond counter for
// timers and time-outs.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
    virtual double UtcNow() const = 0;
    virtual uint64_t TickMs() const = 0;
    // Blocks the calling thread; a fake clock advances instead.
    virtual void SleepMs(uint32_t ms) = 0;
};

class SystemClock : public Clock
{
public:
    double Now() const override;
    double UtcNow() const override;
    uint64_t TickMs() const override;
    void SleepMs(uint32_t ms) override;
};

// The clock everyone reads: the system clock unless a test installed another.
Clock& GetClock();
// Installs a clock (nullptr restores the system clock); the caller keeps ownership.
void SetClock(Clock* clock);

// Shorthands over GetClock().
double Now();
uint64_t TickMs();
void SleepMs(uint32_t ms);
} // namespace platform
