/*
 * Runs one mailbox poll at a time and brings its result to the user. Start settles the login, from
 * the settings or the password prompt, and creates the socket, which later calls OnResult or
 * OnError. Both end the poll, unless a newer one began while their box was open. In modes 2 and 3
 * OnResult only sets a timer; OpenWebMail then works from the count and login kept in the members,
 * as the socket is gone by then.
 */
#include "mail/MailCheck.h"

#include "config/DigestHelpers.h"
#include "mail/DlgMailPassword.h"
#include "mail/MakeMailLinkToken.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/registry/ServerAddress.h"
#include "platform/shell/Browser.h"
#include "settings/Settings.h"

namespace
{
constexpr unsigned kCaption = 138;
constexpr unsigned kUnread = 5594;   // "Sie haben zur Zeit  %d  ungelesene E-Mail(s)!"
constexpr unsigned kNoUnread = 5595; // "Sie haben zur Zeit keine ungelesenen Mails!"
constexpr unsigned kOpenQuestion = 5596;
constexpr uint32_t kResultDelayMs = 10000;

// The table's "%d" filled in as text, so a table from outside cannot act as a format.
std::string WithCount(std::string text, int count)
{
    // Only the first "%d" is replaced; a text without one comes back unchanged.
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}
} // namespace

CMailCheck::CMailCheck(CSettings* settings, platform::Window* mainDialog,
                       platform::MessageLoop* loop)
    : m_pMainDialog(mainDialog), m_pSettings(settings), m_pLoop(loop ? loop : platform::GetLoop())
{
}

CMailCheck::~CMailCheck()
{
    Stop();
}

bool CMailCheck::Start()
{
    if (!m_pSettings || m_pSettings->GetPOP3() == "0")
        return false;
    // a poll still under way (one whose server went quiet) ends here
    m_pSocket.reset();
    std::string user = m_pSettings->GetPOP3Postfach();
    std::string password;
    if (m_pSettings->GetPOPSpeichern() == "1")
        password = m_pSettings->GetDefaultBit();
    else
    {
        CDlgMailPassword prompt;
        prompt.m_strUser = user;
        if (prompt.DoModal() != platform::PromptAnswer::Ok)
            return false;
        user = prompt.m_strUser;
        password = prompt.m_strPassword;
        // Once this is stored, later polls take the password from the settings and skip the
        // prompt.
        if (prompt.m_bSavePassword)
        {
            m_pSettings->SetPOPSpeichern("1");
            m_pSettings->SetDefaultBit(password);
            m_pSettings->SetPOP3Postfach(user);
        }
        if (user.empty() || password.empty())
            return false;
    }
    m_strUser = user;
    m_strPassword = password;
    // The socket's constructor makes the same check but gives up silently; testing here lets the
    // user be told.
    if (!CPop3Socket::IsSafeLoginText(user) || !CPop3Socket::IsSafeLoginText(password))
    {
        // it cannot be sent as it is: the user has to correct it
        OnError(true);
        return false;
    }
    m_bSsl = m_pSettings->GetSSLLogin() != 0;
    const platform::ServerEndpoint server =
        CSettings::GetServer(m_bSsl ? platform::servers::kMailTls : platform::servers::kMail);
    // Raised for each new socket, so a handler still waiting in its box can tell that its own poll
    // is over.
    ++m_nPoll;
    // The socket keeps the pointer to the fingerprint list, not a copy, so the list must outlive
    // it.
    m_pSocket = std::make_unique<CPop3Socket>(this, server.host, server.port, user, password,
                                              &m_acceptedFingerprints, m_bSsl, m_pLoop);
    return true;
}

void CMailCheck::OnResult(int count)
{
    // The box in Tell can stay open while Start runs again. If this is poll 4 and Start has made
    // it 5, the numbers differ below and the new socket is left alone.
    const unsigned poll = m_nPoll;
    m_nMode = m_pSettings ? platform::ParseInt(m_pSettings->GetPOP3()) : 0;
    m_nCount = count;
    if (m_nMode == 1)
    {
        // Zero unread messages are reported only for the first result of this object; later ones
        // stay quiet.
        if (m_bFirstResult && count == 0)
            Tell(platform::ProgramString(kNoUnread), false);
        else if (count > 0)
            Tell(WithCount(platform::ProgramString(kUnread), count), false);
    }
    else if ((m_nMode == 2 || m_nMode == 3) && (count > 0 || m_bFirstResult) && m_pLoop &&
             m_pMainDialog)
    {
        m_pLoop->SetTimer(m_pMainDialog, IDT_MAIL_RESULT, kResultDelayMs);
    }
    m_bFirstResult = false;
    // Stop destroys the socket that called here, so that socket must not touch its members after
    // the call returns.
    if (m_nPoll == poll)
        Stop();
}

void CMailCheck::OnError(bool loginFailed)
{
    const unsigned poll = m_nPoll;
    // Other failures, such as a server that falls silent, end the poll without a box.
    if (loginFailed)
        Tell("Ein Fehler beim Abfragen des Mailvork-Postfaches ist aufgetreten!\n"
             "Bitte \xFC"
             "berpr\xFC"
             "fen Sie Benutzername und Passwort.",
             true);
    if (m_nPoll == poll)
        Stop();
}

void CMailCheck::OpenWebMail()
{
    const std::string question = platform::ProgramString(kOpenQuestion);
    const std::string text = m_nCount <= 0
                                 ? platform::ProgramString(kNoUnread) + question
                                 : WithCount(platform::ProgramString(kUnread) + question, m_nCount);
    if (platform::AskUser(text, platform::ProgramString(kCaption), platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question, m_pMainDialog,
                          true) != platform::PromptAnswer::Yes)
        return;
    std::string token;
    if (MakeMailLinkToken(m_strUser, m_strPassword, token) < 0)
        return;
    platform::OpenWebAddress(WebMailLink(token));
}

std::string CMailCheck::WebMailLink(const std::string& token) const
{
    // The user name is encoded here, but the token arrives already form-encoded and must not be
    // encoded twice.
    return CSettings::GetServer(platform::servers::kWebMail).Url() +
           "?rv_uname=" + UrlEncode(m_strUser) + "&c_crypt=" + token +
           "&acc_id=124&acc_url=" + CSettings::GetServer(platform::servers::kMakerPages).Url();
}

void CMailCheck::Stop()
{
    // The socket goes first because it points into the list cleared next.
    m_pSocket.reset();
    m_acceptedFingerprints.clear();
}

bool CMailCheck::IsPolling() const
{
    // A socket closed by the server stays in m_pSocket until Stop or the next Start, so the
    // pointer alone does not prove a running poll.
    return m_pSocket && m_pSocket->IsCreated();
}

void CMailCheck::Tell(const std::string& text, bool error)
{
    platform::AskUser(text, platform::ProgramString(kCaption), platform::PromptButtons::Ok,
                      error ? platform::PromptIcon::Stop : platform::PromptIcon::None,
                      m_pMainDialog, true);
}
