#include "platform/ras/RasJournal.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/ras/RasRecordCodec.h"
#include "platform/ras/RasState.h"

#include <unistd.h>

namespace platform
{
void RasJournal::Append(const std::string& operation, const std::string& entry,
                        const std::string& number, const std::string& user, uint32_t result)
{
    const std::string line = RasRecordCodec::Line(
        {{"time", FormatC("%llu", static_cast<unsigned long long>(RasNowMs()))},
         {"pid", FormatC("%d", static_cast<int>(::getpid()))},
         {"op", operation},
         {"entry", entry},
         {"number", number},
         {"user", user},
         {"result", FormatC("%u", result)}});
    MakeDirectories(RasStateStore::Folder(), 0700);
    AppendAndFlush(RasStateStore::JournalPath(), line, 0600);
}

std::vector<RasJournalRecord> RasJournal::Read()
{
    std::vector<RasJournalRecord> records;
    std::string text;
    if (!ReadWholeFile(RasStateStore::JournalPath(), text, 64u << 20))
        return records;
    for (const auto& f : RasRecordCodec::ParseLines(text))
    {
        auto get = [&](const char* key)
        {
            auto it = f.find(key);
            return it == f.end() ? std::string() : it->second;
        };
        RasJournalRecord r;
        r.timeMs = static_cast<uint64_t>(ParseInt64(get("time")));
        r.pid = ParseInt(get("pid"));
        r.operation = get("op");
        r.entry = get("entry");
        r.number = get("number");
        r.user = get("user");
        r.result = static_cast<uint32_t>(ParseInt64(get("result")));
        records.push_back(std::move(r));
    }
    return records;
}
} // namespace platform
