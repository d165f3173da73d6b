#pragma once
#include "platform/base/BaseExport.h"

#include "platform/base/Clock.h"

#include <mutex>

namespace platform
{
// A clock that tests set and advance. Sleeping advances it, so code that
// waits in steps of SleepMs finishes at once with the time it would take.
// Installs itself on construction and restores the system clock when destroyed.
class PLATFORM_BASE_API FakeClock : public Clock
{
  public:
    explicit FakeClock(double localNow = 0.0, int utcOffsetSeconds = 0, bool install = true);
    ~FakeClock() override;
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    double Now() const override;
    double UtcNow() const override;
    uint64_t TickMs() const override;
    void SleepMs(uint32_t ms) override;

    // Sets the local date-time; the tick counter goes on unchanged, as when
    // the user sets the computer's clock.
    void Set(double localNow);
    // From now on the clock runs in UTC from utcNow, and the local date-time
    // is that instant's in the process's zone (TZ), as the system clock's:
    // a change of summer time moves it while the ticks run on.
    void FollowLocalZone(double utcNow);
    void AdvanceMs(uint64_t ms);
    void AdvanceSeconds(double seconds)
    {
        AdvanceMs(static_cast<uint64_t>(seconds * 1000.0 + 0.5));
    }
    void SetUtcOffset(int seconds);

  private:
    DALVANO_HIDDEN double NowLocked() const;
    // Local minus UTC in seconds: the fixed offset, or the zone's at that instant.
    DALVANO_HIDDEN int UtcOffsetAt(double utc) const;

    mutable std::mutex m_mutex;
    // The date is the last set one plus the whole milliseconds since, worked
    // out afresh each time: adding each step to a date would round every
    // step and let the date drift from the ticks over a long run.
    double m_base;
    uint64_t m_sinceBaseMs = 0;
    int m_utcOffset;
    bool m_followsZone = false; // m_base is UTC, the local time the zone's
    uint64_t m_tick = 1000000;
    bool m_installed;
};
} // namespace platform
