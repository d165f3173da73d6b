// The "Pelko.dat" reader: record splitting and the value form.
#include "tariffs/AssignmentEntry.h"
#include "tariffs/AssignmentStore.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto records =
        CAssignmentStore::ParseRecords(std::string_view(reinterpret_cast<const char*>(data), size));
    // Only a value that ParseValue accepts becomes an entry, so FormatValue runs on the name and
    // date just parsed, never on the defaults set below for a rejected value.
    for (const auto& [key, value] : records)
    {
        std::string name;
        double date = 0.0;
        if (CAssignmentEntry::ParseValue(value, name, date))
        {
            CAssignmentEntry entry(key, name, date);
            entry.FormatValue();
        }
    }
    return 0;
}
