/*
 * Runs a TCP connection from name lookup to close, driven by readiness messages from the message
 * loop. The owner's calls enter at the top layer, or go straight to the Raw methods when there is
 * none; events start in FromNetwork at the bottom layer and reach the owner through ToOwner. The
 * state, m_readArmed and m_wantWrite decide what UpdateWatch asks the loop to report, so a change
 * to them goes along with UpdateWatch or CloseFd. Create comes before Connect, and layers are
 * added while the state is Closed.
 */
#include "platform/net/AsyncSocket.h"

#include "platform/loop/MessageLoop.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform
{
namespace
{
// Only this socket's own window receives them, so they need not be unique.
constexpr uint32_t kMsgSocketReady = kMsgUser + 0x7F01;
constexpr uint32_t kMsgLayerEvent = kMsgUser + 0x7F02;

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
} // namespace

AsyncSocket::AsyncSocket(MessageLoop* loop)
    : m_loop(loop ? loop : GetLoop()), m_alive(std::make_shared<bool>(true))
{
}

// The flag falls first: a handler called from OnReadiness or OnConnectReady may be what deletes
// the socket, and those methods look at their own copy of m_alive before they touch a member
// again.
AsyncSocket::~AsyncSocket()
{
    *m_alive = false;
    // the layers may already be gone with the owner's members: only unlink them
    RemoveAllLayers();
    CloseFd();
}

// Only stores the settings; the descriptor is made in ConnectNextAddress, because its family
// depends on the address tried. A second call fails with EISCONN until RawClose has reset
// m_created; a socket without a loop fails with EINVAL.
bool AsyncSocket::Create(uint16_t localPort, uint32_t events)
{
    if (m_created || !m_loop)
    {
        m_lastError = m_created ? EISCONN : EINVAL;
        return false;
    }
    m_created = true;
    m_localPort = localPort;
    m_events = events;
    return true;
}

bool AsyncSocket::Connect(const std::string& host, uint16_t port)
{
    return m_top ? m_top->Connect(host, port) : RawConnect(host, port);
}

int AsyncSocket::Receive(void* buffer, int size)
{
    return m_top ? m_top->Receive(buffer, size) : RawReceive(buffer, size);
}

int AsyncSocket::Send(const void* data, int size)
{
    return m_top ? m_top->Send(data, size) : RawSend(data, size);
}

void AsyncSocket::Close()
{
    if (m_top)
        m_top->Close();
    else
        RawClose();
}

// Refuses null, a layer that already has a socket, and a socket whose state is not Closed. Adding
// A and then B gives m_bottom = A and m_top = B, with B's m_below at A and A's m_above at B: sends
// enter at B, network events at A.
bool AsyncSocket::AddLayer(SocketLayer* layer)
{
    if (!layer || layer->m_socket || m_state != State::Closed)
        return false;
    layer->m_socket = this;
    layer->m_below = m_top;
    layer->m_above = nullptr;
    if (m_top)
        m_top->m_above = layer;
    else
        m_bottom = layer;
    m_top = layer;
    return true;
}

void AsyncSocket::RemoveAllLayers()
{
    while (m_top)
        RemoveLayer(m_top);
}

void AsyncSocket::RemoveLayer(SocketLayer* layer)
{
    if (!HasLayer(layer))
        return;
    if (layer->m_above)
        layer->m_above->m_below = layer->m_below;
    else
        m_top = layer->m_below;
    if (layer->m_below)
        layer->m_below->m_above = layer->m_above;
    else
        m_bottom = layer->m_above;
    layer->m_socket = nullptr;
    layer->m_above = layer->m_below = nullptr;
    // Notices still queued in the loop carry the bare pointer. With their entries gone, OnMessage
    // drops them before it would use that pointer.
    std::erase_if(m_postedEvents, [&](const auto& posted) { return posted.first == layer; });
}

bool AsyncSocket::HasLayer(const SocketLayer* layer) const
{
    for (const SocketLayer* l = m_top; l; l = l->m_below)
        if (l == layer)
            return true;
    return false;
}

// ---- the network end ----

bool AsyncSocket::RawConnect(const std::string& host, uint16_t port)
{
    if (!m_created || m_state != State::Closed)
    {
        m_lastError = m_created ? EISCONN : ENOTSOCK;
        return false;
    }
    // The lookup runs on the calling thread and holds it until the resolver answers. AF_UNSPEC
    // lets it return both IPv4 and IPv6 addresses.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (host.empty() || ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0)
    {
        m_lastError = EHOSTUNREACH;
        return false;
    }
    m_addresses.clear();
    for (const addrinfo* a = found; a; a = a->ai_next)
    {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address{};
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        m_addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    m_nextAddress = 0;
    // Set before the first attempt, since UpdateWatch derives from the state that the new
    // descriptor is watched for writing.
    m_state = State::Connecting;
    if (ConnectNextAddress())
        return true;
    m_state = State::Closed;
    return false;
}

// The index moves on before the attempt, so a failure here or a later one seen in OnConnectReady
// goes on with the following address. With two addresses, a refusal of the first brings a second
// call that tries index 1; a refusal of that one finds none left and returns false.
bool AsyncSocket::ConnectNextAddress()
{
    CloseFd();
    while (m_nextAddress < m_addresses.size())
    {
        const Address& a = m_addresses[m_nextAddress++];
        const int fd = ::socket(a.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
        {
            m_lastError = errno;
            continue;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (m_localPort != 0)
        {
            sockaddr_storage local{};
            socklen_t length = 0;
            if (a.address.ss_family == AF_INET6)
            {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
                in6->sin6_family = AF_INET6;
                in6->sin6_port = htons(m_localPort);
                length = sizeof *in6;
            }
            else
            {
                auto* in = reinterpret_cast<sockaddr_in*>(&local);
                in->sin_family = AF_INET;
                in->sin_port = htons(m_localPort);
                length = sizeof *in;
            }
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0)
            {
                m_lastError = errno;
                ::close(fd);
                continue;
            }
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) != 0 &&
            errno != EINPROGRESS)
        {
            m_lastError = errno;
            ::close(fd);
            continue;
        }
        // even a connection that stands at once is reported from the loop
        m_fd = fd;
        // CloseFd has set m_watched to 0, so the new descriptor is registered even though the
        // wanted events equal those of the previous one.
        UpdateWatch();
        return true;
    }
    return false;
}

int AsyncSocket::RawSend(const void* data, int size)
{
    if (m_fd < 0 || m_state == State::Connecting || m_state == State::Closed)
    {
        m_lastError = ENOTCONN;
        return -1;
    }
    if (size <= 0)
        return 0;
    const ssize_t sent = ::send(m_fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<int>(sent);
    m_lastError = errno;
    if (WouldBlock(m_lastError))
    {
        m_lastError = EWOULDBLOCK;
        m_wantWrite = true;
        UpdateWatch();
    }
    return -1;
}

int AsyncSocket::RawReceive(void* buffer, int size)
{
    if (m_fd < 0 || m_state == State::Connecting || m_state == State::Closed)
    {
        m_lastError = ENOTCONN;
        return -1;
    }
    // Arming comes before the read and even for size 0, so a call that finds nothing is still
    // followed by an event when data comes.
    if (m_state == State::Connected && !m_readArmed)
    {
        m_readArmed = true;
        UpdateWatch();
    }
    if (size <= 0)
        return 0;
    const ssize_t got = ::recv(m_fd, buffer, static_cast<size_t>(size), 0);
    if (got >= 0)
        return static_cast<int>(got);
    m_lastError = WouldBlock(errno) ? EWOULDBLOCK : errno;
    return -1;
}

void AsyncSocket::RawClose()
{
    CloseFd();
    m_addresses.clear();
    m_state = State::Closed;
    m_created = false;
    m_postedEvents.clear();
}

void AsyncSocket::CloseFd()
{
    if (m_fd < 0)
        return;
    // The loop has to let go of the descriptor before it is closed, as the system may give the
    // same number to the next socket.
    if (m_watched && m_loop)
        m_loop->UnwatchSocket(m_fd);
    m_watched = 0;
    ::close(m_fd);
    m_fd = -1;
    m_readArmed = false;
    m_wantWrite = false;
}

void AsyncSocket::UpdateWatch()
{
    if (m_fd < 0 || !m_loop)
        return;
    // While connecting, writability signals the outcome. After the peer's close reading is left
    // out, since the end of the stream stays readable and would be reported again and again.
    uint32_t events = 0;
    if (m_state == State::Connecting)
        events = kSocketWritable;
    else if (m_state == State::Connected)
        events = (m_readArmed ? kSocketReadable : 0) | (m_wantWrite ? kSocketWritable : 0);
    else if (m_state == State::PeerClosed && m_wantWrite)
        events = kSocketWritable;
    if (events == m_watched)
        return;
    // an fd watched for nothing would still report a hang-up on every pass
    if (events == 0)
        m_loop->UnwatchSocket(m_fd);
    else
        m_loop->WatchSocket(m_fd, this, kMsgSocketReady, events);
    m_watched = events;
}

int64_t AsyncSocket::OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (msg == kMsgSocketReady)
    {
        // A queued message whose descriptor has since been closed, or replaced by one with another
        // number, is dropped.
        if (static_cast<int>(wParam) == m_fd)
            OnReadiness(static_cast<uint32_t>(lParam));
        return 0;
    }
    if (msg == kMsgLayerEvent)
    {
        auto* layer = reinterpret_cast<SocketLayer*>(static_cast<intptr_t>(lParam));
        const auto event = static_cast<uint32_t>(wParam);
        if (m_postedEvents.erase({layer, event}) > 0 && HasLayer(layer))
            layer->OnPostedEvent(event);
        return 0;
    }
    return Window::OnMessage(msg, wParam, lParam);
}

void AsyncSocket::OnReadiness(uint32_t bits)
{
    if (m_state == State::Connecting)
    {
        OnConnectReady();
        return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    if ((bits & kSocketWritable) && m_wantWrite)
    {
        // Cleared before the event, because a Send inside the handler may block again and set it
        // anew.
        m_wantWrite = false;
        UpdateWatch();
        FromNetwork(kSocketEventWrite, 0);
        if (!*alive)
            return;
    }
    if (m_state != State::Connected || !(bits & (kSocketReadable | kSocketClosed)))
        return;
    if (m_readArmed)
        OnReadable();
    else
    {
        // a hang-up while the owner has yet to read: wait for its Receive
        // rather than report the hang-up on every pass
        m_wantWrite = false;
        UpdateWatch();
    }
}

void AsyncSocket::OnConnectReady()
{
    // Writability alone does not say whether the connect succeeded; SO_ERROR holds the result, for
    // example ECONNREFUSED.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error == EINPROGRESS || error == EALREADY)
        return;
    if (error != 0)
    {
        m_lastError = error;
        if (ConnectNextAddress())
            return;
        CloseFd();
        m_state = State::Closed;
        FromNetwork(kSocketEventConnect, error);
        return;
    }
    m_addresses.clear();
    m_state = State::Connected;
    m_readArmed = true;
    UpdateWatch();
    const std::shared_ptr<bool> alive = m_alive;
    FromNetwork(kSocketEventConnect, 0);
    // The connect handler may have destroyed or closed the socket; then no write event follows.
    if (*alive && m_state == State::Connected)
        FromNetwork(kSocketEventWrite, 0);
}

void AsyncSocket::OnReadable()
{
    // a look at the first byte tells waiting data from the peer's close
    // without taking anything from the stream
    char first;
    const ssize_t got = ::recv(m_fd, &first, 1, MSG_PEEK);
    if (got > 0)
    {
        // Disarmed until the next Receive, which gives one event per Receive; done first so that a
        // Receive in the handler can arm it again.
        m_readArmed = false;
        UpdateWatch();
        FromNetwork(kSocketEventRead, 0);
        return;
    }
    const int error = got == 0 ? 0 : errno;
    if (got < 0 && WouldBlock(error))
        return;
    m_state = State::PeerClosed;
    UpdateWatch();
    FromNetwork(kSocketEventClose, error);
}

void AsyncSocket::FromNetwork(uint32_t event, int error)
{
    if (m_bottom)
        m_bottom->DispatchEvent(event, error);
    else
        ToOwner(event, error);
}

void AsyncSocket::ToOwner(uint32_t event, int error)
{
    if (m_events & event)
        DispatchEvent(event, error);
}

// The set merges repeats: an event already queued for a layer is not posted twice. The entry is
// made before Post and taken back if the loop refuses the message, otherwise later posts of that
// event would be swallowed.
void AsyncSocket::PostLayerEvent(SocketLayer* layer, uint32_t event)
{
    if (!m_loop || !m_postedEvents.insert({layer, event}).second)
        return;
    if (!m_loop->Post(this, kMsgLayerEvent, event,
                      static_cast<int64_t>(reinterpret_cast<intptr_t>(layer))))
        m_postedEvents.erase({layer, event});
}
} // namespace platform
