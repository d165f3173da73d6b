/*
 * Checks the task's plain file transfer without a dialog: nginx serves the good downloads,
 * scripted servers play the broken ones. A failing download usually starts over a target that
 * holds "old file", which must still be there afterwards with no temporary file beside it. Other
 * tests cover a lost connection, the proxy from the environment and the rewriting of addresses to
 * https.
 */
#include "OnlineTestSupport.h"

#include "online/TarifUpdateTask.h"
#include "tests/peers/http/ScriptedHttpServer.h"

#include <random>

using online_test::OnlineTest;
using online_test::ReadFile;
using peers::ScriptedAnswer;
using peers::ScriptedHttpServer;

namespace
{
// Well above the largest body here, 54321 bytes, so no download in these tests fails for its size.
constexpr uint64_t kLimit = 1u << 20;

// The fixed seed gives the same bytes on each call, and a shorter result is the start of a longer
// one. Zero bytes and line ends can occur, so a transfer that treats the body as text would show.
std::string RandomBytes(size_t size)
{
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

class OnlineTaskTest : public OnlineTest
{
  protected:
    OnlineTaskTest() : m_task(&m_controller) {}

    // A target that already holds a file, which a failed download must keep.
    std::string OldTarget()
    {
        const std::string target = InstallFile("tarif.sic");
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(platform::AtomicReplace(target, "old file"));
        return target;
    }
    // Nothing but the target in the folder: no temporary file left behind.
    void ExpectOnlyFiles(std::vector<std::string> names)
    {
        std::vector<platform::FolderEntry> entries;
        platform::ListFolder(m_folder, entries);
        std::vector<std::string> found;
        for (const auto& e : entries)
            found.push_back(e.name);
        // Only the expected names are sorted; the comparison relies on ListFolder giving its
        // entries in ascending order.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }

    CTarifUpdateTask m_task;
};

TEST_F(OnlineTaskTest, GoodDownloadsReplaceTheFileWhole)
{
    if (!StartNginx())
        return;
    const std::string body = RandomBytes(54321);
    Publish("tarif.dat", body);
    Publish("exact.dat", RandomBytes(5000)); // ends on an empty read
    const std::string target = OldTarget();
    ASSERT_TRUE(m_task.DownloadFile(m_nginx.HttpsUrl("/tarif.dat"), target, kLimit));
    EXPECT_TRUE(ReadFile(target) == body);
    // Plain http works here: DownloadFile takes the address as it is, unlike DownloadSecureFile.
    ASSERT_TRUE(
        m_task.DownloadFile(m_nginx.HttpUrl("/exact.dat"), InstallFile("exact.dat"), kLimit));
    EXPECT_EQ(ReadFile(InstallFile("exact.dat")).size(), 5000u);
    ExpectOnlyFiles({"tarif.sic", "exact.dat"});
    const auto log = m_nginx.AccessLog(2);
    ASSERT_EQ(log.size(), 2u);
    // Request line, user agent and status, parted by tabs.
    EXPECT_EQ(log[0], "GET /tarif.dat HTTP/1.1\tMicrosoft Internet Browser\t200");
}

TEST_F(OnlineTaskTest, FailedDownloadsKeepTheOldFile)
{
    if (!StartNginx())
        return;
    ScriptedHttpServer cutOff;
    ScriptedAnswer cut;
    cut.body = RandomBytes(3000);
    // Only 3000 of 40000 announced bytes arrive; the shortfall must count as a failure and not as
    // a short file.
    cut.announcedLength = 40000;
    cutOff.SetAnswer(cut);
    ScriptedHttpServer slow;
    ScriptedAnswer dripping;
    dripping.body = RandomBytes(1000);
    dripping.pieceBytes = 100;
    // Longer than the 250 ms receive time-out set below, so the first pause already ends the
    // download.
    dripping.pauseMs = 700;
    slow.SetAnswer(dripping);
    // Needs StartNginx before it, which fills m_certs and makes the test authority trusted. The
    // refusal then comes from the host name or the expiry date, not from an unknown issuer.
    ScriptedHttpServer wrongHost(m_certs->WrongHostCert(), m_certs->WrongHostKey());
    ScriptedHttpServer expired(m_certs->ExpiredCert(), m_certs->ExpiredKey());
    ScriptedAnswer plain;
    plain.body = "should never arrive";
    wrongHost.SetAnswer(plain);
    expired.SetAnswer(plain);
    ScriptedHttpServer serverError;
    ScriptedAnswer error;
    error.status = 500;
    // An error page has a body too, which must not end up in the target.
    error.body = "internal error page";
    serverError.SetAnswer(error);
    ASSERT_TRUE(cutOff.Ok() && slow.Ok() && wrongHost.Ok() && expired.Ok() && serverError.Ok());

    m_task.SetTimeouts({2000, 250});
    const struct
    {
        const char* what;
        std::string url;
    } cases[] = {
        {"404", m_nginx.HttpsUrl("/missing.dat")},
        {"500", serverError.Url("/tarif.dat")},
        {"cut-off body", cutOff.Url("/tarif.dat")},
        {"slow body", slow.Url("/tarif.dat")},
        {"wrong-host certificate", wrongHost.Url("/tarif.dat")},
        {"expired certificate", expired.Url("/tarif.dat")},
        {"no scheme", "127.0.0.1:1/tarif.dat"},
    };
    for (const auto& c : cases)
    {
        const std::string target = OldTarget();
        EXPECT_FALSE(m_task.DownloadFile(c.url, target, kLimit)) << c.what;
        EXPECT_EQ(ReadFile(target), "old file") << c.what;
        ExpectOnlyFiles({"tarif.sic"});
    }
    // The certificate is refused during the handshake, before a request is sent.
    EXPECT_TRUE(wrongHost.Requests().empty());
    EXPECT_TRUE(expired.Requests().empty());
}

TEST_F(OnlineTaskTest, NothingIsOpenedOrTouchedWithoutTheConnection)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.SetAnswer({200, {}, "body"});
    struct Case
    {
        const char* what;
        bool connected;
        // How many connection queries still succeed, -1 for no limit. With 1 the first query says
        // connected and the second says gone.
        int dropAfter;
    };
    const Case cases[] = {
        {"offline", false, -1},
        {"gone after the session opened", true, 1},
    };
    for (const Case& c : cases)
    {
        m_controller.connected = c.connected;
        m_controller.dropAfter = c.dropAfter;
        // The count runs on through both downloads of a case, so it starts at zero for each case.
        // With dropAfter 1 the first download loses the line midway and the second finds it gone
        // from the start.
        m_controller.asked = 0;
        EXPECT_FALSE(m_task.DownloadFile(server.Url("/x"), InstallFile("new.dat"), kLimit))
            << c.what;
        EXPECT_FALSE(platform::FileExists(InstallFile("new.dat"))) << c.what;
        const std::string target = OldTarget();
        EXPECT_FALSE(m_task.DownloadFile(server.Url("/x"), target, kLimit)) << c.what;
        EXPECT_EQ(ReadFile(target), "old file") << c.what;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(OnlineTaskTest, DownloadsUseTheEnvironmentsProxy)
{
    ScriptedHttpServer proxy;
    ASSERT_TRUE(proxy.Ok());
    proxy.SetAnswer({200, {}, "through the proxy"});
    setenv("http_proxy", proxy.Url("").c_str(), 1);
    // Names under .example are reserved and belong to no real host, so the body can only have come
    // through the proxy.
    ASSERT_TRUE(
        m_task.DownloadFile("http://tarif.example/tarif.dat", InstallFile("via.dat"), kLimit));
    EXPECT_EQ(ReadFile(InstallFile("via.dat")), "through the proxy");
    const auto heads = proxy.Requests();
    ASSERT_EQ(heads.size(), 1u);
    // A proxy gets the full address in the request line, where a direct server would see only the
    // path.
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")),
              "GET http://tarif.example/tarif.dat HTTP/1.1");
    EXPECT_EQ(ScriptedHttpServer::HeaderOf(heads[0], "User-Agent"), "Microsoft Internet Browser");
}

TEST_F(OnlineTaskTest, SecureAddressesAreHttpsOnly)
{
    // The scheme is matched in either case: http becomes https, https stays as written, and
    // anything else, a missing scheme included, gives an empty string.
    const struct
    {
        const char* url;
        const char* secure;
    } cases[] = {
        {"https://host/tarif.dat", "https://host/tarif.dat"},
        {"http://host/tarif.dat", "https://host/tarif.dat"},
        {"HTTP://host/a", "https://host/a"},
        {"HTTPS://host/a", "HTTPS://host/a"},
        {"ftp://host/tarif.dat", ""},
        {"file:///etc/passwd", ""},
        {"host/tarif.dat", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(COnlineTask::SecureUrl(c.url), c.secure) << c.url;

    // an http address is fetched as https: a plain server never sees it
    ScriptedHttpServer plain;
    ASSERT_TRUE(plain.Ok());
    plain.SetAnswer({200, {}, "plain"});
    m_task.SetTimeouts({1000, 1000});
    // The plain server cannot answer a TLS handshake, so the download has to fail rather than fall
    // back to http.
    EXPECT_FALSE(m_task.DownloadSecureFile(plain.Url("/tarif.dat"), InstallFile("s.dat"), kLimit));
    EXPECT_FALSE(platform::FileExists(InstallFile("s.dat")));
}
} // namespace
