// The line format of the dial-up service's state files and the scenario text.
// The readers of the single files (phonebook, connections, scenarios,
// settings) are internal to the service and reached through these two.
#include "platform/ras/RasRecordCodec.h"
#include "platform/ras/RasScenario.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // what a line holds comes back the same once written again
    for (const auto& fields : platform::RasRecordCodec::ParseLines(text))
    {
        const std::vector<std::pair<std::string, std::string>> pairs(fields.begin(), fields.end());
        const auto again =
            platform::RasRecordCodec::ParseLines(platform::RasRecordCodec::Line(pairs));
        if (again.size() != 1 || again[0] != fields)
            std::abort();
    }
    platform::RasScenario scenario;
    if (platform::RasScenario::FromText(text, scenario))
    {
        platform::RasScenario back;
        if (!platform::RasScenario::FromText(scenario.ToText(), back))
            std::abort();
        scenario.FinalIndex();
    }
    return 0;
}
