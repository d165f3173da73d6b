#pragma once
// The lists of the dialer protection as a first start stores them where it
// finds nothing to take as known: no phonebook entry, no autostart item and
// no assignment. A machine that the tests set up as past its first start
// (the device chosen) has them; without them, its next start tells the user
// that they were damaged or removed.
#include "settings/Settings.h"

namespace settings_test
{
inline void StoreFirstStartLists()
{
    CSettings settings;
    for (const char* item :
         {CSettings::kRasEntries, CSettings::kMyAutostart, CSettings::kValidRasEntries})
        settings.StoreProtectedItem(item, "");
}
} // namespace settings_test
