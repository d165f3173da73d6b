#include "connection/tests/ControllerTestSupport.h"
#include "online/tests/OnlineTestSupport.h"

#include "mail/MailCheck.h"
#include "online/OnlineJobs.h"
#include "online/ServerInfo.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/net/TlsLayer.h"
#include "platform/net/tests/SocketTestSupport.h"
#include "tariffs/TarifScramble.h"
#include "tests/peers/DovecotPeer.h"
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/TestCertificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace connection_test;

namespace
{
// Wraps the elements in an info document and scrambles it in place. Tests use it both for the
// bytes they publish and for the local copy they expect, so both sides of that comparison are
// scrambled.
std::string ServerDocument(const std::string& inner)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<info>\n" + inner + "</info>\n";
    ScrambleTarif(xml);
    return xml;
}

// A match on part of one line is enough, so callers can leave out what varies, such as the end of
// a query string. An empty list contains nothing.
bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line)
                       { return line.find(part) != std::string::npos; });
}

// The controller with the real online jobs and mailbox poll; every server
// they reach is on loopback: a closed port unless a test starts its peer.
class ControllerOnlineJobsTest : public ControllerTest
{
  protected:
    void SetUp() override
    {
        auto providers = DefaultProviders();
        providers.push_back(kFirstPageProvider);
        for (const char* host : {"MessageServerHost", "FirstPageHost", "MailServerHost"})
            WriteMachineValue(host, "127.0.0.1");
        for (const char* port :
             {"MessageServerPort", "FirstPagePort", "MailServerPort", "MailServerTlsPort"})
            WriteMachineValue(port, std::to_string(m_closed.Port()));
        // Mail poll and provider check start switched off; a test that wants one turns it on
        // before it connects.
        WriteUserValue("POP3", "0");
        WriteUserValue("ProviderCheck", "0");
        Start(providers, false);
        // Jobs and controller need each other: the jobs get the controller, and the controller
        // gets plain pointers to the fixture's members. Both are linked before Initialize.
        m_jobs.SetController(m_controller.get());
        m_controller->SetOnlineTasks(&m_jobs);
        m_controller->SetMailPoll(&m_check);
        ASSERT_TRUE(m_controller->Initialize()) << BoxTexts();
        // Installed last, so m_log holds no lines from Start or Initialize.
        m_savedSink =
            platform::SetLogSink([this](const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        // The sink captures this fixture and must be gone before the fixture is.
        platform::SetLogSink(m_savedSink);
        // The jobs and the mail check are members of this class and are destroyed before the
        // inherited controller, which must not keep pointers to them.
        m_controller->SetOnlineTasks(nullptr);
        m_controller->SetMailPoll(nullptr);
        // The roots file is set for the whole process, so it is reset here for the next test.
        platform::TlsLayer::SetTrustedRootsFile({});
    }

    // On false the calling test returns at once, without its checks.
    bool StartNginx()
    {
        if (!online_test::StartTrustedNginx(m_root, m_nginx, m_certs, m_trust))
            return false;
        const std::string http = m_nginx.HttpUrl("");
        WriteMachineValue("FirstPagePort", http.substr(http.rfind(':') + 1));
        WriteMachineValue("MessageServerPort", std::to_string(m_nginx.HttpsPort()));
        return true;
    }
    void Publish(const std::string& name, const std::string& bytes)
    {
        online_test::PublishOn(m_nginx, name, bytes);
    }
    // Connects, lets the jobs and their one-shot timers run, and hangs up.
    void ConnectRunHangUp(const char* provider)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(ConnectTo(provider)) << BoxTexts();
        Run(1.5);
        m_controller->HangUp();
    }

    LoopbackPort m_closed{false};
    COnlineJobs m_jobs;
    CMailCheck m_check{&m_settings, &m_main, &m_loop};
    std::vector<std::string> m_log;
    platform::LogSink m_savedSink;
    peers::NoProxyEnvironment m_noProxy;
    const peers::TestCertificates* m_certs = nullptr;
    std::optional<peers::TrustTestAuthority> m_trust;
    peers::NginxPeer m_nginx;
};
} // namespace

