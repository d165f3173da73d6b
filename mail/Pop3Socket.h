#pragma once
#include "platform/base/Crypto.h"
#include "platform/net/AsyncSocket.h"
#include "platform/net/TlsLayer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // How long the greeting (with the connect and the handshake) and the
    // reply to each command may take before the poll is given up.
    static constexpr uint32_t kReplyTimeoutMs = 60000;

    // Connects at once. Over TLS only a certificate that passes the check
    // (or whose fingerprint is in `accepted`) is taken; any other ends the
    // poll before the login is sent. A login with a line break or a zero
    // byte is not sent: the socket stays closed.
    CPop3Socket(CMailCheck* owner, const std::string& server, uint16_t port,
                const std::string& user, const std::string& password,
                const std::vector<platform::Sha1Digest>* accepted, bool ssl,
                platform::MessageLoop* loop = nullptr);
    ~CPop3Socket() override;

    // Whether a text may go into a command line: no CR, LF or zero byte.
    static bool IsSafeLoginText(const std::string& text);
    // The count of a reply to NEW from its first number on: digits alone up
    // to a blank, a tab or the end, at most INT_MAX; nothing otherwise.
    static std::optional<int> ParseCount(std::string_view text);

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
    void OnTimer(uint32_t id) override;

  private:
    // Runs one reply through the dialogue; false when the poll is over, and
    // then the socket may be gone.
    bool OnReply(const std::string& reply);
    void SendCommand(const std::string& command);
    // The wait for the next reply starts afresh.
    void ArmReplyTimer();
    // Closes the connection and stops the wait.
    void End();
    // Ends the poll and tells the owner; the socket may be gone afterwards.
    void Fail(bool loginFailed);

    CMailCheck* m_pOwner;
    platform::MessageLoop* m_pLoop;
    std::string m_strServer;
    std::string m_strUser;
    std::string m_strPassword;
    std::unique_ptr<platform::TlsLayer> m_pSslLayer;
    const std::vector<platform::Sha1Digest>* m_pAccepted;
    std::string m_strReceived; // the start of a reply whose line end has not come
    std::string m_strOutgoing; // what the network has not taken yet
};
