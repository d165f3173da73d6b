#pragma once
#include <cstdint>
#include <vector>

// The IPv4 addresses of the computer's own host name; while a dial-up
// connection stands the provider's address is among them. Made on the stack
// for one lookup.
class CLocalAddresses
{
  public:
    // Appends the addresses in the resolver's order, leaving out
    // 255.255.255.255. False when the host name does not resolve; true also
    // when no address remained.
    bool GetAddresses(std::vector<uint32_t>& addresses);
};
