/*
 * Checks an entry name byte by byte, without changing it.
 */
#include "platform/ras/RasNameRules.h"

#include "platform/base/Text.h"
#include "platform/ras/RasApi.h"

namespace platform
{
bool RasNameRules::IsValid(const std::string& name)
{
    if (Trim(name).empty() || name.size() > DVRAS_MAX_ENTRY_NAME || name[0] == '.')
        return false;
    if (name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return false;
    // Unsigned, so that bytes from 0x80 up do not turn negative and count as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}
} // namespace platform
