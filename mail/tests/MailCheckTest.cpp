/*
 * Runs whole polls against a scripted server on the loopback and checks the lines the server
 * heard, the message boxes shown and the state the mail check is left in. A test writes the
 * server's side as a list of steps, starts the peer, points the settings at its port and polls.
 * Settings, prompter, clock and message loop belong to the fixture and keep their state between
 * the cases of one test, so looping tests compare the number of boxes before and after a poll. The
 * peer works alongside the poll, so its final record is read after WaitDone. The later tests
 * repeat the dialogue over TLS and start one poll inside another's result box.
 */
#include "mail/MailCheck.h"

#include "mail/tests/MailTestSupport.h"
#include "tests/peers/ScriptedPeer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

using mailtest::MailFixture;
using peers::ScriptedPeer;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;
using platform::test::PumpFor;
using platform::test::PumpUntil;
using Steps = std::vector<ScriptedPeer::Step>;

namespace
{
// The dialogue up to the reply to NEW, which the test gives.
Steps UpToNew(const Steps& newReply)
{
    // The greeting draws USER, its reply draws PASS and the next reply draws NEW. The last Hear
    // takes the NEW line, so newReply starts just where the server has to answer it.
    Steps steps = {ScriptedPeer::Say("+OK ready\r\n"),     ScriptedPeer::Hear(),
                   ScriptedPeer::Say("+OK\r\n"),           ScriptedPeer::Hear(),
                   ScriptedPeer::Say("+OK logged in\r\n"), ScriptedPeer::Hear()};
    steps.insert(steps.end(), newReply.begin(), newReply.end());
    return steps;
}

// A whole dialogue with the reply to NEW.
Steps Dialogue(const std::string& newReply)
{
    // The second Hear takes QUIT. The closing +OK is needed for a result: the poll holds the count
    // back until that reply, and no box would come without it.
    return UpToNew(
        {ScriptedPeer::Say(newReply), ScriptedPeer::Hear(), ScriptedPeer::Say("+OK bye\r\n")});
}

// The peer held here serves the tests that run a single script. Tests that loop over cases make a
// peer for each round instead, so that each round has its own port and its records start empty.
class MailCheckTest : public MailFixture
{
  protected:
    // Polls the scripted peer over plain POP3.
    bool PollPeer(const Steps& steps, int connections = 1)
    {
        if (!m_peer.Start(steps, connections))
            return false;
        // PointAt takes the plain port first and the TLS port second. No TLS connection is wanted
        // here, so that one gets a port without a listener.
        PointAt(m_peer.Port(), 1);
        return Poll();
    }
    // The lines the server heard on one connection, counted from 0. It waits for the peer first,
    // as the poll can be over before the peer has noted the last line; a connection that never
    // came gives an empty list.
    std::vector<std::string> Lines(size_t connection = 0)
    {
        m_peer.WaitDone(5000);
        const auto records = m_peer.Records();
        return connection < records.size() ? records[connection].lines : std::vector<std::string>{};
    }

    ScriptedPeer m_peer;
};
} // namespace

