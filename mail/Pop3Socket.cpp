#include "mail/Pop3Socket.h"

#include "mail/MailCheck.h"
#include "platform/base/Log.h"
#include "platform/base/Text.h"
#include "platform/loop/MessageLoop.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace
{
// A POP3 reply line is at most 512 bytes; far beyond that it is no server of ours.
constexpr size_t kMaxReplyLength = 8192;
constexpr int kReceiveSize = 1000;
constexpr uint32_t kReplyTimer = 1;
} // namespace

CPop3Socket::CPop3Socket(CMailCheck* owner, const std::string& server, uint16_t port,
                         const std::string& user, const std::string& password,
                         const std::vector<platform::Sha1Digest>* accepted, bool ssl,
                         platform::MessageLoop* loop)
    : AsyncSocket(loop), m_bSsl(ssl), m_pOwner(owner), m_pLoop(loop ? loop : platform::GetLoop()),
      m_strServer(server), m_strUser(user), m_strPassword(password),
      m_pSslLayer(std::make_unique<platform::TlsLayer>()), m_pAccepted(accepted)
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
    else
        ArmReplyTimer();
}

CPop3Socket::~CPop3Socket()
{
    End();
}

bool CPop3Socket::IsSafeLoginText(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::optional<int> CPop3Socket::ParseCount(std::string_view text)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || (end != text.data() + text.size() && *end != ' ' && *end != '\t'))
        return std::nullopt;
    return count;
}

void CPop3Socket::ArmReplyTimer()
{
    if (m_pLoop)
        m_pLoop->SetTimer(this, kReplyTimer, kReplyTimeoutMs);
}

void CPop3Socket::End()
{
    if (m_pLoop)
        m_pLoop->KillTimer(this, kReplyTimer);
    Close();
}

void CPop3Socket::Fail(bool loginFailed)
{
    End();
    m_pOwner->OnError(loginFailed);
}

void CPop3Socket::OnTimer(uint32_t id)
{
    if (id != kReplyTimer)
        return;
    // a server that accepts and then falls silent: the poll ends without a word
    if (IsCreated())
        Fail(false);
    else
        End();
}

void CPop3Socket::OnConnect(int error)
{
    if (error != 0)
        End(); // nothing is reported: the next poll begins afresh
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
        End();
}

bool CPop3Socket::OnReply(const std::string& reply)
{
    const bool refused = platform::EqualsNoCase(std::string_view(reply).substr(0, 4), "-ERR");
    if (refused && m_nState != kStateQuit)
    {
        Fail(m_nState == kStateUser || m_nState == kStatePass);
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
    {
        size_t at = reply.find_first_of(" \t");
        if (at == std::string::npos)
            break; // the count comes with a later reply
        at = reply.find_first_not_of(" \t", at);
        const std::optional<int> count =
            at == std::string::npos ? std::nullopt : ParseCount(std::string_view(reply).substr(at));
        if (!count)
        {
            // no count that can be shown: no message about it either
            Fail(false);
            return false;
        }
        m_nCount = *count;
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
    End();
    m_pOwner->OnResult(m_nCount);
    return false;
}

void CPop3Socket::SendCommand(const std::string& command)
{
    ArmReplyTimer();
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
    End();
}

void CPop3Socket::OnLayerCallback(platform::SocketLayer* layer, platform::LayerNotice notice,
                                  int code)
{
    // the layer's status and failure notices change nothing here
    if (notice != platform::LayerNotice::CertificateCheck || layer != m_pSslLayer.get())
        return;
    // The layer asks only about a certificate that failed the check: it is
    // refused, and the layer then ends the connection before the login.
    const std::unique_ptr<platform::TlsCertificate> record = m_pSslLayer->GetPeerCertificateData();
    const bool accepted = record && m_pAccepted &&
                          std::find(m_pAccepted->begin(), m_pAccepted->end(),
                                    record->fingerprint) != m_pAccepted->end();
    if (!accepted)
        platform::LogLine("POP3: the certificate of " + m_strServer +
                          " was refused: " + (record ? record->problemText : std::string("none")));
    m_pSslLayer->SetCertificateVerificationResult(code, accepted);
}
