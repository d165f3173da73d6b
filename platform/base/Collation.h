#pragma once
#include "platform/base/BaseExport.h"

#include <string>

namespace platform
{
// Orders two Windows-1252 texts as the system compares texts: by their
// letters without case and accents first (umlauts among their vowels, "\xdf"
// as "ss"), symbols before digits before letters; on a tie the unaccented
// before the accented, then lower case before upper case, last the bytes.
// -1, 0 or 1.
PLATFORM_BASE_API int CompareTexts(const std::string& a, const std::string& b);
} // namespace platform
