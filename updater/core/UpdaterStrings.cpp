/*
 * Parses the built-in string resource into a table and answers lookups by number from it.
 */
#include "updater/core/UpdaterStrings.h"

#include "platform/base/StringTable.h"

#include <cstddef>
#include <string_view>

// generated from res/TolviUpd.strings at configure time
extern const unsigned char kUpdaterStringResource[];
extern const size_t kUpdaterStringResourceSize;

const std::string& LoadUpdaterString(unsigned id)
{
    // A static local is initialised once, even if several threads make the first call together.
    static const platform::StringTable table = []
    {
        platform::StringTable parsed;
        parsed.Parse(std::string_view(reinterpret_cast<const char*>(kUpdaterStringResource),
                                      kUpdaterStringResourceSize));
        return parsed;
    }();
    return table.Get(id);
}
