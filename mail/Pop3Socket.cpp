#include "mail/Pop3Socket.h"

#include "mail/MailCheck.h"
#include "platform/base/Numbers.h"
#include "platform/base/Text.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"

#include <algorithm>
#include <cctype>

namespace
{
// A POP3 reply line is at most 512 bytes; far beyond that it is no server of ours.
constexpr size_t kMaxReplyLength = 8192;
constexpr int kReceiveSize = 1000;
} // namespace

CPop3Socket::CPop3Socket(CMailCheck* owner, const std::string& server, uint16_t port,
                         const std::string& user, const std::string& password,
                         const std::vector<platform::Sha1Digest>* accepted, bool ssl,
                         platform::MessageLoop* loop)
    : AsyncSocket(loop), m_bSsl(ssl), m_pOwner(owner), m_strServer(server), m_strUser(user),
      m_strPassword(password), m_pSslLayer(std::make_unique<platform::TlsLayer>()),
      m_pAccepted(accepted)
{
    // a line break in the login would put commands of its own into the dialogue
    if (!IsSafeLoginText(user) || !IsSafeLoginText(password))
        return;
    if (m_bSsl)
        AddLayer(m_pSslLayer.get());
    if (!Create(0, platform::kSocketAllEvents))
        return;
    if (m_bSsl)
        m_pSslLayer->InitClient();
    if (!Connect(server, port))
        Close();
}

CPop3Socket::~CPop3Socket()
{
    Close();
}

bool CPop3Socket::IsSafeLoginText(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

void CPop3Socket::OnConnect(int error)
{
    if (error != 0)
        Close(); // nothing is reported: the next poll begins afresh
}

void CPop3Socket::OnReceive(int error)
{
    (void)error;
    char buffer[kReceiveSize];
    const int got = Receive(buffer, sizeof buffer);
    if (got <= 0)
        return;
    m_strReceived.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = m_strReceived.find('\n')) != std::string::npos)
    {
        std::string reply = m_strReceived.substr(0, end);
        m_strReceived.erase(0, end + 1);
        if (!reply.empty() && reply.back() == '\r')
            reply.pop_back();
        reply.resize(std::min(reply.size(), reply.find('\0')));
        if (!OnReply(reply))
            return;
    }
    if (m_strReceived.size() > kMaxReplyLength)
        Close();
}

bool CPop3Socket::OnReply(const std::string& reply)
{
    const bool refused = platform::EqualsNoCase(std::string_view(reply).substr(0, 4), "-ERR");
    if (refused && m_nState != kStateQuit)
    {
        if (m_nState == kStateNew)
        {
            // a server without the count of new messages: ask for all of them
            SendCommand("STAT\r\n");
            m_nState = kStateStat;
            return true;
        }
        const bool loginFailed = m_nState == kStateUser || m_nState == kStatePass;
        Close();
        m_pOwner->OnError(loginFailed);
        return false;
    }
    switch (m_nState)
    {
    case kStateGreeting:
        SendCommand("USER " + m_strUser + "\r\n");
        m_nState = kStateUser;
        break;
    case kStateUser:
        SendCommand("PASS " + m_strPassword + "\r\n");
        m_nState = kStatePass;
        break;
    case kStatePass:
        SendCommand("NEW \r\n");
        m_nState = kStateNew;
        break;
    case kStateNew:
    case kStateStat:
    {
        size_t at = reply.find_first_of(" \t");
        if (at == std::string::npos)
            break; // the count comes with a later reply
        at = reply.find_first_not_of(" \t", at);
        size_t digits = at;
        while (digits < reply.size() && std::isdigit(static_cast<unsigned char>(reply[digits])))
            ++digits;
        m_nCount = at == std::string::npos
                       ? 0
                       : platform::ParseInt(std::string_view(reply).substr(at, digits - at));
        SendCommand("QUIT \r\n");
        m_nState = kStateQuit;
        break;
    }
    case kStateQuit:
        if (!refused)
            m_bDone = true;
        break;
    default:
        break;
    }
    if (!m_bDone)
        return true;
    Close();
    m_pOwner->OnResult(m_nCount);
    return false;
}

void CPop3Socket::SendCommand(const std::string& command)
{
    m_strOutgoing += command;
    OnSend(0);
}

void CPop3Socket::OnSend(int error)
{
    (void)error;
    while (!m_strOutgoing.empty())
    {
        const int sent = Send(m_strOutgoing.data(), static_cast<int>(m_strOutgoing.size()));
        if (sent <= 0)
            return; // the rest goes with the next send event, or the close follows
        m_strOutgoing.erase(0, static_cast<size_t>(sent));
    }
}

void CPop3Socket::OnClose(int error)
{
    (void)error;
    Close();
}

void CPop3Socket::OnLayerCallback(platform::SocketLayer* layer, platform::LayerNotice notice,
                                  int code)
{
    // the layer's status and failure notices change nothing here
    if (notice != platform::LayerNotice::CertificateCheck || layer != m_pSslLayer.get())
        return;
    std::unique_ptr<platform::TlsCertificate> record = m_pSslLayer->GetPeerCertificateData();
    if (!record)
    {
        m_pSslLayer->SetCertificateVerificationResult(code, false);
        return;
    }
    if (m_pAccepted && std::find(m_pAccepted->begin(), m_pAccepted->end(), record->fingerprint) !=
                           m_pAccepted->end())
    {
        m_pSslLayer->SetCertificateVerificationResult(code, true);
        return;
    }
    // the handshake waits for the user's answer, which comes through the main window
    platform::MessageLoop* loop = m_pOwner->m_pLoop;
    m_pendingCertificate = std::move(record);
    const auto wParam =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(m_pendingCertificate.get()));
    if (!m_pOwner->m_pMainDialog || !loop ||
        !loop->Post(m_pOwner->m_pMainDialog, MYWM_SSL_CERTIFICATE, wParam, 0))
    {
        m_pendingCertificate.reset();
        m_pSslLayer->SetCertificateVerificationResult(code, false);
    }
}

void CPop3Socket::AnswerCertificate(bool accept)
{
    if (!m_pendingCertificate)
        return;
    const int requestId = m_pendingCertificate->requestId;
    m_pendingCertificate.reset();
    m_pSslLayer->SetCertificateVerificationResult(requestId, accept);
}
