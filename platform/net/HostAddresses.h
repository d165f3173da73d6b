#pragma once
#include "platform/net/NetExport.h"

#include <cstdint>
#include <vector>

namespace platform
{
// The IPv4 addresses under which the computer's own host name resolves, in
// the resolver's order. An address is held with its first octet in the
// lowest byte (network order read as a little-endian number).
class PLATFORM_NET_API HostAddressResolver
{
  public:
    virtual ~HostAddressResolver();
    // False when the host name is unknown or does not resolve to IPv4.
    virtual bool Resolve(std::vector<uint32_t>& addresses) = 0;
};

class PLATFORM_NET_API SystemHostAddressResolver : public HostAddressResolver
{
  public:
    bool Resolve(std::vector<uint32_t>& addresses) override;
};

// The resolver everyone uses: the system's unless a test installed another.
PLATFORM_NET_API HostAddressResolver& GetHostAddressResolver();
PLATFORM_NET_API void SetHostAddressResolver(HostAddressResolver* resolver);

// 192.168.1.2 gives 192 + 168 * 256 + 1 * 65536 + 2 * 16777216.
PLATFORM_NET_API uint32_t AddressValue(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
} // namespace platform
