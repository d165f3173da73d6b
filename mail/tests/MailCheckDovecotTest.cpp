/*
 * Polls an installed dovecot without and with TLS, to see how a poll ends when a real server words
 * the replies. SetUp starts the server and aims the settings at its two ports; a test then stores
 * a login, switches TLS off or on, polls and compares the message boxes. The server's log goes
 * into the failure messages and shows whether the logins took place.
 */
#include "mail/MailCheck.h"

#include "mail/tests/MailTestSupport.h"
#include "tests/peers/DovecotPeer.h"

#include <gtest/gtest.h>

using mailtest::MailFixture;
using peers::DovecotPeer;

namespace
{
// Polls a real POP3 server: dovecot on loopback ports with a mailbox that
// holds three messages.
class MailCheckDovecotTest : public MailFixture
{
  protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and marks the test as skipped, so a machine without
        // dovecot reports no failure.
        if (DovecotPeer::Program().empty())
            GTEST_SKIP() << "dovecot is not installed";
        const std::string& certs = Certificates();
        ASSERT_TRUE(m_dovecot.Start(DALVANO_PEERS_DIR, certs + "/server.pem", certs + "/server.key",
                                    {{"voll", "Kennwort!3", 3}}))
            << m_dovecot.Error();
        PointAt(m_dovecot.Port(), m_dovecot.TlsPort());
    }
    void Login(const std::string& user, const std::string& password)
    {
        m_settings.SetPOP3Postfach(user);
        m_settings.SetDefaultBit(password);
    }
    void ExpectBoxes(const std::vector<std::string>& boxes)
    {
        EXPECT_EQ(Boxes(), boxes) << m_dovecot.Log();
    }

    DovecotPeer m_dovecot;
};
} // namespace

// The server knows no NEW: it logs the user in and refuses the count, and
// the poll ends without a word.
TEST_F(MailCheckDovecotTest, ALoginWhoseCountIsRefusedEndsSilently)
{
    for (const bool tls : {false, true})
    {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        Login("voll", "Kennwort!3");
        m_settings.SetSSLLogin(tls ? 1 : 0);
        ASSERT_TRUE(Poll());
        ExpectBoxes({});
        EXPECT_TRUE(m_check.m_bFirstResult) << "no result came";
    }
    const std::string log = m_dovecot.Log();
    size_t logins = 0;
    // Each search resumes one character past the last hit, so the same log entry is not counted
    // twice.
    for (size_t at = 0; (at = log.find("Login: user=<voll>", at)) != std::string::npos; ++at)
        ++logins;
    EXPECT_EQ(logins, 2u) << log;
    EXPECT_NE(log.find("TLS"), std::string::npos) << "one login came over TLS: " << log;
}

TEST_F(MailCheckDovecotTest, AWrongPassword)
{
    for (const bool tls : {false, true})
    {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        Login("voll", "falsch");
        m_settings.SetSSLLogin(tls ? 1 : 0);
        // Boxes pile up over both rounds, so only the growth belongs to this poll: from 0 to 1 in
        // plain, from 1 to 2 over TLS.
        const size_t before = Boxes().size();
        ASSERT_TRUE(Poll());
        ASSERT_EQ(Boxes().size(), before + 1) << m_dovecot.Log();
        EXPECT_EQ(Boxes().back(), kLoginBox);
    }
}
