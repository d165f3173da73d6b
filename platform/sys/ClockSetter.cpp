#include "platform/sys/ClockSetter.h"

#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/MessageLoop.h"
#include "platform/sys/WindowDirectory.h"

#include <atomic>
#include <ctime>

namespace platform
{
ClockSetter::~ClockSetter() = default;

bool SystemClockSetter::SetLocalTime(double localDate)
{
    const DateParts parts = SplitDate(localDate);
    std::tm local{};
    local.tm_year = parts.year - 1900;
    local.tm_mon = parts.month - 1;
    local.tm_mday = parts.day;
    local.tm_hour = parts.hour;
    local.tm_min = parts.minute;
    local.tm_sec = parts.second;
    local.tm_isdst = -1; // the zone decides, as for a clock set by hand
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1))
        return false;
    const timespec ts{t, parts.millisecond * 1000000L};
    return ::clock_settime(CLOCK_REALTIME, &ts) == 0;
}

bool RecordingClockSetter::SetLocalTime(double localDate)
{
    std::lock_guard lock(m_mutex);
    m_requests.push_back(localDate);
    if (m_succeed && m_clock)
        m_clock->Set(localDate);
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
    g_setter.store(setter);
}

int AnnounceTimeChange()
{
    return WindowDirectory::Instance().Broadcast(kMsgTimeChange, 0, 0);
}
} // namespace platform
