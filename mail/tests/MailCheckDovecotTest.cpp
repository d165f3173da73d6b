#include "mail/MailCheck.h"

#include "mail/tests/MailTestSupport.h"
#include "tests/peers/DovecotPeer.h"

#include <gtest/gtest.h>

using mailtest::MailFixture;
using peers::DovecotPeer;

namespace
{
// Polls a real POP3 server: dovecot on loopback ports with a mailbox that
// is empty and one that holds three messages.
class MailCheckDovecotTest : public MailFixture
{
  protected:
    void SetUp() override
    {
        if (DovecotPeer::Program().empty())
            GTEST_SKIP() << "dovecot is not installed";
        const std::string& certs = Certificates();
        ASSERT_TRUE(m_dovecot.Start(DALVANO_PEERS_DIR, certs + "/server.pem", certs + "/server.key",
                                    {{"leer", "leer-2005", 0}, {"voll", "Kennwort!3", 3}}))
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

TEST_F(MailCheckDovecotTest, AnEmptyMailbox)
{
    Login("leer", "leer-2005");
    ASSERT_TRUE(Poll());
    ExpectBoxes({kNoMailBox});
}

TEST_F(MailCheckDovecotTest, AFilledMailbox)
{
    Login("voll", "Kennwort!3");
    ASSERT_TRUE(Poll());
    ExpectBoxes({CountBox(3)});
}

TEST_F(MailCheckDovecotTest, AWrongPassword)
{
    Login("voll", "falsch");
    ASSERT_TRUE(Poll());
    ExpectBoxes({kLoginBox});
}

TEST_F(MailCheckDovecotTest, OverTlsWithAGoodCertificate)
{
    Login("voll", "Kennwort!3");
    m_settings.SetSSLLogin(1);
    ASSERT_TRUE(Poll());
    ExpectBoxes({CountBox(3)});
    EXPECT_EQ(m_main.certificateMessages, 0);
    EXPECT_NE(m_dovecot.Log().find("TLS"), std::string::npos) << "the login came over TLS";
}
