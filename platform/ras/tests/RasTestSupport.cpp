/*
 * Two shortcuts that store a phone-book entry and its dial parameters through the public dvras
 * calls, so a test starts from data the service itself has accepted. Both hand back the service's
 * error number without asserting on it, so a test can expect a refusal as well as success.
 */
#include "RasTestSupport.h"

#include <cstdio>

namespace rastest
{
uint32_t MakeEntry(const std::string& name, const std::string& number, const std::string& device,
                   const std::string& customDialDll, const std::string& autoDialDll)
{
    DvRasEntry e{};
    e.size = DVRAS_SIZE_ENTRY;
    e.options = 0x318;
    e.countryId = 49;
    std::snprintf(e.localNumber, sizeof e.localNumber, "%s", number.c_str());
    std::snprintf(e.deviceName, sizeof e.deviceName, "%s", device.c_str());
    std::snprintf(e.customDialDll, sizeof e.customDialDll, "%s", customDialDll.c_str());
    std::snprintf(e.autoDialDll, sizeof e.autoDialDll, "%s", autoDialDll.c_str());
    // The function name goes in only together with a library; without one, both AutoDial fields
    // stay empty.
    if (!autoDialDll.empty())
        std::snprintf(e.autoDialFunction, sizeof e.autoDialFunction, "AutoDialFunc");
    return dvras_SetEntryProperties(name.c_str(), &e, sizeof e);
}

uint32_t SaveDialParams(const std::string& entry, const std::string& user,
                        const std::string& password)
{
    const DvRasDialParams p = DialParams(entry, user, password);
    return dvras_SetEntryDialParams(&p, 0);
}

} // namespace rastest
