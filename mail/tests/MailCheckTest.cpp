#include "mail/MailCheck.h"

#include "mail/tests/MailTestSupport.h"
#include "tests/peers/ScriptedPeer.h"

#include <gtest/gtest.h>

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
    Steps steps = {ScriptedPeer::Say("+OK ready\r\n"),     ScriptedPeer::Hear(),
                   ScriptedPeer::Say("+OK\r\n"),           ScriptedPeer::Hear(),
                   ScriptedPeer::Say("+OK logged in\r\n"), ScriptedPeer::Hear()};
    steps.insert(steps.end(), newReply.begin(), newReply.end());
    return steps;
}

// A whole dialogue with the reply to NEW.
Steps Dialogue(const std::string& newReply)
{
    return UpToNew(
        {ScriptedPeer::Say(newReply), ScriptedPeer::Hear(), ScriptedPeer::Say("+OK bye\r\n")});
}

class MailCheckTest : public MailFixture
{
  protected:
    // Polls the scripted peer over plain POP3.
    bool PollPeer(const Steps& steps, int connections = 1)
    {
        if (!m_peer.Start(steps, connections))
            return false;
        PointAt(m_peer.Port(), 1);
        return Poll();
    }
    std::vector<std::string> Lines(size_t connection = 0)
    {
        m_peer.WaitDone(5000);
        const auto records = m_peer.Records();
        return connection < records.size() ? records[connection].lines : std::vector<std::string>{};
    }

    ScriptedPeer m_peer;
};
} // namespace

TEST_F(MailCheckTest, TheCountOfNewMessages)
{
    struct Case
    {
        const char* reply;
        int count;
    };
    const Case cases[] = {
        {"+OK 3 messages\r\n", 3},
        {"+OK\t7\r\n", 7},
        {"+ok   12 neue\r\n", 12},
        {"+OK 0\r\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        m_check.m_bFirstResult = true;
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start(Dialogue(c.reply)));
        PointAt(peer.Port(), 1);
        const size_t before = m_prompter.Questions().size();
        ASSERT_TRUE(Poll());
        EXPECT_EQ(m_check.m_nCount, c.count);
        ASSERT_EQ(m_prompter.Questions().size(), before + 1);
        const platform::PromptRequest box = m_prompter.Questions().back().request;
        EXPECT_EQ(box.text, c.count ? CountBox(c.count) : std::string(kNoMailBox));
        EXPECT_EQ(box.caption, "Korvex Dalvano 3.0");
        EXPECT_EQ(box.buttons, PromptButtons::Ok);
        EXPECT_EQ(box.icon, PromptIcon::None);
        EXPECT_TRUE(box.systemModal);
        EXPECT_EQ(box.owner, &m_main);
        ASSERT_TRUE(peer.WaitDone(5000));
        EXPECT_EQ(peer.Records().at(0).lines,
                  (std::vector<std::string>{"USER max", "PASS geheim", "NEW ", "QUIT "}));
        EXPECT_TRUE(peer.Records().at(0).clientClosed);
    }
}

