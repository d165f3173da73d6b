#pragma once
#include "connection/MailPoll.h"
#include "mail/Pop3Socket.h"
#include "platform/base/Crypto.h"

#include <memory>
#include <string>
#include <vector>

class CSettings;
namespace platform
{
class MessageLoop;
class Window;
} // namespace platform

// The mailbox poll while online: logs into the mail server by POP3 (over TLS
// with "SSLLogin"), and reports the number of unread messages in a box
// ("POP3" mode 1) or offers the web mailbox ten seconds later (modes 2 and
// 3, through the main dialog's timer IDT_MAIL_RESULT). One lives in the
// connection controller for the whole run; everything runs on the loop's
// thread.
class CMailCheck : public CMailPoll
{
  public:
    // The main dialog owns the boxes and the result timer; without a loop
    // the process's is taken.
    CMailCheck(CSettings* settings, platform::Window* mainDialog,
               platform::MessageLoop* loop = nullptr);
    ~CMailCheck() override;
    CMailCheck(const CMailCheck&) = delete;
    CMailCheck& operator=(const CMailCheck&) = delete;

    // One poll; a poll still running is stopped first.
    bool Start() override;
    // From the socket.
    void OnResult(int count);
    void OnError(bool loginFailed);
    // When IDT_MAIL_RESULT fires (the main dialog kills it first).
    void OpenWebMail();
    // Closes and drops the poll's socket, forgets the accepted fingerprints.
    void Stop();
    // Whether a poll is under way.
    bool IsPolling() const;

    // The web-mail login link for the last poll's login and a token.
    std::string WebMailLink(const std::string& token) const;

    int m_nCount = 0;
    int m_nMode = 0;
    std::string m_strUser;
    std::string m_strPassword;
    platform::Window* m_pMainDialog;
    std::unique_ptr<CPop3Socket> m_pSocket;
    CSettings* m_pSettings;
    std::vector<platform::Sha1Digest> m_acceptedFingerprints;
    bool m_bFirstResult = true;
    bool m_bSsl = true;
    platform::MessageLoop* m_pLoop;

  private:
    void Tell(const std::string& text, bool error);

    // Counts the polls, so that a box that stays open while the next poll
    // starts does not stop that one afterwards.
    unsigned m_nPoll = 0;
};
