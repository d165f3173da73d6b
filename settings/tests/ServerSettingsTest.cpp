/*
 * Checks the endpoints CSettings::GetServer gives for each server role, first with nothing stored
 * and then with host and port values in the machine key. The tests write those values before they
 * make a CSettings object, whose URL getters are then compared with the same hosts and ports. A
 * last test covers URL texts that live in one settings object for the run.
 */
#include "settings/Settings.h"

#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

using platform::Registry;
using platform::RegResult;
using platform::RegRoot;
using platform::ServerEndpoint;
using namespace platform::servers;

namespace
{
class ServerSettingsTest : public testing::Test
{
  protected:
    // A failed ASSERT_EQ in a helper returns from the helper alone; the calling test records the
    // failure and runs on.
    void SetMachine(const char* name, const std::string& text)
    {
        ASSERT_EQ(
            Registry::WriteText(RegRoot::LocalMachine, CRegistry::kMachineKeyPath, name, text),
            RegResult::Success);
    }
    platform::test::TempRoot m_root;
};

ServerEndpoint Server(const platform::ServerAddress& address)
{
    return CSettings::GetServer(address);
}

// One expected row. The role goes into the failure message only, to tell which row of the loop
// failed.
struct Fixed
{
    const char* role;
    ServerEndpoint endpoint;
    const char* scheme;
    uint16_t port;
    const char* path;
};
} // namespace

TEST_F(ServerSettingsTest, DefaultsHaveTheFixedSchemePortAndPath)
{
    const Fixed cases[] = {
        {"reachability", Server(kReachability), "http", 80, "/"},
        {"first page", Server(kFirstPage), "http", 80, "/"},
        {"report", Server(kReport), "https", 443, "/"},
        {"server information", Server(kMessage), "https", 443, "/msg/"},
        {"POP3", Server(kMail), "", 110, ""},
        {"POP3 over TLS", Server(kMailTls), "", 995, ""},
        {"web mail", Server(kWebMail), "https", 443, "/online/"},
        {"maker", Server(kMakerPages), "https", 443, "/"},
        {"help pages", Server(kHelpPages), "https", 443, "/hilfe/"},
        {"update", Server(kUpdate), "https", 443, "/update"},
    };
    for (const Fixed& c : cases)
    {
        EXPECT_EQ(c.endpoint.scheme, c.scheme) << c.role;
        EXPECT_EQ(c.endpoint.port, c.port) << c.role;
        EXPECT_EQ(c.endpoint.path, c.path) << c.role;
        EXPECT_FALSE(c.endpoint.host.empty()) << c.role;
    }
    EXPECT_EQ(Server(kTimeServers).port, 123);
    // The path ends in a slash, so the file name can be appended directly. Port 443 is left out of
    // an https URL, while 18443 below is written out.
    EXPECT_EQ(Server(kMessage).Url() + CSettings::GetServerInfoFileName(),
              "https://msg.korvx.example/msg/msg-3.0.xml");
    EXPECT_EQ(Server(kMail).host, Server(kMailTls).host);
}

TEST_F(ServerSettingsTest, LoopbackPeersByHostAndPort)
{
    SetMachine("MakerWebHost", "127.0.0.1");
    SetMachine("MakerWebPort", "18443");
    SetMachine("UpdateServerHost", "127.0.0.1");
    SetMachine("UpdateServerPort", "18444");
    // One host value serves both mail endpoints, while each has a port value of its own.
    SetMachine("MailServerHost", "127.0.0.1");
    SetMachine("MailServerPort", "18110");
    SetMachine("MailServerTlsPort", "18995");
    SetMachine("TimeServerPort", "18123");
    SetMachine("ReachabilityHost", "127.0.0.1");
    SetMachine("ReachabilityPort", "18080");

    CSettings settings; // the defaults of the run's server information follow them
    EXPECT_EQ(settings.GetUrlOfDay(), "https://127.0.0.1:18443/");
    EXPECT_EQ(settings.GetAutoUpdaterUrl(), "https://127.0.0.1:18444/update");
    EXPECT_EQ(Server(kMail).Url(), "127.0.0.1:18110");
    EXPECT_EQ(Server(kMailTls).Url(), "127.0.0.1:18995");
    EXPECT_EQ(Server(kTimeServers).port, 18123);
    const ServerEndpoint reach = Server(kReachability);
    EXPECT_EQ(reach.host, "127.0.0.1");
    EXPECT_EQ(reach.port, 18080);
    EXPECT_EQ(Server(kReport).host, "report.korvx.example") << "others unchanged";

    // the server information still replaces the built-in addresses for the run
    settings.SetUrlOfDay("https://news.korvx.example/heute");
    // The machine values are still stored here, so this shows that a text set on the object wins
    // over them.
    EXPECT_EQ(settings.GetUrlOfDay(), "https://news.korvx.example/heute");
}

TEST_F(ServerSettingsTest, FurtherServerInformationTexts)
{
    CSettings settings;
    EXPECT_EQ(settings.GetDialerUrl(), "");
    EXPECT_EQ(settings.GetDialerDate(), "");
    EXPECT_EQ(settings.GetProviderCheckUrl(), "");
    EXPECT_EQ(settings.GetTarifMirrorUrl(), "");
    settings.SetDialerUrl("http://download.korvx.example/Dalvano.exe");
    settings.SetProviderCheckUrl("http://speed.korvx.example/test.dat");
    settings.SetTarifMirrorUrl("ftp://mirror.korvx.example/tarif.dat");
    settings.SetDialerDate("2005-12-14 10:00:00");
    // The change to https is seen on reading back; the date and the ftp address come back as they
    // were set.
    EXPECT_EQ(settings.GetDialerUrl(), "https://download.korvx.example/Dalvano.exe");
    EXPECT_EQ(settings.GetProviderCheckUrl(), "https://speed.korvx.example/test.dat");
    EXPECT_EQ(settings.GetTarifMirrorUrl(), "ftp://mirror.korvx.example/tarif.dat")
        << "only http becomes https";
    EXPECT_EQ(settings.GetDialerDate(), "2005-12-14 10:00:00");
    CSettings other;
    EXPECT_EQ(other.GetDialerUrl(), "") << "kept for the run, per object, never stored";
}
