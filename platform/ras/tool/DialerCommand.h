#pragma once
// What a command line of dalvano-dialer asks for, read before anything is
// done: the tool's actions only run what this parser accepted.
#include "platform/ras/RasApi.h"
#include "platform/ras/RasScenario.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
struct DialerCommand
{
    enum class Action
    {
        Usage, // the usage text, after `reason` when there is one
        Entries,
        Connections,
        Devices,
        Create,
        Delete,
        Dial,
        AutoDial,
        HangUp,
        Drop,
        SetScenario,
        ClearScenario,
        Scenarios,
        Timing,
        Service
    };
    Action action = Action::Usage;
    std::string reason; // Windows-1252

    // The entry's name; the number of SetScenario and ClearScenario. Windows-1252.
    std::string name;
    // Create: the record as the arguments fill it; an empty `device` means
    // the service's first device.
    DvRasEntry entry{};
    std::string device;
    std::string user;
    // Dial: the time it waits for the line, and a number of its own for the
    // line (empty: the entry's), as a program passes one in the dial parameters.
    uint32_t timeoutMs = 60000;
    std::string number;
    // HangUp and Drop: the connection number, or 0 for the newest connection
    // of the entry `name`.
    uint32_t connection = 0;
    // SetScenario
    RasScenario scenario;
    // Timing
    uint32_t stepMs = 0;
    uint32_t disconnectDelayMs = 0;
    // Service
    bool enable = false;
};

// The arguments after the program name, as the terminal gives them (UTF-8).
DialerCommand ParseDialerCommand(const std::vector<std::string>& arguments);
} // namespace platform
