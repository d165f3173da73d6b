// The cost log reader over any bytes: every record it hands out lies whole
// in the bytes, after the one before it, and its start reads the same taken
// alone as taken in turn with the records before it.
#include "costs/CostLogReader.h"
#include "costs/CostLogRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CCostLogReader reader(bytes);
    CCostLogRecord record;
    CCostLogStarts starts;
    size_t end = 0;
    while (reader.Next(record) == CCostLogReader::Result::Record)
    {
        const size_t at = static_cast<size_t>(record.raw.data() - bytes.data());
        if (at < end || at + record.raw.size() > size || reader.Offset() != at + record.raw.size())
            std::abort();
        end = at + record.raw.size();
        CCostLogRecord::Start alone, inTurn;
        int64_t aloneSeconds = 0, inTurnSeconds = 0, milli = 0;
        const bool readable = record.ParseStart(alone) && record.StartSeconds(aloneSeconds);
        if (starts.Read(record, inTurn, inTurnSeconds) != readable ||
            (readable && inTurnSeconds != aloneSeconds))
            std::abort();
        record.CostMilliEuros(milli);
    }
    return 0;
}
