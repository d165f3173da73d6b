/*
 * Resolves into a local list first, so a failed lookup leaves the caller's vector untouched, and
 * entries it already held are kept.
 */
#include "online/LocalAddresses.h"

#include "platform/net/HostAddresses.h"

namespace
{
constexpr uint32_t kNoAddress = 0xFFFFFFFFu; // the broadcast address stands for "invalid"
}

bool CLocalAddresses::GetAddresses(std::vector<uint32_t>& addresses)
{
    std::vector<uint32_t> found;
    if (!platform::GetHostAddressResolver().Resolve(found))
        return false;
    for (uint32_t address : found)
        if (address != kNoAddress)
            addresses.push_back(address);
    return true;
}
