/*
 * Passes the calls of one time request straight to a platform UDP socket, adding no checks or
 * state of its own.
 */
#pragma once
#include "platform/net/UdpSocket.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The UDP socket of one time request.
class CSntpSocket
{
  public:
    // The registered NTP port; a clock thread replaces it with the port from the settings when it
    // is constructed.
    static constexpr uint16_t kPort = 123;

    bool Create() { return m_socket.Create(); }
    bool Connect(const std::string& host, uint16_t port) { return m_socket.Connect(host, port); }
    bool Send(const void* data, size_t size) { return m_socket.Send(data, size); }
    bool WaitReadable(uint32_t timeoutMs) { return m_socket.WaitReadable(timeoutMs); }
    int BytesWaiting() const { return m_socket.BytesWaiting(); }
    int Receive(void* buffer, size_t size) { return m_socket.Receive(buffer, size); }
    void Close() { m_socket.Close(); }

  private:
    platform::UdpSocket m_socket;
};
