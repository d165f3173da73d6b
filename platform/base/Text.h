#pragma once
#include "platform/base/BaseExport.h"

#include <string>
#include <string_view>

namespace platform
{
// Texts inside the program are Windows-1252 bytes; these two are the only
// conversions, used where texts meet the toolkit or a UTF-8 file.
PLATFORM_BASE_API std::string Cp1252ToUtf8(std::string_view text);
// Characters without a Windows-1252 form become `replacement`; broken UTF-8
// sequences too, one replacement per bad byte.
PLATFORM_BASE_API std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// ASCII-only case helpers (the system compares option words and file names
// without regard to case, byte by byte).
PLATFORM_BASE_API std::string ToLowerAscii(std::string_view text);
PLATFORM_BASE_API std::string ToUpperAscii(std::string_view text);
PLATFORM_BASE_API bool EqualsNoCase(std::string_view a, std::string_view b);
// Blanks, tabs, CR and LF off both ends.
PLATFORM_BASE_API std::string Trim(std::string_view text);
} // namespace platform