// The case of the letters in +OK does not matter, blanks or a tab may stand before the number, and
// text after it is ignored: "+ok   12 neue" gives 12. The largest case, 2147483647, is INT_MAX,
// the highest count ParseCount takes.
TEST_F(MailCheckTest, TheCountOfNewMessages)
{
    struct Case
    {
        const char* reply;
        int count;
    };
    const Case cases[] = {
        {"+OK 3 messages\r\n", 3},          {"+OK\t7\r\n", 7},
        {"+ok   12 neue\r\n", 12},          {"+OK 0\r\n", 0},
        {"+OK 2147483647\r\n", 2147483647},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        // Each round starts as if no result had come yet, whatever the round before left in the
        // flag.
        m_check.m_bFirstResult = true;
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(Dialogue(c.reply)));
        PointAt(peer.Port(), 1);
        const size_t before = m_prompter.Questions().size();
        ASSERT_TRUE(Poll());
        EXPECT_EQ(m_check.m_nCount, c.count);
        ASSERT_EQ(m_prompter.Questions().size(), before + 1);
        const platform::PromptRequest box = m_prompter.Questions().back().request;
        // Zero has a wording of its own; any other count is put into the common text.
        EXPECT_EQ(box.text, c.count ? CountBox(c.count) : std::string(kNoMailBox));
        EXPECT_EQ(box.caption, "Korvex Dalvano 3.0");
        EXPECT_EQ(box.buttons, PromptButtons::Ok);
        EXPECT_EQ(box.icon, PromptIcon::None);
        EXPECT_TRUE(box.systemModal);
        EXPECT_EQ(box.owner, &m_main);
        ASSERT_TRUE(peer.WaitDone(5000));
        // The blank after NEW and QUIT is part of the line the server must get, so the comparison
        // fails if it is dropped.
        EXPECT_EQ(peer.Records().at(0).lines,
                  (std::vector<std::string>{"USER max", "PASS geheim", "NEW ", "QUIT "}));
        EXPECT_TRUE(peer.Records().at(0).clientClosed);
    }
}

