#pragma once
#include "platform/base/BaseExport.h"

#include <cstdint>

namespace platform
{
// The one source of "now". Dates are days since 30 December 1899 (local time
// for Now(), UTC for UtcNow()); TickMs() is a monotonic millisecond counter for
// timers and time-outs.
class PLATFORM_BASE_API Clock
{
  public:
    // Out of line, so the type information lives in this library alone.
    virtual ~Clock();
    virtual double Now() const = 0;
    virtual double UtcNow() const = 0;
    virtual uint64_t TickMs() const = 0;
    // Blocks the calling thread; a fake clock advances instead.
    virtual void SleepMs(uint32_t ms) = 0;
};

class PLATFORM_BASE_API SystemClock : public Clock
{
  public:
    double Now() const override;
    double UtcNow() const override;
    uint64_t TickMs() const override;
    void SleepMs(uint32_t ms) override;
};

// The clock everyone reads: the system clock unless a test installed another.
PLATFORM_BASE_API Clock& GetClock();
// Installs a clock (nullptr restores the system clock); the caller keeps ownership.
PLATFORM_BASE_API void SetClock(Clock* clock);

// Shorthands over GetClock().
PLATFORM_BASE_API double Now();
PLATFORM_BASE_API uint64_t TickMs();
PLATFORM_BASE_API void SleepMs(uint32_t ms);
} // namespace platform