TEST_F(MailCheckTest, ABareOkWaitsForTheCount)
{
    ASSERT_TRUE(PollPeer(UpToNew({ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Pause(100),
                                  ScriptedPeer::Say("+OK 2 neue Nachrichten\r\n"),
                                  ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n")})));
    EXPECT_EQ(Boxes(), std::vector<std::string>{CountBox(2)});
}

TEST_F(MailCheckTest, AServerWithoutNewIsAskedForAllItsMessages)
{
    ASSERT_TRUE(PollPeer(UpToNew({ScriptedPeer::Say("-ERR Unknown command: NEW\r\n"),
                                  ScriptedPeer::Hear(), ScriptedPeer::Say("+OK 4 1200\r\n"),
                                  ScriptedPeer::Hear(), ScriptedPeer::Say("+OK bye\r\n")})));
    EXPECT_EQ(Boxes(), std::vector<std::string>{CountBox(4)});
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"USER max", "PASS geheim", "NEW ", "STAT", "QUIT "}));
}

TEST_F(MailCheckTest, RefusalsEndThePollAndOnlyALoginRefusalIsShown)
{
    struct Case
    {
        const char* where;
        Steps steps;
        bool loginBox;
    };
    const Case cases[] = {
        {"greeting", {ScriptedPeer::Say("-ERR busy\r\n")}, false},
        {"USER",
         {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(),
          ScriptedPeer::Say("-ERR no such user\r\n")},
         true},
        {"PASS",
         {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n"),
          ScriptedPeer::Hear(), ScriptedPeer::Say("-err [AUTH] Authentication failed.\r\n")},
         true},
        {"NEW and STAT",
         UpToNew({ScriptedPeer::Say("-ERR what\r\n"), ScriptedPeer::Hear(),
                  ScriptedPeer::Say("-ERR locked\r\n")}),
         false},
        // the count is only taken once QUIT is answered well
        {"QUIT",
         UpToNew({ScriptedPeer::Say("+OK 3\r\n"), ScriptedPeer::Hear(),
                  ScriptedPeer::Say("-ERR not deleted\r\n"), ScriptedPeer::HangUp()}),
         false},
        {"a line without end", {ScriptedPeer::Say(std::string(9000, 'x'))}, false},
        {"a hang-up",
         {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(), ScriptedPeer::HangUp()},
         false},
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
        ASSERT_EQ(questions.size(), before + (c.loginBox ? 1 : 0));
        if (c.loginBox)
        {
            const platform::PromptRequest& box = questions.back().request;
            EXPECT_EQ(box.text, kLoginBox);
            EXPECT_EQ(box.caption, "Korvex Dalvano 3.0");
            EXPECT_EQ(box.icon, PromptIcon::Stop);
            EXPECT_TRUE(box.systemModal);
        }
        EXPECT_TRUE(peer.WaitDone(5000));
    }
    EXPECT_TRUE(m_check.m_bFirstResult) << "no result came";
}

TEST_F(MailCheckTest, AConnectionThatFailsEndsThePollSilently)
{
    PointAt(1, 1); // nobody listens on port 1 of the loopback
    ASSERT_TRUE(Poll());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MailCheckTest, RepliesSplitOverReadsOrMergedIntoOne)
{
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
    ASSERT_TRUE(peer.Start(Dialogue("+OK 1\r\n")));
    PointAt(peer.Port(), 1);
    for (const Case& c : cases)
    {
        m_settings.SetPOP3Postfach(c.user);
        m_settings.SetDefaultBit(c.password);
        const size_t before = m_prompter.Questions().size();
        m_check.Start();
        EXPECT_FALSE(m_check.IsPolling());
        ASSERT_EQ(m_prompter.Questions().size(), before + 1);
        EXPECT_EQ(m_prompter.Questions().back().request.text, kLoginBox);
        // the socket alone refuses it too
        CPop3Socket socket(&m_check, "127.0.0.1", peer.Port(), c.user, c.password, nullptr, false,
                           &m_loop);
        EXPECT_FALSE(socket.IsCreated());
    }
    CPop3Socket zero(&m_check, "127.0.0.1", peer.Port(), std::string("max\0x", 5), "geheim",
                     nullptr, false, &m_loop);
    EXPECT_FALSE(zero.IsCreated());
    PumpFor(m_loop, 50);
    EXPECT_EQ(peer.Accepted(), 0);
}

TEST_F(MailCheckTest, ANewPollStopsThePreviousOne)
{
    // the server greets and then says nothing more
    ASSERT_TRUE(m_peer.Start({ScriptedPeer::Say("+OK ready\r\n"), ScriptedPeer::Hear()}, 2));
    PointAt(m_peer.Port(), 1);
    m_check.Start();
    ASSERT_TRUE(PumpUntil(
        m_loop,
        [&] { return m_peer.Records().size() == 1 && m_peer.Records()[0].lines.size() == 1; }));
    m_check.Start();
    ASSERT_TRUE(PumpUntil(
        m_loop,
        [&] { return m_peer.Records().size() == 2 && m_peer.Records()[1].lines.size() == 1; }));
    EXPECT_TRUE(m_peer.Records()[0].clientClosed);
    EXPECT_TRUE(m_check.IsPolling());
    m_check.Stop();
    EXPECT_FALSE(m_check.IsPolling());
    ASSERT_TRUE(m_peer.WaitDone(5000));
    EXPECT_TRUE(m_peer.Records()[1].clientClosed);
}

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
    bool PollTls(ScriptedPeer& peer, const std::string& kind)
    {
        const std::string& certs = Certificates();
        const ScriptedPeer::Tls tls{certs + "/" + kind + ".pem", certs + "/" + kind + ".key"};
        if (!peer.Start(Dialogue("+OK 2\r\n"), 1, &tls))
            return false;
        m_settings.SetSSLLogin(1);
        PointAt(1, peer.Port());
        return Poll();
    }
    std::string FingerprintShown(size_t question) const
    {
        const std::string text = m_prompter.Questions().at(question).request.text;
        const size_t at = text.find("SHA-1-Fingerabdruck: ");
        return at == std::string::npos ? std::string() : text.substr(at + 21, 59);
    }
};

