// The "free.log" reader: whatever it accepts must write back to the same bytes
// or to a form it accepts again.
#include "tariffs/TarifProtocolStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTarifProtocolStore::RecordMap records;
    if (!CTarifProtocolStore::Parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                    records))
    {
        if (!records.empty())
            std::abort();
        return 0;
    }
    const std::string again = CTarifProtocolStore::Serialize(records);
    CTarifProtocolStore::RecordMap back;
    if (!CTarifProtocolStore::Parse(again, back) || back.size() != records.size())
        std::abort();
    return 0;
}
