/*
 * Tests whether a host accepts TCP connections by resolving its name and trying the addresses in
 * turn until one connects. The time limit holds for each address, not for the name lookup, so a
 * host with several addresses can take a multiple of it.
 */
#include "connection/ReachabilityProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <string>

namespace
{
bool ConnectOne(const addrinfo& address, uint32_t timeoutMs)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            address.ai_protocol);
    if (fd < 0)
        return false;
    bool connected = ::connect(fd, address.ai_addr, address.ai_addrlen) == 0;
    if (!connected && errno == EINPROGRESS)
    {
        pollfd p{fd, POLLOUT, 0};
        int rc;
        while ((rc = ::poll(&p, 1, static_cast<int>(timeoutMs))) < 0 && errno == EINTR)
        {
        }
        // The socket also turns writable when the connect fails, so a finished poll proves nothing
        // yet; SO_ERROR holds the outcome, 0 for a connection that stands. A poll that timed out
        // returns 0 and counts as not reached.
        int error = 0;
        socklen_t length = sizeof error;
        connected =
            rc == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
    return connected;
}
} // namespace

bool CReachabilityProbe::Connect(const std::string& host, uint16_t port, uint32_t timeoutMs)
{
    if (host.empty() || port == 0)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool reached = false;
    for (const addrinfo* a = found; a && !reached; a = a->ai_next)
        reached = ConnectOne(*a, timeoutMs);
    ::freeaddrinfo(found);
    return reached;
}
