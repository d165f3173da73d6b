#pragma once
#include <cstdint>

namespace platform::test
{
// A TCP port on 127.0.0.1 that accepts connections (or, closed, refuses them).
class LoopbackPort
{
  public:
    explicit LoopbackPort(bool listening);
    ~LoopbackPort();
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    uint16_t Port() const { return m_port; }

  private:
    int m_fd = -1;
    uint16_t m_port = 0;
};
} // namespace platform::test
