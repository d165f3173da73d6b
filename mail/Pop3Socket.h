#pragma once
#include "platform/base/Crypto.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/TlsCertificate.h"
#include "platform/net/TlsLayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMailCheck;

// One mailbox poll: logs in by POP3, over TLS when asked, asks for the number
// of new messages and hands it, or the failure, to its owner. Replies are
// taken line by line, however the server's writes fall into reads.
class CPop3Socket : public platform::AsyncSocket
{
  public:
    // the dialogue states: what the socket waits for
    static constexpr int kStateGreeting = 0;
    static constexpr int kStateUser = 1;
    static constexpr int kStatePass = 2;
    static constexpr int kStateQuit = 3;
    static constexpr int kStateNew = 6;
    // the standard count, asked of servers that do not know NEW
    static constexpr int kStateStat = 7;

    // Connects at once; `accepted` are the fingerprints of certificates to
    // take without asking. A login with a line break or a zero byte is not
    // sent: the socket stays closed.
    CPop3Socket(CMailCheck* owner, const std::string& server, uint16_t port,
                const std::string& user, const std::string& password,
                const std::vector<platform::Sha1Digest>* accepted, bool ssl,
                platform::MessageLoop* loop = nullptr);
    ~CPop3Socket() override;

    // Whether a text may go into a command line: no CR, LF or zero byte.
    static bool IsSafeLoginText(const std::string& text);

    // The certificate put to the user (posted to the main window as
    // MYWM_SSL_CERTIFICATE), until it is answered or the socket goes.
    const platform::TlsCertificate* PendingCertificate() const
    {
        return m_pendingCertificate.get();
    }
    const std::string& Server() const { return m_strServer; }
    // Answers the pending certificate's question and frees its record.
    void AnswerCertificate(bool accept);

    int m_nState = kStateGreeting;
    int m_nCount = 0;
    bool m_bDone = false;
    bool m_bSsl = false;

  protected:
    void OnConnect(int error) override;
    void OnReceive(int error) override;
    void OnSend(int error) override;
    void OnClose(int error) override;
    void OnLayerCallback(platform::SocketLayer* layer, platform::LayerNotice notice,
                         int code) override;

  private:
    // Runs one reply through the dialogue; false when the poll is over, and
    // then the socket may be gone.
    bool OnReply(const std::string& reply);
    void SendCommand(const std::string& command);

    CMailCheck* m_pOwner;
    std::string m_strServer;
    std::string m_strUser;
    std::string m_strPassword;
    std::unique_ptr<platform::TlsLayer> m_pSslLayer;
    const std::vector<platform::Sha1Digest>* m_pAccepted;
    std::string m_strReceived; // the start of a reply whose line end has not come
    std::string m_strOutgoing; // what the network has not taken yet
    std::unique_ptr<platform::TlsCertificate> m_pendingCertificate;
};
