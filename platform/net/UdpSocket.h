#pragma once
#include "platform/net/NetExport.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform
{
// A blocking IPv4 datagram socket connected to one peer: what a one-shot
// question and answer (a time request) needs. Errors are errno values.
class PLATFORM_NET_API UdpSocket
{
  public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool Create();
    // A dotted address, or a host name resolved to its first IPv4 address.
    bool Connect(const std::string& host, uint16_t port);
    // False unless the whole datagram went out.
    bool Send(const void* data, size_t size);
    // Waits up to timeoutMs until a datagram or an error (a refused port)
    // is waiting; false on time-out.
    bool WaitReadable(uint32_t timeoutMs);
    // Bytes of the next datagram waiting; -1 without a socket.
    int BytesWaiting() const;
    // One datagram, cut to `size`; -1 on error (a refused port included).
    int Receive(void* buffer, size_t size);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int LastError() const { return m_error; }

  private:
    int m_fd = -1;
    int m_error = 0;
};
} // namespace platform
