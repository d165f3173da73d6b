#pragma once
#include <cstdint>
#include <string>

// Whether a server answers: one TCP connection to the host and port, opened
// and closed again, within a time limit for each address of the host.
class CReachabilityProbe
{
  public:
    static bool Connect(const std::string& host, uint16_t port, uint32_t timeoutMs);
};
