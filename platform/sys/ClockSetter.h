#pragma once
#include "platform/sys/SysExport.h"

#include <mutex>
#include <vector>

namespace platform
{
class FakeClock;

// Sets the computer's clock. Needs the right to do so (CAP_SYS_TIME); tests
// install a recorder instead.
class PLATFORM_SYS_API ClockSetter
{
  public:
    // Out of line, so the type information lives in this library alone.
    virtual ~ClockSetter();
    // utcDate: the absolute time, UTC in days since 30 December 1899; the
    // zone plays no part. False when the system refused.
    virtual bool SetUtcTime(double utcDate) = 0;
};

class PLATFORM_SYS_API SystemClockSetter : public ClockSetter
{
  public:
    bool SetUtcTime(double utcDate) override;
};

// Records every request and answers as told; with a fake clock it also
// moves that clock (keeping its zone), so code that checks the new time
// afterwards sees it.
class PLATFORM_SYS_API RecordingClockSetter : public ClockSetter
{
  public:
    explicit RecordingClockSetter(FakeClock* clock = nullptr, bool succeed = true)
        : m_clock(clock), m_succeed(succeed)
    {
    }
    bool SetUtcTime(double utcDate) override;
    std::vector<double> Requests() const;
    void SetSucceed(bool succeed);

  private:
    mutable std::mutex m_mutex;
    FakeClock* m_clock;
    bool m_succeed;
    std::vector<double> m_requests;
};

// The setter everyone uses: the system one unless a test installed another.
PLATFORM_SYS_API ClockSetter& GetClockSetter();
PLATFORM_SYS_API void SetClockSetter(ClockSetter* setter);

// Tells every top-level window of this user that the clock was changed
// (kMsgTimeChange); the number of windows reached.
PLATFORM_SYS_API int AnnounceTimeChange();
} // namespace platform