TEST_F(MailCheckTest, ABareOkWaitsForTheCount)
{
    // A bare +OK is neither a refusal nor a count of zero. The poll stays in the state that waits
    // for the reply to NEW, and the next line brings the 2. The pause keeps the two lines from
    // arriving together.
    ASSERT_TRUE(PollPeer(UpToNew({ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Pause(100),
                                  ScriptedPeer::Say("+OK 2 neue Nachrichten\r\n"),
                                  ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n")})));
    EXPECT_EQ(Boxes(), std::vector<std::string>{CountBox(2)});
}

// Signs, separators and letters after the digits are refused, not cut off: "12abc" does not count
// as 12. 2147483648 is one above INT_MAX, and 18446744073709551616 is 2 to the power of 64, which
// would wrap to 0 in 64-bit arithmetic and pass for an empty mailbox. The last case leaves a blank
// after +OK but no digits, and unlike a bare +OK it ends the poll.
TEST_F(MailCheckTest, ACountThatIsNoPlainNumberEndsThePollSilently)
{
    for (const char* count : {"-5", "+5", "18446744073709551616", "2147483648", "12abc", "3,5", ""})
    {
        SCOPED_TRACE(count);
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(UpToNew({ScriptedPeer::Say("+OK " + std::string(count) + "\r\n")})));
        PointAt(peer.Port(), 1);
        ASSERT_TRUE(Poll());
        ASSERT_TRUE(peer.WaitDone(5000));
        // QUIT is absent: after an unusable count the client closes the connection without another
        // command.
        EXPECT_EQ(peer.Records().at(0).lines,
                  (std::vector<std::string>{"USER max", "PASS geheim", "NEW "}));
        EXPECT_TRUE(peer.Records().at(0).clientClosed);
    }
    // One look after the loop covers all rounds, since boxes stay in the list.
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(m_check.m_bFirstResult) << "no result came";
}

// The same -ERR has different results by state. As the answer to USER or PASS it brings the login
// box; as the greeting or as the answer to NEW or QUIT it ends the poll with nothing shown.
TEST_F(MailCheckTest, RefusalsEndThePollAndOnlyALoginRefusalIsShown)
{
    struct Case
    {
        const char* where;
        Steps steps;
        bool loginBox;
        size_t commands; // what the poll sent before it ended
    };
    // The PASS case writes -err in small letters, so a refusal is known in either case. The 9000
    // characters never form a complete reply, the peer does not hang up and the test clock stands
    // still, so the poll has to end because of the length of the unfinished line.
    const Case cases[] = {
        {"greeting", {ScriptedPeer::Say("-ERR busy\r\n")}, false, 0},
        {"USER",
         {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(),
          ScriptedPeer::Say("-ERR no such user\r\n")},
         true,
         1},
        {"PASS",
         {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n"),
          ScriptedPeer::Hear(), ScriptedPeer::Say("-err [AUTH] Authentication failed.\r\n")},
         true,
         2},
        // no other command follows: the poll ends there
        {"NEW", UpToNew({ScriptedPeer::Say("-ERR Unknown command: NEW\r\n")}), false, 3},
        // the count is only taken once QUIT is answered well
        {"QUIT",
         UpToNew({ScriptedPeer::Say("+OK 3\r\n"), ScriptedPeer::Hear(),
                  ScriptedPeer::Say("-ERR not deleted\r\n"), ScriptedPeer::HangUp()}),
         false, 4},
        {"a line without end", {ScriptedPeer::Say(std::string(9000, 'x'))}, false, 0},
        {"a hang-up",
         {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(), ScriptedPeer::HangUp()},
         false,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(c.steps));
        PointAt(peer.Port(), 1);
        const size_t before = m_prompter.Questions().size();
        ASSERT_TRUE(Poll());
        const auto questions = m_prompter.Questions();
        // Boxes of earlier rounds stay in the list. It holds 0 after the greeting case, 1 after
        // USER and 2 after PASS, and stays at 2 from there on.
        ASSERT_EQ(questions.size(), before + (c.loginBox ? 1 : 0));
        if (c.loginBox)
        {
            const platform::PromptRequest& box = questions.back().request;
            EXPECT_EQ(box.text, kLoginBox);
            EXPECT_EQ(box.caption, "Korvex Dalvano 3.0");
            EXPECT_EQ(box.icon, PromptIcon::Stop);
            EXPECT_TRUE(box.systemModal);
        }
        ASSERT_TRUE(peer.WaitDone(5000));
        EXPECT_EQ(peer.Records().at(0).lines.size(), c.commands);
    }
    EXPECT_TRUE(m_check.m_bFirstResult) << "no result came";
}

TEST_F(MailCheckTest, AConnectionThatFailsEndsThePollSilently)
{
    PointAt(1, 1); // nobody listens on port 1 of the loopback
    // Poll() returns true here as well: it tells that the check came to rest, not that a count
    // arrived.
    ASSERT_TRUE(Poll());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MailCheckTest, RepliesSplitOverReadsOrMergedIntoOne)
{
    // The cuts fall inside a word, between CR and LF, after a lone plus sign and after the digit
    // of the count. In the last one the 6 has already come but must not be used until the line end
    // arrives. The pauses keep the pieces from reaching the client in one read.
    const Steps split = {
        ScriptedPeer::Say("+OK re"),   ScriptedPeer::Pause(60),         ScriptedPeer::Say("ady\r"),
        ScriptedPeer::Pause(60),       ScriptedPeer::Say("\n"),         ScriptedPeer::Hear(),
        ScriptedPeer::Say("+"),        ScriptedPeer::Pause(60),         ScriptedPeer::Say("OK\r\n"),
        ScriptedPeer::Hear(),          ScriptedPeer::Say("+OK in\r\n"), ScriptedPeer::Hear(),
        ScriptedPeer::Say("+OK 6 ne"), ScriptedPeer::Pause(60),         ScriptedPeer::Say("u\r\n"),
        ScriptedPeer::Hear(),          ScriptedPeer::Say("+OK\r\n")};
    // each reply goes out before the command it answers has come
    const Steps merged = {ScriptedPeer::Say("+OK ready\r\n+OK\r\n"),
                          ScriptedPeer::Hear(),
                          ScriptedPeer::Hear(),
                          ScriptedPeer::Say("+OK in\r\n+OK 5\r\n+OK bye\r\n"),
                          ScriptedPeer::Hear(),
                          ScriptedPeer::Hear()};
    // In the merged case one write holds the greeting and the reply to USER, and another the
    // replies to PASS, NEW and QUIT. After each reply the socket has to go on with what it has
    // already buffered; if it waited for the next read, the poll would hang, as no more data
    // comes. The counts 6 and 5 differ, so each box can be told from the other.
    const std::pair<const char*, std::pair<Steps, int>> cases[] = {{"split", {split, 6}},
                                                                   {"merged", {merged, 5}}};
    for (const auto& [name, c] : cases)
    {
        SCOPED_TRACE(name);
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(c.first));
        PointAt(peer.Port(), 1);
        const size_t before = m_prompter.Questions().size();
        ASSERT_TRUE(Poll());
        ASSERT_EQ(m_prompter.Questions().size(), before + 1);
        EXPECT_EQ(m_prompter.Questions().back().request.text, CountBox(c.second));
        ASSERT_TRUE(peer.WaitDone(5000));
        EXPECT_EQ(peer.Records().at(0).lines,
                  (std::vector<std::string>{"USER max", "PASS geheim", "NEW ", "QUIT "}));
    }
}

// A command ends at its line break, so the name "max\r\nDELE 1" would reach the server as two
// commands, USER max and DELE 1. The mail check refuses such a login with the login box, and the
// socket refuses it by staying closed.
TEST_F(MailCheckTest, ALineBreakInTheLoginIsRefused)
{
    struct Case
    {
        std::string user;
        std::string password;
    };
    const Case cases[] = {
        {"max\r\nDELE 1", "geheim"},
        {"max", "geheim\nDELE 1"},
        {"max", "geh\rim"},
    };
    ScriptedPeer peer;
    // One peer is enough for all cases, since none of them may reach it. The full script is there
    // so that a login sent by mistake would find a willing server.
    ASSERT_TRUE(peer.Start(Dialogue("+OK 1\r\n")));
    PointAt(peer.Port(), 1);
    for (const Case& c : cases)
    {
        m_settings.SetPOP3Postfach(c.user);
        m_settings.SetDefaultBit(c.password);
        const size_t before = m_prompter.Questions().size();
        // The loop is not run before the next check: the refusal has to happen inside Start()
        // itself.
        m_check.Start();
        EXPECT_FALSE(m_check.IsPolling());
        ASSERT_EQ(m_prompter.Questions().size(), before + 1);
        EXPECT_EQ(m_prompter.Questions().back().request.text, kLoginBox);
        // the socket alone refuses it too
        CPop3Socket socket(&m_check, "127.0.0.1", peer.Port(), c.user, c.password, nullptr, false,
                           &m_loop);
        EXPECT_FALSE(socket.IsCreated());
    }
    // The length 5 is needed. Without it the string would end at the zero byte and hold just
    // "max", which is a valid name.
    CPop3Socket zero(&m_check, "127.0.0.1", peer.Port(), std::string("max\0x", 5), "geheim",
                     nullptr, false, &m_loop);
    EXPECT_FALSE(zero.IsCreated());
    // A connection started by mistake would show at the peer only after a while, so the loop runs
    // on before the count is taken.
    PumpFor(m_loop, 50);
    EXPECT_EQ(peer.Accepted(), 0);
}

TEST_F(MailCheckTest, ANewPollStopsThePreviousOne)
{
    // the server greets and then says nothing more
    ASSERT_TRUE(m_peer.Start({ScriptedPeer::Say("+OK ready\r\n"), ScriptedPeer::Hear()}, 2));
    PointAt(m_peer.Port(), 1);
    m_check.Start();
    // One recorded line means USER has arrived. Only then is the first poll surely in the middle
    // of its dialogue when the second one starts.
    ASSERT_TRUE(PumpUntil(
        m_loop,
        [&] { return m_peer.Records().size() == 1 && m_peer.Records()[0].lines.size() == 1; }));
    m_check.Start();
    ASSERT_TRUE(PumpUntil(
        m_loop,
        [&] { return m_peer.Records().size() == 2 && m_peer.Records()[1].lines.size() == 1; }));
    // The second Start() has to close the first connection; the server is still waiting and would
    // not do so.
    EXPECT_TRUE(m_peer.Records()[0].clientClosed);
    EXPECT_TRUE(m_check.IsPolling());
    m_check.Stop();
    EXPECT_FALSE(m_check.IsPolling());
    ASSERT_TRUE(m_peer.WaitDone(5000));
    EXPECT_TRUE(m_peer.Records()[1].clientClosed);
}

// The fixture's clock is moved by hand, so the 60000 ms pass without a real wait. Each case stops
// the server at another point of the dialogue, and the poll must end exactly at the limit and show
// nothing.
TEST_F(MailCheckTest, AServerThatFallsSilentIsGivenUpAfterTheReplyTime)
{
    const uint32_t limit = CPop3Socket::kReplyTimeoutMs;
    struct Case
    {
        const char* what;
        Steps steps;
        size_t commands; // sent when the server falls silent
        bool lateReply;  // the reply to USER comes after nearly the whole wait
    };
    const Case cases[] = {
        {"no greeting", {}, 0, false},
        {"no reply to USER", {ScriptedPeer::Say("+OK ready\r\n"), ScriptedPeer::Hear()}, 1, false},
        {"no reply to PASS after a late one to USER",
         {ScriptedPeer::Say("+OK ready\r\n"), ScriptedPeer::Hear(), ScriptedPeer::Pause(300),
          ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear()},
         2,
         true},
        {"no reply to NEW", UpToNew({}), 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(c.steps));
        PointAt(peer.Port(), 1);
        // How many commands the server has heard. It gives 0 as long as no connection is recorded,
        // so it can be asked before the connect is through.
        const auto sent = [&]
        { return peer.Records().size() == 1 ? peer.Records()[0].lines.size() : size_t{0}; };
        m_check.Start();
        if (c.lateReply)
        {
            ASSERT_TRUE(PumpUntil(m_loop, [&] { return sent() == 1; }));
            // 59999 of the 60000 ms pass before the reply to USER. When it comes, PASS goes out
            // and the wait starts afresh. If it ran on instead, 1 ms would be left and the next
            // advance would end the poll too early.
            m_clock.AdvanceMs(limit - 1); // the reply is on its way, 300 ms late
        }
        ASSERT_TRUE(PumpUntil(m_loop, [&] { return sent() == c.commands; }));
        // With no greeting the expected 0 commands are met at once, perhaps before the connection
        // stands. Running the loop lets the connect finish before the clock moves.
        PumpFor(m_loop, 50);
        // This brings the wait to 1 ms before the limit, and the loop then runs so that a timer
        // set too short would fire. The single millisecond below completes the 60000.
        m_clock.AdvanceMs(limit - 1);
        PumpFor(m_loop, 50);
        EXPECT_TRUE(m_check.IsPolling()) << "each reply has the whole time";
        m_clock.AdvanceMs(1);
        EXPECT_TRUE(PumpUntil(m_loop, [&] { return !m_check.IsPolling(); }));
        ASSERT_TRUE(peer.WaitDone(5000));
        EXPECT_TRUE(peer.Records().at(0).clientClosed);
        EXPECT_EQ(sent(), c.commands);
    }
    EXPECT_TRUE(Boxes().empty());
}

// With no password stored, the prompt comes before any connection. Cancel, an empty password or an
// empty name ends the attempt there; otherwise the answer serves as the login, whether it is saved
// or not.
TEST_F(MailCheckTest, WithoutAStoredPasswordTheUserIsAsked)
{
    mailtest::PasswordPrompt prompt;
    m_settings.SetPOPSpeichern("0");
    m_settings.SetDefaultBit("");
    struct Case
    {
        const char* what;
        PromptAnswer answer;
        std::string user;
        std::string password;
        bool save;
        bool polls;
    };
    // The one case that saves must stay last. A stored password would keep the prompt from coming
    // up in later rounds, and the count of 5 at the end would not be reached.
    const Case cases[] = {
        {"cancelled", PromptAnswer::Cancel, "anna", "pw", true, false},
        {"no password", PromptAnswer::Ok, "anna", "", false, false},
        {"no user name", PromptAnswer::Ok, "", "pw", false, false},
        {"not saved", PromptAnswer::Ok, "anna", "Kennwort", false, true},
        {"saved", PromptAnswer::Ok, "berta", "Kennwort2", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(Dialogue("+OK 1\r\n")));
        PointAt(peer.Port(), 1);
        // Read before the poll, because a saved answer replaces the stored name. The prompt must
        // have been preset with the older one.
        const std::string storedUser = m_settings.GetPOP3Postfach();
        prompt.answer = c.answer;
        prompt.user = c.user;
        prompt.password = c.password;
        prompt.save = c.save;
        ASSERT_TRUE(Poll());
        EXPECT_EQ(prompt.presetUser, storedUser);
        if (c.polls)
        {
            ASSERT_TRUE(peer.WaitDone(5000));
            EXPECT_EQ(peer.Records().at(0).lines.at(0), "USER " + c.user);
            EXPECT_EQ(peer.Records().at(0).lines.at(1), "PASS " + c.password);
        }
        else
            EXPECT_EQ(peer.Accepted(), 0);
        // The cancelled case has the save box ticked and must still store nothing: the tick counts
        // only together with Ok.
        const bool saved = c.save && c.answer == PromptAnswer::Ok;
        EXPECT_EQ(m_settings.GetPOPSpeichern(), saved ? "1" : "0");
        if (saved)
        {
            EXPECT_EQ(m_settings.GetDefaultBit(), c.password);
            EXPECT_EQ(m_settings.GetPOP3Postfach(), c.user);
        }
    }
    EXPECT_EQ(prompt.shown, 5);
}

TEST_F(MailCheckTest, NoPollWhenItIsSwitchedOff)
{
    ScriptedPeer peer;
    ASSERT_TRUE(peer.Start(Dialogue("+OK 1\r\n")));
    PointAt(peer.Port(), 1);
    m_settings.SetPOP3("0");
    // Start() is called with no check beforehand, so it has to look at the setting itself.
    m_check.Start();
    EXPECT_FALSE(m_check.IsPolling());
    PumpFor(m_loop, 50);
    EXPECT_EQ(peer.Accepted(), 0);
}

// ---- over TLS ----

class MailCheckTlsTest : public MailCheckTest
{
  protected:
    // Polls a scripted peer over TLS with a certificate of the kind.
    bool PollTls(ScriptedPeer& peer, const std::string& kind, bool trustTestAuthority = true)
    {
        const std::string& certs = Certificates();
        if (!trustTestAuthority)
            platform::TlsLayer::SetTrustedRootsFile({}); // the system's roots alone
        const ScriptedPeer::Tls tls{certs + "/" + kind + ".pem", certs + "/" + kind + ".key"};
        if (!peer.Start(Dialogue("+OK 2\r\n"), 1, &tls))
            return false;
        m_settings.SetSSLLogin(1);
        // The ports are the other way round here: the plain one has no listener. A poll that
        // ignored the TLS setting would fail to connect instead of passing in plain text.
        PointAt(1, peer.Port());
        return Poll();
    }
    // The SHA-1 fingerprint of a PEM certificate file.
    static platform::Sha1Digest Fingerprint(const std::string& file)
    {
        platform::Sha1Digest digest{};
        FILE* in = std::fopen(file.c_str(), "r");
        if (!in)
            return digest;
        X509* certificate = PEM_read_X509(in, nullptr, nullptr, nullptr);
        std::fclose(in);
        // X509_digest sets this to 20, the size of a SHA-1 digest. A file without a readable
        // certificate leaves it at 0, so the comparison below fails the test; X509_free accepts
        // the null pointer of that case.
        unsigned int length = 0;
        if (certificate)
            X509_digest(certificate, EVP_sha1(), digest.data(), &length);
        X509_free(certificate);
        EXPECT_EQ(length, digest.size());
        return digest;
    }
};

// The first two cases use the same certificate and differ only in whether its authority is among
// the roots. The other two have a known authority and fail by date or by host name.
TEST_F(MailCheckTlsTest, OnlyACertificateThatVerifiesGetsTheLogin)
{
    struct Case
    {
        const char* what;
        const char* kind;
        bool trusted; // the test authority is among the roots
        bool login;
    };
    const Case cases[] = {
        {"good", "server", true, true},
        {"unknown authority", "server", false, false},
        {"expired", "expired", true, false},
        {"another host", "wronghost", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // were the user asked, the answer would be yes
        m_prompter.Script({PromptAnswer::Yes});
        const size_t before = m_prompter.Questions().size();
        ScriptedPeer peer;
        ASSERT_TRUE(PollTls(peer, c.kind, c.trusted));
        ASSERT_TRUE(peer.WaitDone(5000));
        // A record exists even when the certificate is refused, because the connection is accepted
        // before the handshake. What must be missing then is the login.
        const ScriptedPeer::Record record = peer.Records().at(0);
        const auto questions = m_prompter.Questions();
        if (c.login)
        {
            EXPECT_TRUE(record.secured);
            EXPECT_EQ(record.lines,
                      (std::vector<std::string>{"USER max", "PASS geheim", "NEW ", "QUIT "}));
            ASSERT_EQ(questions.size(), before + 1);
            EXPECT_EQ(questions.back().request.text, CountBox(2));
            EXPECT_TRUE(record.clientClosed);
        }
        else
        {
            EXPECT_TRUE(record.lines.empty()) << "no login was sent";
            EXPECT_EQ(questions.size(), before) << "nothing is asked or shown";
        }
        EXPECT_FALSE(m_check.IsPolling());
    }
}

// The wronghost certificate fails the check in the test above; here its fingerprint is in the
// list, and the poll runs through to the count. The socket keeps only a pointer to the list it is
// given, so the list has to stay alive as long as the socket may use it.
TEST_F(MailCheckTlsTest, AnAcceptedFingerprintIsTakenWithoutAQuestion)
{
    // nothing in the program fills the list; a poll started with one takes it
    m_check.m_acceptedFingerprints.push_back(Fingerprint(Certificates() + "/wronghost.pem"));
    ASSERT_TRUE(PollTls(m_peer, "wronghost"));
    EXPECT_EQ(Boxes(), std::vector<std::string>{CountBox(2)});
    EXPECT_TRUE(m_check.m_acceptedFingerprints.empty()) << "emptied when the poll ended";
}

TEST_F(MailCheckTest, APollStartedWhileTheResultBoxIsOpenGoesOn)
{
    // the poll timer falls due while the user has not closed the box yet
    class NestedPrompter : public platform::Prompter
    {
      public:
        // Runs once, inside the first Ask. The exchange empties it before the call, so the box of
        // the second poll does not start a third.
        std::function<void()> whileOpen;
        std::vector<std::string> texts;
        PromptAnswer Ask(const platform::PromptRequest& request) override
        {
            texts.push_back(request.text);
            if (auto during = std::exchange(whileOpen, nullptr))
                during();
            return PromptAnswer::Ok;
        }
    } prompter;
    platform::SetPrompter(&prompter);
    prompter.whileOpen = [&]
    {
        // The second poll starts while the first is still reporting its result further up the call
        // stack. The box closes once the server has taken the second connection, and what the
        // first poll does on its way out must leave the new one running.
        m_check.Start();
        PumpUntil(m_loop, [&] { return m_peer.Accepted() == 2; });
    };
    const bool done = PollPeer(Dialogue("+OK 1\r\n"), 2);
    // The fixture's prompter goes back before the first ASSERT. A failing ASSERT leaves the test
    // at once and would otherwise leave a pointer to the local prompter behind.
    platform::SetPrompter(&m_prompter);
    ASSERT_TRUE(done);
    EXPECT_EQ(prompter.texts, (std::vector<std::string>{CountBox(1), CountBox(1)}));
    EXPECT_EQ(Lines(1).size(), 4u) << "the second poll ran to its end";
}
