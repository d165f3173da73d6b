#pragma once
#include "platform/net/NetExport.h"
#include "platform/net/SocketLayer.h"
#include "platform/net/TlsCertificate.h"

#include <memory>
#include <string>

namespace platform
{
// TLS client over OpenSSL as a socket layer. Started as client before the
// connect, it shakes hands once the connection below stands, with the host
// name of Connect for SNI and for the host check. A certificate with a
// chain to a trusted root, within its validity and issued for the host
// passes without a word. One that fails the check is put to the owner: a
// CertificateCheck notice with the request id as code; the owner takes the
// data with GetPeerCertificateData and answers, at once or later, with
// SetCertificateVerificationResult. Until then nothing goes up or out.
//
// The owner sees OnConnect only when all of that is done: 0 when the
// connection is secured, EPROTO when the handshake failed and ECONNABORTED
// for a rejected certificate, each after a Failure notice. The layer never
// passes data in the clear: a layer that was not started fails the
// connection.
class PLATFORM_NET_API TlsLayer : public SocketLayer
{
  public:
    // Status notice: the handshake and the certificate are done.
    static constexpr int kStatusEstablished = 1;
    // Failure notices.
    static constexpr int kFailureSetup = 1;       // not started, or the library failed
    static constexpr int kFailureHandshake = 2;   // the handshake broke off
    static constexpr int kFailureCertificate = 3; // the certificate was rejected
    static constexpr int kFailureConnection = 4;  // the secured stream broke

    TlsLayer();
    ~TlsLayer() override;

    // Starts the layer as client; false when the library could not be set
    // up (the connection then fails).
    bool InitClient();
    // The server's certificate as it stands, with the request id of the
    // pending question; nullptr when there is none.
    std::unique_ptr<TlsCertificate> GetPeerCertificateData() const;
    // Answers the question with this id; false when none with it waits.
    bool SetCertificateVerificationResult(int requestId, bool accept);

    // The certificates trusted as roots instead of the system's store: a PEM
    // file that only tests set; empty puts the system's store back.
    static void SetTrustedRootsFile(const std::string& path);

    bool Connect(const std::string& host, uint16_t port) override;
    int Send(const void* data, int size) override;
    int Receive(void* buffer, int size) override;
    void Close() override;

  protected:
    void OnConnect(int error) override;
    void OnReceive(int error) override;
    void OnSend(int error) override;
    void OnClose(int error) override;
    void OnPostedEvent(uint32_t event) override;

  private:
    struct Impl;
    enum class State
    {
        Idle,
        Started,
        Handshaking,
        AwaitingAnswer,
        Established,
        Failed,
        Closed
    };

    void BeginHandshake();
    void ContinueHandshake();
    void CheckCertificate();
    void Establish();
    void Fail(int notice, int error);
    // Takes what the network holds into the engine.
    void TakeIncoming();
    // Sends what the engine has written; false when the connection broke.
    bool Flush();
    // Tells the owner about readable data or the peer's close.
    void NotifyReadable();

    std::unique_ptr<Impl> m_impl;
    State m_state = State::Idle;
    std::string m_host;
    int m_requestId = 0;
    bool m_owesSendEvent = false;
};
} // namespace platform