TEST_F(MailCheckTlsTest, AGoodCertificateIsTakenWithoutAQuestion)
{
    ASSERT_TRUE(PollTls(m_peer, "server"));
    EXPECT_EQ(m_main.certificateMessages, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{CountBox(2)});
    ASSERT_TRUE(m_peer.WaitDone(5000));
    EXPECT_TRUE(m_peer.Records().at(0).secured);
    EXPECT_EQ(m_peer.Records().at(0).lines.at(1), "PASS geheim");
}

TEST_F(MailCheckTlsTest, ACertificateThatFailsTheCheckIsPutToTheUser)
{
    struct Case
    {
        const char* kind;
        PromptAnswer answer;
        const char* problem;
    };
    const char* const wrongHost = "Das Zertifikat ist nicht f\xFCr diesen Server ausgestellt.";
    const Case cases[] = {
        {"wronghost", PromptAnswer::Yes, wrongHost},
        {"wronghost", PromptAnswer::No, wrongHost},
        {"expired", PromptAnswer::Yes, "Das Zertifikat ist abgelaufen."},
        {"expired", PromptAnswer::No, "Das Zertifikat ist abgelaufen."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + (c.answer == PromptAnswer::Yes ? " accepted" : ""));
        ScriptedPeer peer;
        if (c.answer == PromptAnswer::Yes)
            m_prompter.Script({PromptAnswer::Yes, PromptAnswer::Ok});
        else
            m_prompter.Script({PromptAnswer::No});
        const size_t before = m_prompter.Questions().size();
        ASSERT_TRUE(PollTls(peer, c.kind));
        const auto questions = m_prompter.Questions();
        ASSERT_GT(questions.size(), before);
        const platform::PromptRequest& question = questions[before].request;
        EXPECT_EQ(question.buttons, PromptButtons::YesNo);
        EXPECT_EQ(question.icon, PromptIcon::Warning);
        EXPECT_EQ(question.caption, "Korvex Dalvano 3.0");
        EXPECT_TRUE(question.systemModal);
        EXPECT_EQ(question.owner, &m_main);
        EXPECT_NE(question.text.find("Mailservers 127.0.0.1"), std::string::npos);
        EXPECT_NE(question.text.find(c.problem), std::string::npos) << question.text;
        EXPECT_NE(question.text.find("Ausgestellt von: O=Dalvano Test, CN=Dalvano Test CA\n"),
                  std::string::npos)
            << question.text;
        ASSERT_TRUE(peer.WaitDone(5000));
        if (c.answer == PromptAnswer::Yes)
        {
            ASSERT_EQ(questions.size(), before + 2);
            EXPECT_EQ(questions.back().request.text, CountBox(2));
            EXPECT_EQ(peer.Records().at(0).lines.size(), 4u);
        }
        else
        {
            EXPECT_EQ(questions.size(), before + 1) << "no result, no further box";
            EXPECT_TRUE(peer.Records().at(0).lines.empty()) << "no login was sent";
        }
    }
    EXPECT_EQ(m_main.certificateMessages, 4);
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}

