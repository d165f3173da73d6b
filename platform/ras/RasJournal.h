#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
// One call the service carried out, as the journal file keeps it. The
// journal never holds a password.
struct RasJournalRecord
{
    uint64_t timeMs = 0; // monotonic
    int pid = 0;
    std::string operation; // "dial", "hangup", "drop", "setentry", "customdial", ...
    std::string entry;
    std::string number;
    std::string user;
    uint32_t result = 0;
};

// The journal of calls, $DALVANO_ROOT/ras/journal, appended by every process.
class RasJournal
{
  public:
    static void Append(const std::string& operation, const std::string& entry,
                       const std::string& number, const std::string& user, uint32_t result);
    static std::vector<RasJournalRecord> Read();
};
} // namespace platform
