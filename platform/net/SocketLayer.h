#pragma once
#include "platform/net/NetExport.h"
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class AsyncSocket;

// The events of an asynchronous socket; AsyncSocket::Create takes a mask of them.
enum SocketEvent : uint32_t
{
    kSocketEventRead = 1,
    kSocketEventWrite = 2,
    kSocketEventOob = 4,
    kSocketEventAccept = 8,
    kSocketEventConnect = 16,
    kSocketEventClose = 32
};
constexpr uint32_t kSocketAllEvents = 63;

// What a layer tells the socket's owner besides the events
// (AsyncSocket::OnLayerCallback); the code's meaning belongs to the layer.
enum class LayerNotice
{
    Status,
    Failure,
    CertificateCheck
};

// What takes a socket's events: the owner's socket at the top of the
// chain, and each layer.
class PLATFORM_NET_API SocketEventSink
{
  protected:
    virtual ~SocketEventSink();
    virtual void OnConnect(int error) = 0;
    virtual void OnReceive(int error) = 0;
    virtual void OnSend(int error) = 0;
    virtual void OnClose(int error) = 0;
    // Calls the handler of a connect, read, write or close event.
    void DispatchEvent(uint32_t event, int error);
};

// One layer of a socket's chain. The owner's calls (connect, send, receive,
// close) go down the chain from the top layer to the network; the events
// come up from the network through the layers to the owner. By default a
// layer hands everything on unchanged; a layer overrides what it works on.
//
// A layer belongs to whoever made it; it leaves its socket's chain when it
// is destroyed. Everything runs on the socket's loop thread.
class PLATFORM_NET_API SocketLayer : public SocketEventSink
{
  public:
    SocketLayer();
    ~SocketLayer() override;
    SocketLayer(const SocketLayer&) = delete;
    SocketLayer& operator=(const SocketLayer&) = delete;

    // Called by the layer above, or by the socket for the top layer.
    virtual bool Connect(const std::string& host, uint16_t port) { return ConnectNext(host, port); }
    virtual int Send(const void* data, int size) { return SendNext(data, size); }
    virtual int Receive(void* buffer, int size) { return ReceiveNext(buffer, size); }
    virtual void Close() { CloseNext(); }

  protected:
    // Called by the layer below, or by the socket for the bottom layer.
    void OnConnect(int error) override { TriggerEvent(kSocketEventConnect, error); }
    void OnReceive(int error) override { TriggerEvent(kSocketEventRead, error); }
    void OnSend(int error) override { TriggerEvent(kSocketEventWrite, error); }
    void OnClose(int error) override { TriggerEvent(kSocketEventClose, error); }
    // An event this layer posted with PostEvent, now taken from the loop.
    virtual void OnPostedEvent(uint32_t event) { TriggerEvent(event, 0); }

    bool ConnectNext(const std::string& host, uint16_t port);
    int SendNext(const void* data, int size);
    int ReceiveNext(void* buffer, int size);
    void CloseNext();

    // Hands an event to the layer above, or to the owner at the top.
    void TriggerEvent(uint32_t event, int error);
    // Has OnPostedEvent called from the loop later, once however often it
    // is asked before then: for an event found inside a call from above.
    void PostEvent(uint32_t event);
    void DoLayerCallback(LayerNotice notice, int code);
    // The error the owner reads with AsyncSocket::GetLastError.
    void SetLastError(int error);
    AsyncSocket* Socket() const { return m_socket; }

    // Whether the layer and its socket still exist: an event handed up may
    // have led the owner to destroy both.
    class Guard
    {
      public:
        bool Alive() const { return *m_layer && m_socket && *m_socket; }

      private:
        friend class SocketLayer;
        std::shared_ptr<bool> m_layer;
        std::shared_ptr<bool> m_socket;
    };
    Guard Hold() const;

  private:
    friend class AsyncSocket;

    AsyncSocket* m_socket = nullptr;
    SocketLayer* m_above = nullptr;
    SocketLayer* m_below = nullptr;
    std::shared_ptr<bool> m_alive;
};
} // namespace platform