TEST_F(ControllerOnlineJobsTest, ServerInformationAndFirstPageFromTheLoopbackServer)
{
    if (!StartNginx())
        return;
    Publish("msg/msg-3.0.xml", ServerDocument(" <tip typ=\"daily\">Heute sparen</tip>\n"
                                              " <tip typ=\"tarifupdate\">Neue Tarife</tip>\n"));
    Publish("flubber", "erste Seite");
    m_controller->SetAfterDll(true); // shows the fresh tip of the day
    ConnectRunHangUp("id-8");

    const auto log = m_nginx.AccessLog(2);
    EXPECT_TRUE(Contains(log, "GET /flubber HTTP/1.1\tMicrosoft Internet Browser\t200"))
        << testing::PrintToString(log);
    // The request carries a slash and a query behind the published name; the check stops before
    // the version's value.
    EXPECT_TRUE(Contains(log, "GET /msg/msg-3.0.xml/?version=")) << testing::PrintToString(log);
    EXPECT_TRUE(m_controller->GetServerInfoFetched());
    EXPECT_EQ(m_settings.GetDailyTip(), "Heute sparen");
    // The tariff tip is not shown, as no tariff data was installed.
    EXPECT_EQ(m_dialogs.infos, std::vector<std::string>{"Heute sparen"});
    std::string copy;
    EXPECT_TRUE(
        platform::ReadWholeFile(platform::JoinPath(m_folder, CServerInfo::kLocalFile), copy));
    EXPECT_EQ(copy, ServerDocument(" <tip typ=\"daily\">Heute sparen</tip>\n"
                                   " <tip typ=\"tarifupdate\">Neue Tarife</tip>\n"));

    // the second connection of the day reads no server information
    ConnectRunHangUp("id-8");
    EXPECT_FALSE(m_controller->GetServerInfoFetched());
    // The log keeps growing: two requests from the first connection and one from the second make
    // three.
    EXPECT_EQ(m_nginx.AccessLog(3).size(), 3u); // the first page only
}

TEST_F(ControllerOnlineJobsTest, UnreachableServersLeaveTheJobsGoingOn)
{
    WriteUserValue("POP3", "1");
    // Not ConnectRunHangUp, because the timers are checked while the line still stands.
    ASSERT_TRUE(ConnectTo("id-1")) << BoxTexts();
    Run(1.5);
    EXPECT_FALSE(m_controller->GetServerInfoFetched());
    // the sequence reached its end: the mailbox poll armed, the window hidden
    EXPECT_TRUE(HasMainTimer(IDT_MAIL_POLL));
    EXPECT_EQ(m_main.CountTimer(IDT_TO_TRAY), 1u);
    EXPECT_TRUE(Boxes().empty()) << BoxTexts();
    // the password prompt was cancelled (no one answered it): no request went out
    EXPECT_FALSE(Contains(m_main.statusLines, "Sende POP3 Request"))
        << testing::PrintToString(m_main.statusLines);
    m_controller->HangUp();
}

// No SetParent here, so the jobs have no window to download in. Each of the two connections
// reaches one of the jobs that need it, and m_log keeps the lines of both.
TEST_F(ControllerOnlineJobsTest, WithoutTheDownloadWindowTheTariffUpdateIsLeftOut)
{
    if (!StartNginx())
        return;
    Publish("msg/msg-3.0.xml", ServerDocument(" <date typ=\"tarif\">01.01.2026 08:00:00</date>\n"
                                              " <url typ=\"tarif\">" +
                                              m_nginx.HttpsUrl("/tarif.dat") + "</url>\n"));
    WriteUserValue("ProviderCheck", "1");
    ConnectRunHangUp("id-1"); // the speed test
    WriteUserValue("ProviderCheck", "0");
    m_settings.SetCheckTarif("");
    ConnectRunHangUp("id-1"); // the tariff update
    // The announced date is stored even though nothing was downloaded.
    EXPECT_EQ(m_settings.GetTarifDate(), "01.01.2026 08:00:00");
    EXPECT_TRUE(Contains(m_log, "Anbieter-Test ausgelassen")) << testing::PrintToString(m_log);
    EXPECT_TRUE(Contains(m_log, "Tarif-Update ausgelassen")) << testing::PrintToString(m_log);
    EXPECT_TRUE(Boxes().empty()) << BoxTexts(); // no download was offered
    EXPECT_FALSE(Contains(m_nginx.AccessLog(), "/tarif.dat"));
}

