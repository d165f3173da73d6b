/*
 * Looks up the IPv4 addresses of the machine's own host name and lets a caller swap the resolver
 * used for it. SetHostAddressResolver stores a pointer in one atomic variable;
 * GetHostAddressResolver reads it on each call and falls back to a static system resolver while it
 * is null.
 */
#include "platform/net/HostAddresses.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace platform
{
HostAddressResolver::~HostAddressResolver() = default;

bool SystemHostAddressResolver::Resolve(std::vector<uint32_t>& addresses)
{
    // gethostname may leave a cut-off name without a terminator; the last byte, kept back from it,
    // stays zero.
    char name[257] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM; // one entry per address, not one per socket type
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return false;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
    {
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        uint8_t octets[4];
        std::memcpy(octets, &address->sin_addr.s_addr, sizeof octets); // network order
        addresses.push_back(AddressValue(octets[0], octets[1], octets[2], octets[3]));
    }
    ::freeaddrinfo(found);
    return true;
}

namespace
{
std::atomic<HostAddressResolver*> g_resolver{nullptr};
}

HostAddressResolver& GetHostAddressResolver()
{
    static SystemHostAddressResolver system;
    HostAddressResolver* resolver = g_resolver.load();
    return resolver ? *resolver : system;
}

void SetHostAddressResolver(HostAddressResolver* resolver)
{
    // The pointer is not owned, so the resolver has to outlive its use; null brings the system's
    // back.
    g_resolver.store(resolver);
}

uint32_t AddressValue(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return static_cast<uint32_t>(a) | static_cast<uint32_t>(b) << 8 |
           static_cast<uint32_t>(c) << 16 | static_cast<uint32_t>(d) << 24;
}
} // namespace platform
