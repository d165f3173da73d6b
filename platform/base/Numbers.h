#pragma once
#include "platform/base/BaseExport.h"

#include <string>
#include <string_view>

namespace platform
{
// printf-style formatting in the C locale, whatever locale the process runs in
// ("%.2f" of 1.5 is "1.50", never "1,50").
PLATFORM_BASE_API std::string FormatC(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// strtod in the C locale over the longest valid prefix (leading blanks
// skipped); 0 when there is none. `ok` tells whether any digits were read.
PLATFORM_BASE_API double ParseDouble(std::string_view text, bool* ok = nullptr);
// atoi-like: optional blanks and sign, then digits; stops at the first other
// character; clamps to the int range; 0 when there are no digits.
PLATFORM_BASE_API int ParseInt(std::string_view text, bool* ok = nullptr);
PLATFORM_BASE_API long long ParseInt64(std::string_view text, bool* ok = nullptr);
} // namespace platform
