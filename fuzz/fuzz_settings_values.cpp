// The text forms of the settings that are more than a plain text.
#include "settings/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CSettings::ParseFilter(text);
    CSettings::ParseProviderCheck(text);
    // a rectangle read back from its own text is the same rectangle
    const CSettings::Rect rect = CSettings::ParseProviderGroesse(text);
    if (!(CSettings::ParseProviderGroesse(CSettings::FormatProviderGroesse(rect)) == rect))
        std::abort();
    CSettings::ForceHttps(text);
    return 0;
}
