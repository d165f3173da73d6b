#pragma once
#include "platform/ras/RasApi.h"
#include "platform/ras/RasScenario.h"
#include "platform/ras/RasState.h"

#include <map>
#include <string>
#include <vector>

namespace platform
{
// What the service does beyond the dial-up functions: the simulated line's
// behaviour per number, switching the service off and on, dropping a line,
// the devices. Used by the dialer tool and by tests; results are the
// service's error numbers.
class RasControl
{
  public:
    // Applies to every dial whose number's digits end with the digits of
    // `number` (the longest match wins).
    static uint32_t SetScenario(const std::string& number, const RasScenario& scenario);
    static uint32_t ClearScenario(const std::string& number);
    static std::map<std::string, RasScenario> Scenarios();

    static uint32_t SetEnabled(bool enabled);
    static bool IsEnabled();
    // The default step between dial states and the time from a hang-up to
    // the line being down, in milliseconds.
    static uint32_t SetTiming(uint32_t stepMs, uint32_t disconnectDelayMs);
    // The devices the service offers (a test takes one away).
    static uint32_t SetDevices(const std::vector<RasDeviceRecord>& devices);

    // A new entry with its user name and, unless NULL, its saved password,
    // checked and written under one lock: 183 when the name is taken.
    static uint32_t CreateEntry(const std::string& name, const DvRasEntry& record,
                                const std::string& user, const std::string* password);

    // The line drops as if the other end had hung up (error 629).
    static uint32_t Drop(DvRasConn conn);
    // A standing line's start moves ms into the past, as if it had been
    // dialled that much earlier: a test's line stands as long as its own
    // clock says.
    static uint32_t Backdate(DvRasConn conn, uint32_t ms);

    // Whole lists through the enumerations; *rc (may be NULL) gets the error.
    static std::vector<DvRasConnection> Connections(uint32_t* rc = nullptr);
    static std::vector<DvRasEntryName> Entries(uint32_t* rc = nullptr);
    static std::vector<DvRasDevice> Devices(uint32_t* rc = nullptr);

    // The hex SHA-256 of a password, as a scenario expects it.
    static std::string PasswordHash(const std::string& password);
};
} // namespace platform
