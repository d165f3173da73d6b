/*
 * Wraps one blocking IPv4 datagram descriptor. Create opens it, and Connect fixes the peer so that
 * Send and Receive need no address. WaitReadable then bounds the wait before a Receive that would
 * otherwise block. A descriptor of -1 stands for no socket, and the calls that need one turn back
 * on it without touching m_error.
 */
#include "platform/net/UdpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform
{
UdpSocket::~UdpSocket()
{
    Close();
}

bool UdpSocket::Create()
{
    Close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    m_error = m_fd < 0 ? errno : 0;
    return m_fd >= 0;
}

bool UdpSocket::Connect(const std::string& host, uint16_t port)
{
    if (m_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        {
            m_error = EHOSTUNREACH;
            return false;
        }
        address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    // On a datagram socket this sends nothing; it sets the peer and lets a refused port come back
    // as an error on a later call.
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    {
        m_error = errno;
        return false;
    }
    return true;
}

bool UdpSocket::Send(const void* data, size_t size)
{
    if (m_fd < 0)
        return false;
    ssize_t sent;
    do
        sent = ::send(m_fd, data, size, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    m_error = sent < 0 ? errno : 0;
    return sent == static_cast<ssize_t>(size);
}

bool UdpSocket::WaitReadable(uint32_t timeoutMs)
{
    if (m_fd < 0)
        return false;
    pollfd watch{m_fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&watch, 1, static_cast<int>(timeoutMs));
    while (ready < 0 && errno == EINTR);
    // poll reports an error condition even though only POLLIN was asked for, so a true result does
    // not promise data.
    return ready > 0;
}

int UdpSocket::BytesWaiting() const
{
    if (m_fd < 0)
        return -1;
    int count = 0;
    return ::ioctl(m_fd, FIONREAD, &count) == 0 ? count : -1;
}

int UdpSocket::Receive(void* buffer, size_t size)
{
    if (m_fd < 0)
        return -1;
    ssize_t got;
    do
        got = ::recv(m_fd, buffer, size, 0);
    while (got < 0 && errno == EINTR);
    m_error = got < 0 ? errno : 0;
    // Zero is an empty datagram here, not the end of a stream.
    return static_cast<int>(got);
}

void UdpSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
} // namespace platform
