/*
 * Passes calls down and events up a chain of layers between a socket and its owner. A call goes to
 * the layer below, or to the socket's raw operation when there is none; an event goes to the layer
 * above, or from the top to the owner. A layer without a socket fails its calls and drops its
 * events.
 */
#include "platform/net/SocketLayer.h"

#include "platform/net/AsyncSocket.h"

namespace platform
{
// out of line, so the type information lives in this library alone
SocketEventSink::~SocketEventSink() = default;

SocketLayer::SocketLayer() : m_alive(std::make_shared<bool>(true)) {}

// The flag falls first, so a Guard that outlives the layer reads false instead of touching freed
// memory.
SocketLayer::~SocketLayer()
{
    *m_alive = false;
    if (m_socket)
        m_socket->RemoveLayer(this);
}

bool SocketLayer::ConnectNext(const std::string& host, uint16_t port)
{
    if (!m_socket)
        return false;
    return m_below ? m_below->Connect(host, port) : m_socket->RawConnect(host, port);
}

int SocketLayer::SendNext(const void* data, int size)
{
    if (!m_socket)
        return -1;
    return m_below ? m_below->Send(data, size) : m_socket->RawSend(data, size);
}

int SocketLayer::ReceiveNext(void* buffer, int size)
{
    if (!m_socket)
        return -1;
    return m_below ? m_below->Receive(buffer, size) : m_socket->RawReceive(buffer, size);
}

void SocketLayer::CloseNext()
{
    if (!m_socket)
        return;
    if (m_below)
        m_below->Close();
    else
        m_socket->RawClose();
}

void SocketLayer::TriggerEvent(uint32_t event, int error)
{
    if (!m_socket)
        return;
    if (m_above)
        m_above->DispatchEvent(event, error);
    else
        m_socket->ToOwner(event, error);
}

void SocketLayer::PostEvent(uint32_t event)
{
    if (m_socket)
        m_socket->PostLayerEvent(this, event);
}

void SocketLayer::DoLayerCallback(LayerNotice notice, int code)
{
    if (m_socket)
        m_socket->OnLayerCallback(this, notice, code);
}

void SocketLayer::SetLastError(int error)
{
    if (m_socket)
        m_socket->m_lastError = error;
}

SocketLayer::Guard SocketLayer::Hold() const
{
    // The guard shares the two flags, not the objects, and so keeps neither alive. Without a
    // socket its second pointer stays null and Alive() is false from the start.
    Guard guard;
    guard.m_layer = m_alive;
    if (m_socket)
        guard.m_socket = m_socket->m_alive;
    return guard;
}

void SocketEventSink::DispatchEvent(uint32_t event, int error)
{
    switch (event)
    {
    case kSocketEventConnect:
        OnConnect(error);
        break;
    case kSocketEventRead:
        OnReceive(error);
        break;
    case kSocketEventWrite:
        OnSend(error);
        break;
    case kSocketEventClose:
        OnClose(error);
        break;
    // Out-of-band and accept events have no handler and end here.
    default:
        break;
    }
}
} // namespace platform
