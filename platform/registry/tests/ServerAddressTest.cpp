/*
 * Checks how a server's address is made up: ResolveServer takes a built-in ServerAddress, lets the
 * host and port settings stored under a machine key override it, and gives an endpoint whose Url()
 * is compared as text. The tests go from no settings through usable ones to unusable ones, which
 * must fall back to the built-in values. Settings are written through the registry and take effect
 * at the next ResolveServer call.
 */
#include "platform/registry/ServerAddress.h"
#include "platform/registry/Registry.h"

#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{
const char* const kKey = "Software\\KORVX\\Dalvano2.0";

class ServerAddressTest : public testing::Test
{
  protected:
    // An assertion that fails here leaves only this function; the test goes on with the setting
    // missing.
    void Set(const char* name, const std::string& text)
    {
        ASSERT_EQ(Registry::WriteText(RegRoot::LocalMachine, kKey, name, text), RegResult::Success);
    }
    test::TempRoot m_root;
};
} // namespace

TEST_F(ServerAddressTest, AFreshMachineHasTheBuiltInAddresses)
{
    struct Case
    {
        const ServerAddress& address;
        const char* url;
    };
    // Addresses with a scheme appear without a port when it is the scheme's own; the mail servers
    // have no scheme and show host and port.
    const Case cases[] = {
        {servers::kReachability, "http://www.korvx.example/"},
        {servers::kFirstPage, "http://www.morvena.example/"},
        {servers::kReport, "https://report.korvx.example/"},
        {servers::kMessage, "https://msg.korvx.example/msg/"},
        {servers::kMail, "pop3.mailvork.example:110"},
        {servers::kMailTls, "pop3.mailvork.example:995"},
        {servers::kWebMail, "https://webmail.mailvork.example/online/"},
        {servers::kMakerPages, "https://www.korvx.example/"},
        {servers::kHelpPages, "https://www.korvx.example/hilfe/"},
        {servers::kUpdate, "https://update.korvx.example/update"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveServer(c.address, kKey).Url(), c.url);
    const ServerEndpoint time = ResolveServer(servers::kTimeServers, kKey);
    EXPECT_EQ(time.port, 123);
    EXPECT_EQ(time.host, "") << "the time servers come from their list";
}

TEST_F(ServerAddressTest, HostAndPortAreMachineSettings)
{
    Set("MessageServerHost", "127.0.0.1");
    Set("MessageServerPort", "8443");
    const ServerEndpoint message = ResolveServer(servers::kMessage, kKey);
    EXPECT_EQ(message.host, "127.0.0.1");
    EXPECT_EQ(message.port, 8443);
    EXPECT_EQ(message.Url(), "https://127.0.0.1:8443/msg/");

    // Only the port is set, so the host stays the built-in one: each of the two settings works
    // without the other.
    Set("ReachabilityPort", "8080");
    EXPECT_EQ(ResolveServer(servers::kReachability, kKey).Url(), "http://www.korvx.example:8080/");
    Set("UpdateServerHost", "localhost");
    Set("UpdateServerPort", "443");
    EXPECT_EQ(ResolveServer(servers::kUpdate, kKey).Url(), "https://localhost/update")
        << "the scheme's own port is not written";

    // both POP3 ports go to the one mail host
    Set("MailServerHost", "127.0.0.1");
    Set("MailServerTlsPort", "9995");
    EXPECT_EQ(ResolveServer(servers::kMail, kKey).Url(), "127.0.0.1:110");
    EXPECT_EQ(ResolveServer(servers::kMailTls, kKey).Url(), "127.0.0.1:9995");

    Set("TimeServerPort", "10123");
    EXPECT_EQ(ResolveServer(servers::kTimeServers, kKey).port, 10123);

    // An IPv6 address is stored bare; Url() adds the brackets, without which its colons would run
    // into the port.
    Set("WebMailHost", "::1");
    Set("WebMailPort", "8444");
    EXPECT_EQ(ResolveServer(servers::kWebMail, kKey).Url(), "https://[::1]:8444/online/");
}

TEST_F(ServerAddressTest, UnusableSettingsKeepTheDefaults)
{
    // Each would change the meaning of a URL or cannot stand in a host name: a path, a user part,
    // a query, a fragment, blanks, control or non-ASCII bytes.
    for (const char* host : {"", " ", "evil.example/path", "user@evil.example", "a b",
                             "evil.example?x", "evil.example#x", "\x01host", "h\xE4st"})
    {
        Set("ReportServerHost", host);
        EXPECT_EQ(ResolveServer(servers::kReport, kKey).host, "report.korvx.example") << host;
    }
    // 0 and 65536 lie just outside the range of ports; " 80" and "+80" would pass a lenient number
    // parser, so digits alone are accepted.
    for (const char* port : {"", "0", "65536", "12a", "-1", " 80", "+80", "999999"})
    {
        Set("ReportServerPort", port);
        EXPECT_EQ(ResolveServer(servers::kReport, kKey).port, 443) << port;
    }
    // The highest port still counts, one below the 65536 refused above.
    Set("ReportServerPort", "65535");
    EXPECT_EQ(ResolveServer(servers::kReport, kKey).port, 65535);
}

TEST(ServerAddress, UsableHosts)
{
    EXPECT_TRUE(IsUsableHost("www.korvx.example"));
    EXPECT_TRUE(IsUsableHost("127.0.0.1"));
    EXPECT_TRUE(IsUsableHost("::1"));
    // One character more than the 253 a DNS name can have.
    EXPECT_FALSE(IsUsableHost(std::string(254, 'a')));
    EXPECT_FALSE(IsUsableHost("a\\b"));
}
