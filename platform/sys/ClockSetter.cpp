/*
 * Sets the computer's clock through a replaceable setter and tells the windows about the change.
 * Callers take the setter from GetClockSetter() and call AnnounceTimeChange() themselves, as
 * SetUtcTime sends no message.
 */
#include "platform/sys/ClockSetter.h"

#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/MessageLoop.h"
#include "platform/sys/WindowDirectory.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace platform
{
ClockSetter::~ClockSetter() = default;

bool SystemClockSetter::SetUtcTime(double utcDate)
{
    const long long ms = std::llround(UnixSecondsFromDate(utcDate) * 1000.0);
    if (ms < 0)
        return false;
    // 1500 ms becomes 1 second and 500000000 nanoseconds; the check above keeps the remainder from
    // being negative.
    const timespec ts{static_cast<std::time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
}

bool RecordingClockSetter::SetUtcTime(double utcDate)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(utcDate);
    if (m_succeed && m_clock)
        m_clock->Set(utcDate + (m_clock->Now() - m_clock->UtcNow()));
    return m_succeed;
}

std::vector<double> RecordingClockSetter::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void RecordingClockSetter::SetSucceed(bool succeed)
{
    std::lock_guard lock(m_mutex);
    m_succeed = succeed;
}

namespace
{
std::atomic<ClockSetter*> g_setter{nullptr};
}

ClockSetter& GetClockSetter()
{
    static SystemClockSetter system;
    ClockSetter* setter = g_setter.load();
    return setter ? *setter : system;
}

void SetClockSetter(ClockSetter* setter)
{
    // Only the pointer is kept, so the setter must outlive its use; nullptr brings the system
    // setter back.
    g_setter.store(setter);
}

int AnnounceTimeChange()
{
    return WindowDirectory::Instance().Broadcast(kMsgTimeChange, 0, 0);
}
} // namespace platform
