#pragma once
#include "platform/base/BaseExport.h"
#include <string>

namespace platform
{
// Date and time texts as the program shows them, the same on every machine
// whatever locale the user runs: a date-time value (days since 30 December
// 1899) as "14.12.2005", "09:41", "09:41:07". Seconds are cut, not rounded,
// so the minute shown is the minute the clock is in.
PLATFORM_BASE_API std::string ShortDateText(double date);
PLATFORM_BASE_API std::string ShortTimeText(double date);
PLATFORM_BASE_API std::string LongTimeText(double date);
// "14.12.2005 09:41"
PLATFORM_BASE_API std::string DateTimeText(double date);
} // namespace platform
