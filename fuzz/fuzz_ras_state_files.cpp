// The dial-up service's single state files: the first byte picks the file
// (phonebook, passwords, connections, scenarios, settings), the rest is its text.
#include "platform/ras/RasState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using platform::RasFormatStateFile;
using platform::RasParseStateFile;
using platform::RasState;
using platform::RasStateFile;

namespace
{
// Passwords are written only for entries that exist.
void AddEntriesForPasswords(RasState& s)
{
    for (const auto& [name, password] : s.passwords)
        if (!s.FindEntry(name))
        {
            platform::RasEntryRecord entry;
            entry.name = name;
            s.entries.push_back(entry);
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto file = static_cast<RasStateFile>(data[0] % 5);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    RasState first;
    RasParseStateFile(file, text, first);
    AddEntriesForPasswords(first);
    const std::string written = RasFormatStateFile(file, first);
    // what was read is written the same once read again
    RasState second;
    RasParseStateFile(file, written, second);
    AddEntriesForPasswords(second);
    if (RasFormatStateFile(file, second) != written)
        std::abort();
    // what the service asks of a loaded state
    for (const auto& c : first.connections)
        c.StatusAt(c.startMs + 1000, first.settings.disconnectDelayMs);
    first.ScenarioFor(text.substr(0, 32));
    return 0;
}
