/*
 * Obtains a TCP port on the loopback interface for a test and holds a listening socket until
 * destruction, or closes the socket at once when no listener is wanted.
 */
#include "platform/testsupport/LoopbackPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::test
{
LoopbackPort::LoopbackPort(bool listening)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so bind lets the kernel choose a free one, and getsockname
    // writes the chosen number back.
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        ADD_FAILURE() << "no loopback port";
    m_port = ntohs(address.sin_port);
    if (listening)
        ::listen(m_fd, 64);
    else
    {
        // Bound but never listening: connections are refused.
        ::close(m_fd);
        m_fd = -1;
    }
}

LoopbackPort::~LoopbackPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
} // namespace platform::test
