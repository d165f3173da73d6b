#pragma once
#include "platform/loop/Window.h"
#include "platform/net/NetExport.h"
#include "platform/net/SocketLayer.h"

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform
{
class MessageLoop;

// A non-blocking TCP client socket whose events arrive through the loop's
// socket watch on the loop's thread, with an optional chain of layers (TLS)
// between the owner and the network. Errors are errno values
// (EWOULDBLOCK: try again after the next event).
//
// Events, as the owner overrides them:
//   OnConnect(error)  the connection stands (0) or could not be made;
//   OnReceive(0)      data is waiting: one event until Receive is called;
//   OnSend(0)         after connecting, and after a Send that would block,
//                     once sending is possible again;
//   OnClose(error)    the peer closed (0) or the connection broke.
// A handler may destroy the socket; nothing of it is touched afterwards.
class PLATFORM_NET_API AsyncSocket : public Window, public SocketEventSink
{
  public:
    // Without a loop the process's (GetLoop) is taken.
    explicit AsyncSocket(MessageLoop* loop = nullptr);
    ~AsyncSocket() override;

    // Prepares the socket; localPort 0 takes any. `events` selects what the
    // owner is told (the layers always see everything).
    bool Create(uint16_t localPort = 0, uint32_t events = kSocketAllEvents);
    // Starts connecting to a host name or address; the outcome comes as
    // OnConnect, even for a connection that stands at once. False when it
    // cannot start (no such host: EHOSTUNREACH), and no event follows.
    // Every address of the host is tried in turn.
    bool Connect(const std::string& host, uint16_t port);
    // Bytes read, 0 when the peer has closed, -1 on an error.
    int Receive(void* buffer, int size);
    // Bytes taken (perhaps fewer than given), -1 on an error.
    int Send(const void* data, int size);
    // Closes the connection through the layers; Create may follow again.
    void Close();

    // Puts a layer on top of the chain, before Connect; the socket does not
    // own it.
    bool AddLayer(SocketLayer* layer);
    void RemoveAllLayers();

    int GetLastError() const { return m_lastError; }
    bool IsCreated() const { return m_created; }

  protected:
    void OnConnect(int error) override { (void)error; }
    void OnReceive(int error) override { (void)error; }
    void OnSend(int error) override { (void)error; }
    void OnClose(int error) override { (void)error; }
    // Notices of the layers (LayerNotice); the code is the layer's.
    virtual void OnLayerCallback(SocketLayer* layer, LayerNotice notice, int code)
    {
        (void)layer;
        (void)notice;
        (void)code;
    }

  private:
    friend class SocketLayer;
    enum class State
    {
        Closed,
        Connecting,
        Connected,
        PeerClosed
    };
    struct Address
    {
        sockaddr_storage address;
        socklen_t length;
    };

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    void OnReadiness(uint32_t bits);
    void OnConnectReady();
    void OnReadable();

    bool RawConnect(const std::string& host, uint16_t port);
    int RawSend(const void* data, int size);
    int RawReceive(void* buffer, int size);
    void RawClose();
    // Starts the next address; false when none is left (m_lastError tells why).
    bool ConnectNextAddress();
    void CloseFd();
    void UpdateWatch();

    // From the network into the chain, and from its top to the owner.
    void FromNetwork(uint32_t event, int error);
    void ToOwner(uint32_t event, int error);
    void PostLayerEvent(SocketLayer* layer, uint32_t event);
    void RemoveLayer(SocketLayer* layer);
    bool HasLayer(const SocketLayer* layer) const;

    MessageLoop* m_loop;
    int m_fd = -1;
    bool m_created = false;
    uint16_t m_localPort = 0;
    uint32_t m_events = 0;
    State m_state = State::Closed;
    bool m_readArmed = false;
    bool m_wantWrite = false;
    uint32_t m_watched = 0; // what the loop watches now; 0: nothing
    std::vector<Address> m_addresses;
    size_t m_nextAddress = 0;
    int m_lastError = 0;
    SocketLayer* m_top = nullptr;
    SocketLayer* m_bottom = nullptr;
    std::set<std::pair<const SocketLayer*, uint32_t>> m_postedEvents;
    std::shared_ptr<bool> m_alive;
};
} // namespace platform