TEST_F(ControllerOnlineJobsTest, MailboxPollReachesTheMailServer)
{
    if (peers::DovecotPeer::Program().empty())
        GTEST_SKIP() << "dovecot is not installed";
    const peers::TestCertificates* certs = peers::GetTestCertificates();
    ASSERT_NE(certs, nullptr);
    platform::TlsLayer::SetTrustedRootsFile(certs->folder + "/ca.pem");
    peers::DovecotPeer dovecot;
    ASSERT_TRUE(dovecot.Start(DALVANO_PEERS_DIR, certs->folder + "/server.pem",
                              certs->folder + "/server.key", {{"voll", "Kennwort!3", 3}}))
        << dovecot.Error();
    WriteMachineValue("MailServerPort", std::to_string(dovecot.Port()));
    WriteUserValue("POP3", "1");
    // Only the plain port was pointed at the peer; MailServerTlsPort is still the closed one.
    m_settings.SetSSLLogin(0);
    m_settings.SetPOP3Postfach("voll");
    m_settings.SetPOPSpeichern("1");
    // Mailbox and password match the account given to the peer, so the poll need not ask for one
    // as it does with unreachable servers.
    m_settings.SetDefaultBit("Kennwort!3");

    ASSERT_TRUE(ConnectTo("id-1")) << BoxTexts();
    // the server logs the user in; it knows no NEW, so the poll ends without a word
    EXPECT_TRUE(platform::test::PumpUntil(
        m_loop,
        [&] {
            // Both conditions are needed: the poll is also idle before it starts, and the login is
            // logged while it may still be running.
            return !m_check.IsPolling() &&
                   dovecot.Log().find("Login: user=<voll>") != std::string::npos;
        },
        10000))
        << dovecot.Log();
    EXPECT_EQ(BoxTexts(), "") << dovecot.Log();
    EXPECT_TRUE(HasMainTimer(IDT_MAIL_POLL));
    EXPECT_TRUE(Contains(m_main.statusLines, "Sende POP3 Request"));
    m_controller->HangUp();
}

TEST_F(ControllerOnlineJobsTest, WithTheDownloadWindowTheTariffUpdateInstallsTheNewData)
{
    if (!StartNginx())
        return;
    online_test::FakeMainDialog window;
    m_jobs.SetParent(&window);
    Publish("msg/msg-3.0.xml", ServerDocument(" <date typ=\"tarif\">01.01.2026 08:00:00</date>\n"
                                              " <url typ=\"tarif\">" +
                                              m_nginx.HttpsUrl("/tarif.dat") +
                                              "</url>\n"
                                              " <tip typ=\"tarifupdate\">Neue Tarife</tip>\n"));
    Publish("tarif.dat",
            online_test::Scrambled(online_test::TarifXml({1, 2, 3, 4, 5, 6}, "01.01.2026", 40000)));
    m_prompter.Script({platform::PromptAnswer::Yes});
    ConnectRunHangUp("id-1");
    // The window is local to this test, so the jobs must let go of it before it is destroyed.
    m_jobs.SetParent(nullptr);

    // The scripted Yes was the only answer asked for.
    EXPECT_EQ(m_prompter.Unscripted(), 0u) << BoxTexts();
    EXPECT_TRUE(Contains(m_nginx.AccessLog(2), "GET /tarif.dat HTTP/1.1"));
    EXPECT_EQ(window.views.size(), 1u);
    // With the data installed, the announced date becomes that of the current tariff, and only now
    // is the tariff tip shown.
    EXPECT_EQ(m_settings.GetCurrentTarif(), "01.01.2026 08:00:00");
    EXPECT_EQ(m_dialogs.infos, std::vector<std::string>{"Neue Tarife"});
    EXPECT_FALSE(Contains(m_log, "ausgelassen")) << testing::PrintToString(m_log);
}