TEST_F(MailCheckTlsTest, TheQuestionShowsTheCertificate)
{
    m_prompter.Script({PromptAnswer::No});
    ASSERT_TRUE(PollTls(m_peer, "expired"));
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    const std::string text = m_prompter.Questions()[0].request.text;
    EXPECT_NE(text.find("Ausgestellt f\xFCr: CN=127.0.0.1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("G\xFCltig vom 01.01.2020 bis 02.01.2020\n"), std::string::npos) << text;
    const std::string fingerprint = FingerprintShown(0);
    ASSERT_EQ(fingerprint.size(), 59u) << text;
    for (size_t i = 0; i < fingerprint.size(); ++i)
        EXPECT_TRUE(i % 3 == 2 ? fingerprint[i] == ':' : std::isxdigit(fingerprint[i]) != 0)
            << fingerprint;
}

TEST_F(MailCheckTlsTest, AnAcceptedFingerprintIsTakenWithoutAQuestion)
{
    // nothing in the program fills the list; a poll started with one takes it
    m_prompter.Script({PromptAnswer::No});
    ASSERT_TRUE(PollTls(m_peer, "wronghost"));
    const std::string hex = FingerprintShown(0);
    ASSERT_EQ(hex.size(), 59u);
    platform::Sha1Digest fingerprint{};
    for (size_t i = 0; i < fingerprint.size(); ++i)
        fingerprint[i] = static_cast<uint8_t>(std::stoi(hex.substr(i * 3, 2), nullptr, 16));
    m_check.m_acceptedFingerprints.push_back(fingerprint);

    ScriptedPeer again;
    ASSERT_TRUE(PollTls(again, "wronghost"));
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{m_prompter.Questions()[0].request.text, CountBox(2)}));
    EXPECT_EQ(m_main.certificateMessages, 1);
}

TEST_F(MailCheckTlsTest, AQuestionOfAPollThatHasEndedIsDropped)
{
    m_main.answerCertificates = false;
    const std::string& certs = Certificates();
    const ScriptedPeer::Tls tls{certs + "/wronghost.pem", certs + "/wronghost.key"};
    ASSERT_TRUE(m_peer.Start(Dialogue("+OK 2\r\n"), 1, &tls));
    m_settings.SetSSLLogin(1);
    PointAt(1, m_peer.Port());
    m_check.Start();
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return m_main.certificateMessages == 1; }));
    ASSERT_TRUE(m_check.m_pSocket);
    EXPECT_EQ(m_check.m_pSocket->PendingCertificate(), m_main.lastCertificate);
    m_check.Stop();
    m_check.AnswerCertificateCheck(m_main.lastCertificate);
    EXPECT_TRUE(m_prompter.Questions().empty());
}

TEST_F(MailCheckTest, APollStartedWhileTheResultBoxIsOpenGoesOn)
{
    // the poll timer falls due while the user has not closed the box yet
    class NestedPrompter : public platform::Prompter
    {
      public:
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
        m_check.Start();
        PumpUntil(m_loop, [&] { return m_peer.Accepted() == 2; });
    };
    const bool done = PollPeer(Dialogue("+OK 1\r\n"), 2);
    platform::SetPrompter(&m_prompter);
    ASSERT_TRUE(done);
    EXPECT_EQ(prompter.texts, (std::vector<std::string>{CountBox(1), CountBox(1)}));
    EXPECT_EQ(Lines(1).size(), 4u) << "the second poll ran to its end";
}
