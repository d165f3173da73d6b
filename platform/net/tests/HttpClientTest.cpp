/*
 * Checks the HTTP client from opening a URL to the last byte of its body. Real documents come from
 * nginx, while misbehaving servers (cut off, stalled, trickling, oversized, redirecting) are
 * played by ScriptedHttpServer. A test opens a session, lets OpenUrl give a request or nullptr,
 * and drains it with ReadBody. A failure can therefore surface at two points: in the session when
 * no request came about, or in the request while its body is read. The fixture holds the trust in
 * the test authority, which has to stand whenever an HTTPS request is meant to succeed.
 */
#include "platform/base/Files.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSession.h"
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/ScriptedHttpServer.h"
#include "tests/peers/http/TestCertificates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <vector>

using peers::ScriptedAnswer;
using peers::ScriptedHttpServer;
using platform::HttpProxy;
using platform::HttpRequest;
using platform::HttpSession;
using platform::HttpTimeouts;
using platform::HttpUrlOptions;

namespace
{
// Compared with what arrives at the servers, both in nginx's access log and in the User-Agent
// header.
constexpr const char* kAgent = "Microsoft Internet Browser";

std::string RandomBytes(size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated, and different
    // seeds keep the documents apart.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// When ok is false, bytes still holds what was read before the failure.
struct Body
{
    bool ok = false;
    std::string bytes;
};

// Reads the whole body in pieces of `piece` bytes, as the online tasks do;
// a short read ends it.
Body ReadBody(HttpRequest& request, size_t piece = 100)
{
    Body body;
    std::string buffer(piece, '\0');
    for (;;)
    {
        size_t got = 0;
        if (!request.Read(buffer.data(), piece, got))
            return body;
        body.bytes.append(buffer.data(), got);
        // With pieces of 100, a body of 12345 bytes takes 123 full reads and ends on one of 45.
        // One of 3000 takes 30 full reads and needs a 31st that gives 0.
        if (got < piece)
            break;
    }
    body.ok = true;
    return body;
}

class HttpClientTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_certs = peers::GetTestCertificates();
        ASSERT_NE(m_certs, nullptr) << "tests/peers/make-certs failed";
        // Has to come before a test opens its first HTTPS address, as the servers' certificates
        // come from the test authority.
        m_trust.emplace(*m_certs);
    }

    // Gives nullptr when the session cannot be opened; the time-outs are set before the caller can
    // start a request.
    std::unique_ptr<HttpSession> Session(HttpProxy proxy = HttpProxy::System,
                                         HttpTimeouts timeouts = {5000, 5000})
    {
        auto session = HttpSession::Open(kAgent, proxy);
        if (session)
            session->SetTimeouts(timeouts);
        return session;
    }

    // Starts nginx over a folder of documents below the test's root; false
    // when the test is skipped (no nginx) or failed.
    bool StartNginx()
    {
        if (!peers::NginxPeer::Installed())
        {
            // GTEST_SKIP returns from the function it stands in without a value, which a bool
            // function does not allow. The lambda takes that return, so the caller must still
            // leave the test on false.
            [] { GTEST_SKIP() << "nginx is not installed"; }();
            return false;
        }
        const std::string root = platform::RootDir();
        const bool started = m_nginx.Start(root + "/nginx", root + "/documents", *m_certs);
        // A check of the ASSERT kind would not compile in a function that returns bool, so the
        // failure is noted here and passed on by the result.
        EXPECT_TRUE(started) << m_nginx.ErrorLog();
        return started;
    }
    void Publish(const std::string& name, const std::string& bytes)
    {
        // Stops only this helper on failure, not the test that called it. The folder part of the
        // name must exist already.
        ASSERT_TRUE(platform::AtomicReplace(m_nginx.Documents() + "/" + name, bytes));
    }

    peers::NoProxyEnvironment m_noProxy;
    const peers::TestCertificates* m_certs = nullptr;
    // Optional so that a test can withdraw the trust with reset while it runs and put it back with
    // emplace.
    std::optional<peers::TrustTestAuthority> m_trust;
    peers::NginxPeer m_nginx;
};

TEST_F(HttpClientTest, DownloadsWholeBodiesOverHttpAndHttps)
{
    if (!StartNginx())
        return;
    // a multiple of the piece size ends on an empty read; the large one
    // outruns the reader, so the transfer pauses and resumes on the way
    const std::string exact = RandomBytes(3000, 1);
    const std::string odd = RandomBytes(12345, 2);
    const std::string large = RandomBytes(1500000, 3);
    Publish("exact.bin", exact);
    Publish("odd.bin", odd);
    Publish("large.bin", large);
    Publish("empty.bin", "");
    struct Case
    {
        std::string url;
        const std::string* bytes;
    };
    const std::string none;
    // The table points at the strings above instead of copying 1.5 million bytes, so they must
    // live as long as it does.
    const Case cases[] = {
        {m_nginx.HttpUrl("/exact.bin"), &exact}, {m_nginx.HttpsUrl("/exact.bin"), &exact},
        {m_nginx.HttpUrl("/odd.bin"), &odd},     {m_nginx.HttpsUrl("/large.bin"), &large},
        {m_nginx.HttpsUrl("/empty.bin"), &none},
    };
    auto session = Session();
    ASSERT_NE(session, nullptr);
    for (const Case& c : cases)
    {
        auto request = session->OpenUrl(c.url);
        ASSERT_NE(request, nullptr) << c.url << ": " << session->LastError();
        EXPECT_EQ(request->StatusCode(), 200) << c.url;
        const Body body = ReadBody(*request);
        EXPECT_TRUE(body.ok) << c.url << ": " << request->ErrorText();
        // Compared inside EXPECT_TRUE, so that a mismatch prints the size and not the binary
        // bodies themselves.
        EXPECT_TRUE(body.bytes == *c.bytes) << c.url << ": " << body.bytes.size() << " bytes";
    }
    // Each of the five cases makes one request, so five lines are due.
    const auto log = m_nginx.AccessLog(std::size(cases));
    ASSERT_EQ(log.size(), std::size(cases));
    // The line holds protocol, agent and status next to each other, separated by tabs; the log
    // format of the nginx peer has to keep that order.
    for (const std::string& line : log)
        EXPECT_NE(line.find(std::string("HTTP/1.1\t") + kAgent + "\t200"), std::string::npos)
            << line;
}

TEST_F(HttpClientTest, NotFoundGivesTheStatusWithItsPage)
{
    if (!StartNginx())
        return;
    auto session = Session();
    auto request = session->OpenUrl(m_nginx.HttpsUrl("/missing.dat"));
    ASSERT_NE(request, nullptr) << session->LastError();
    // An error status is still an answer: OpenUrl gives a request, and the error page can be read
    // like any other body.
    EXPECT_EQ(request->StatusCode(), 404);
    const Body body = ReadBody(*request);
    EXPECT_TRUE(body.ok);
    EXPECT_NE(body.bytes.find("404"), std::string::npos);
}

TEST_F(HttpClientTest, DocumentNameWithSlashAfterIt)
{
    if (!StartNginx())
        return;
    // Publish writes into this folder, so it has to be there first.
    platform::MakeDirectories(m_nginx.Documents() + "/msg");
    Publish("msg/msg-3.0.xml", "<info/>");
    auto session = Session();
    // The slash after the name makes the document look like a folder. The server must still answer
    // with the file itself.
    auto request = session->OpenUrl(m_nginx.HttpsUrl("/msg/msg-3.0.xml/?version=3.0&time=1"));
    ASSERT_NE(request, nullptr) << session->LastError();
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(ReadBody(*request).bytes, "<info/>");
}

TEST_F(HttpClientTest, CutOffBodyFailsTheRead)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Ok());
    ScriptedAnswer answer;
    answer.body = RandomBytes(4000, 4);
    // 10000 bytes are promised and 4000 sent, so the end of the connection leaves 6000 missing.
    // That must count as an error and not as a short body.
    answer.announcedLength = 10000;
    server.SetAnswer(answer);
    auto session = Session();
    auto request = session->OpenUrl(server.Url("/tarif.dat"));
    ASSERT_NE(request, nullptr) << session->LastError();
    const Body body = ReadBody(*request);
    EXPECT_FALSE(body.ok);
    EXPECT_FALSE(request->ErrorText().empty());
    // what came before the cut was handed out; nothing after it
    EXPECT_EQ(body.bytes, answer.body.substr(0, body.bytes.size()));
}

TEST_F(HttpClientTest, ReceiveTimeOutBetweenPiecesOfTheBody)
{
    struct Case
    {
        uint32_t pauseMs;
        uint32_t receiveMs;
        bool whole;
    };
    const Case cases[] = {
        {600, 200, false}, // a server that stops sending for longer than the limit
        {20, 1000, true},  // slow, but every piece within the limit
    };
    for (const Case& c : cases)
    {
        ScriptedHttpServer server;
        ASSERT_TRUE(server.Ok());
        ScriptedAnswer answer;
        answer.body = RandomBytes(500, 5);
        // The 500 bytes make five pieces. Pauses of 600 ms break the limit of 200 ms at the first
        // gap, while pauses of 20 ms stay far below 1000 ms.
        answer.pieceBytes = 100;
        answer.pauseMs = c.pauseMs;
        server.SetAnswer(answer);
        auto session = Session(HttpProxy::System, {2000, c.receiveMs});
        auto request = session->OpenUrl(server.Url("/slow"));
        ASSERT_NE(request, nullptr) << session->LastError();
        const Body body = ReadBody(*request);
        EXPECT_EQ(body.ok, c.whole) << c.pauseMs << " ms pauses";
        // How much arrives before a time-out is a matter of timing, so only a whole body is
        // compared.
        if (c.whole)
        {
            EXPECT_EQ(body.bytes, answer.body);
        }
    }
}

TEST_F(HttpClientTest, ServerThatAnswersNothingMoreTimesOut)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Ok());
    ScriptedAnswer answer;
    answer.announcedLength = 100; // the head, then silence
    answer.stallAfterBody = true;
    server.SetAnswer(answer);
    auto session = Session(HttpProxy::System, {2000, 300});
    auto request = session->OpenUrl(server.Url("/stall"));
    // Both outcomes are right. Either the head is enough for a request and the read then fails, or
    // OpenUrl itself runs into the limit and its message names the 300 ms.
    if (request)
    {
        EXPECT_FALSE(ReadBody(*request).ok);
    }
    else
    {
        EXPECT_NE(session->LastError().find("300 ms"), std::string::npos) << session->LastError();
    }
}

TEST_F(HttpClientTest, AServerThatKeepsSendingALittleCannotHoldARequest)
{
    // each would take ten seconds, sending something well within the receive time-out
    struct Case
    {
        const char* what;
        ScriptedAnswer answer;
        platform::HttpSize size;
        bool whole;
    };
    // The small document comes at 8000 bytes per 200 ms, far above the floor, but its 400000 bytes
    // need 10 seconds against the 1500 ms allowed. The large file needs ten pieces, about 2
    // seconds. That is also more than 1500 ms, so it passes only because it is not marked small.
    const Case cases[] = {
        {"a header line every 250 ms", peers::TrickledHeadAnswer(40, 250),
         platform::HttpSize::Large, false},
        {"a body byte every 250 ms", peers::DrippingAnswer(RandomBytes(40, 6), 1, 250),
         platform::HttpSize::Large, false},
        // fast enough, but a small document must come whole within its time
        {"a small document that never ends",
         peers::DrippingAnswer(RandomBytes(400000, 7), 8000, 200), platform::HttpSize::Small,
         false},
        // above the floor and not a small document: it may take its time
        {"a slow large file", peers::DrippingAnswer(RandomBytes(40000, 8), 4000, 200),
         platform::HttpSize::Large, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.Ok());
        server.SetAnswer(c.answer);
        HttpTimeouts timeouts;
        timeouts.connectMs = 2000;
        timeouts.receiveMs = 2000;
        // A rate below 1000 bytes a second, held for one second, ends the transfer. One byte every
        // 250 ms makes 4 a second and falls under it, though no single gap reaches the 2000 ms of
        // the receive time-out.
        timeouts.lowSpeedBytes = 1000;
        timeouts.lowSpeedSeconds = 1;
        timeouts.smallDocumentMs = 1500;
        auto session = Session(HttpProxy::System, timeouts);
        HttpUrlOptions options;
        options.size = c.size;
        auto request = session->OpenUrl(server.Url("/trickle"), options);
        // A head that never ends gives no request at all, a body that drips fails in the read;
        // both count as not whole.
        const bool whole = request && ReadBody(*request, 65536).ok;
        EXPECT_EQ(whole, c.whole) << (request ? request->ErrorText() : session->LastError());
    }
}

TEST_F(HttpClientTest, ABodyLargerThanTheLimitIsRefused)
{
    struct Case
    {
        const char* what;
        ScriptedAnswer answer;
        bool whole;
    };
    ScriptedAnswer announced; // says so at once, sends a little, then waits
    announced.body = RandomBytes(1000, 10);
    // This is 2 to the power of 31, one more than a signed 32-bit number holds. A length squeezed
    // into one would turn negative and slip under the limit.
    announced.announcedLength = 2147483648LL;
    announced.stallAfterBody = true;
    ScriptedAnswer unannounced; // no length: ends when the connection closes
    unannounced.noLength = true;
    // One byte over the limit of 100000, while the copy below sits exactly on it: the limit itself
    // is still allowed.
    unannounced.fillerBytes = 100001;
    ScriptedAnswer exact = unannounced;
    exact.fillerBytes = 100000;
    const Case cases[] = {
        {"announced larger", announced, false},
        {"larger without a length", unannounced, false},
        {"exactly the limit", exact, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.Ok());
        server.SetAnswer(c.answer);
        auto session = Session(HttpProxy::System, {2000, 2000});
        HttpUrlOptions options;
        options.maxBytes = 100000;
        auto request = session->OpenUrl(server.Url("/large"), options);
        // Even an announced length over the limit gives a request; the refusal shows in the read
        // and in TooLarge.
        ASSERT_NE(request, nullptr) << session->LastError();
        const Body body = ReadBody(*request, 4096);
        EXPECT_EQ(body.ok, c.whole) << request->ErrorText();
        EXPECT_EQ(request->TooLarge(), !c.whole);
        // Also holds for the refused bodies: the reader is never handed more than the limit.
        EXPECT_LE(body.bytes.size(), 100000u);
    }
}

TEST_F(HttpClientTest, CertificatesAreCheckedForChainValidityAndHost)
{
    struct Case
    {
        const char* what;
        std::string cert;
        std::string key;
        bool trustTestAuthority;
        bool accepted;
    };
    // Each refused case differs from the good one in a single point. The last even uses the good
    // certificate and only takes the trust in its authority away.
    const Case cases[] = {
        {"good", m_certs->ServerCert(), m_certs->ServerKey(), true, true},
        {"wrong host", m_certs->WrongHostCert(), m_certs->WrongHostKey(), true, false},
        {"expired", m_certs->ExpiredCert(), m_certs->ExpiredKey(), true, false},
        {"unknown authority", m_certs->ServerCert(), m_certs->ServerKey(), false, false},
    };
    for (const Case& c : cases)
    {
        ScriptedHttpServer server(c.cert, c.key);
        ASSERT_TRUE(server.Ok()) << c.what;
        ScriptedAnswer answer;
        answer.body = "secret";
        server.SetAnswer(answer);
        // Must happen before the session below is opened and connects.
        if (!c.trustTestAuthority)
            m_trust.reset();
        auto session = Session();
        auto request = session->OpenUrl(server.Url("/"));
        EXPECT_EQ(request != nullptr, c.accepted) << c.what << ": " << session->LastError();
        if (request)
        {
            EXPECT_EQ(ReadBody(*request).bytes, "secret") << c.what;
        }
        // Restores the trust for the next case; where it still stands, emplace destroys the old
        // object before it builds the new one.
        m_trust.emplace(*m_certs);
    }
}

TEST_F(HttpClientTest, RequestCarriesTheAgentAndAsksNoCacheOnReload)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.SetAnswer({});
    auto session = Session();
    ASSERT_NE(session->OpenUrl(server.Url("/plain")), nullptr);
    HttpUrlOptions reload;
    reload.reload = true;
    ASSERT_NE(session->OpenUrl(server.Url("/reload"), reload), nullptr);
    const auto heads = server.Requests();
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0].substr(0, heads[0].find("\r\n")), "GET /plain HTTP/1.1");
    for (const std::string& head : heads)
        EXPECT_EQ(ScriptedHttpServer::HeaderOf(head, "User-Agent"), kAgent);
    EXPECT_EQ(ScriptedHttpServer::HeaderOf(heads[0], "Pragma"), "");
    EXPECT_EQ(ScriptedHttpServer::HeaderOf(heads[1], "Cache-Control"), "no-cache");
    EXPECT_EQ(ScriptedHttpServer::HeaderOf(heads[1], "Pragma"), "no-cache");
}

TEST_F(HttpClientTest, SystemSessionsUseTheEnvironmentsProxyDirectOnesNever)
{
    ScriptedHttpServer proxy;
    ScriptedHttpServer target;
    ASSERT_TRUE(proxy.Ok() && target.Ok());
    ScriptedAnswer viaProxy;
    viaProxy.body = "from the proxy";
    proxy.SetAnswer(viaProxy);
    ScriptedAnswer direct;
    direct.body = "from the server";
    target.SetAnswer(direct);
    // Changes the environment of the whole process, before either session exists. Both therefore
    // run under the same setting and differ only in their HttpProxy value.
    setenv("http_proxy", proxy.Url("").c_str(), 1);

    const std::string url = target.Url("/page");
    auto system = Session(HttpProxy::System);
    auto request = system->OpenUrl(url);
    ASSERT_NE(request, nullptr) << system->LastError();
    EXPECT_EQ(ReadBody(*request).bytes, "from the proxy");
    auto plain = Session(HttpProxy::Direct);
    request = plain->OpenUrl(url);
    ASSERT_NE(request, nullptr) << plain->LastError();
    EXPECT_EQ(ReadBody(*request).bytes, "from the server");

    const auto proxied = proxy.Requests();
    ASSERT_EQ(proxied.size(), 1u);
    // A proxy is sent the whole address in the request line, where a server gets only the path.
    // This proves that the client knew it was talking to a proxy.
    EXPECT_EQ(proxied[0].substr(0, proxied[0].find("\r\n")), "GET " + url + " HTTP/1.1");
    // Only the direct session's request got here; the other was answered by the proxy and never
    // passed on.
    ASSERT_EQ(target.Requests().size(), 1u);
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAddresses)
{
    ScriptedHttpServer server;
    ASSERT_TRUE(server.Ok());
    server.SetAnswer({});
    const std::string port = std::to_string(server.Port());
    HttpUrlOptions httpsOnly;
    httpsOnly.httpsOnly = true;
    struct Case
    {
        std::string url;
        HttpUrlOptions options;
    };
    const Case refused[] = {
        {"file:///etc/passwd", {}},
        {"ftp://127.0.0.1:" + port + "/tarif.dat", {}},
        {"127.0.0.1:" + port + "/tarif.dat", {}}, // no scheme: never guessed
        {"gopher://127.0.0.1:" + port + "/", {}},
        {server.Url("/tarif.dat"), httpsOnly},
    };
    auto session = Session();
    for (const Case& c : refused)
        EXPECT_EQ(session->OpenUrl(c.url, c.options), nullptr) << c.url;
    // The addresses must be turned down before anything is sent. Several of them point at this
    // very server, which would have noted a request.
    EXPECT_TRUE(server.Requests().empty());
    // The scheme is compared without regard to case, so capitals alone are no reason to refuse.
    EXPECT_NE(session->OpenUrl("HTTP://127.0.0.1:" + port + "/upper"), nullptr);
}

TEST_F(HttpClientTest, RedirectsAreFollowedButNeverFromHttpsToHttp)
{
    ScriptedHttpServer plainTarget;
    ASSERT_TRUE(plainTarget.Ok());
    ScriptedAnswer page;
    page.body = "moved here";
    plainTarget.SetAnswer(page);
    ScriptedAnswer redirect;
    // Both servers give the same redirect to a plain HTTP address, so the scheme of the first step
    // is all that tells the two requests apart.
    redirect.status = 302;
    redirect.headers = {"Location: " + plainTarget.Url("/new")};

    ScriptedHttpServer plain;
    plain.SetAnswer(redirect);
    ScriptedHttpServer secure(m_certs->ServerCert(), m_certs->ServerKey());
    secure.SetAnswer(redirect);
    ASSERT_TRUE(plain.Ok() && secure.Ok());

    auto session = Session();
    auto request = session->OpenUrl(plain.Url("/old"));
    ASSERT_NE(request, nullptr) << session->LastError();
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(ReadBody(*request).bytes, "moved here");

    // the answer began (302), but its way on is refused, so no body comes
    request = session->OpenUrl(secure.Url("/old"));
    ASSERT_NE(request, nullptr) << session->LastError();
    EXPECT_FALSE(ReadBody(*request).ok);
    EXPECT_EQ(plainTarget.Requests().size(), 1u); // only the plain one arrived
}

// Counts the entries Linux lists for this process. A descriptor that the listing itself may need
// is counted on each call and cancels out in the comparison.
size_t OpenDescriptors()
{
    std::vector<platform::FolderEntry> entries;
    platform::ListFolder("/proc/self/fd", entries);
    return entries.size();
}

TEST_F(HttpClientTest, NothingStaysOpenAfterAnyRequest)
{
    if (!StartNginx())
        return;
    Publish("page.bin", RandomBytes(200000, 9));
    // Taken once nginx runs and the document is in place, so that whatever those keep open is part
    // of the starting count.
    const size_t before = OpenDescriptors();
    {
        auto session = Session();
        const std::string urls[] = {m_nginx.HttpsUrl("/page.bin"), m_nginx.HttpUrl("/missing"),
                                    "http://127.0.0.1:1/refused"};
        for (const std::string& url : urls)
            if (auto request = session->OpenUrl(url))
                ReadBody(*request);
        // a request given up half way
        auto request = session->OpenUrl(m_nginx.HttpsUrl("/page.bin"));
        ASSERT_NE(request, nullptr);
        size_t got = 0;
        char buffer[100];
        // Takes 100 of 200000 bytes and leaves the rest, so the transfer is still under way when
        // the block ends. The request is declared after the session and is therefore destroyed
        // first.
        EXPECT_TRUE(request->Read(buffer, sizeof(buffer), got));
        // a certificate refused
        m_trust.reset();
        EXPECT_EQ(session->OpenUrl(m_nginx.HttpsUrl("/page.bin")), nullptr);
    }
    // Compared only after the block, since the session may keep connections open for as long as it
    // lives.
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(HttpClientTest, NoServerOnThePort)
{
    uint16_t port = 0;
    {
        ScriptedHttpServer gone;
        // The server is gone at the end of this block, which leaves a port that was free a moment
        // ago and has no listener now.
        port = gone.Port();
    }
    auto session = Session(HttpProxy::System, {500, 500});
    EXPECT_EQ(session->OpenUrl("http://127.0.0.1:" + std::to_string(port) + "/"), nullptr);
    EXPECT_FALSE(session->LastError().empty());
}
} // namespace

TEST_F(HttpClientTest, EveryRequestEndsAtItsWholeTimeOrWhenItsHookSaysSo)
{
    // 300 bytes a second passes the floor of 256: only the whole time ends it
    const ScriptedAnswer above = peers::DrippingAnswer(RandomBytes(100000, 11), 30, 100);
    // header lines at about 300 bytes a second
    const ScriptedAnswer head = peers::TrickledHeadAnswer(400, 50);
    ScriptedAnswer stalled; // a little, then silence
    stalled.body = "x";
    stalled.announcedLength = 100;
    stalled.stallAfterBody = true;
    struct Case
    {
        const char* what;
        // A reference, so the answers above must outlive the table.
        const ScriptedAnswer& answer;
        bool cancelAfterHalfASecond;
        platform::HttpFailure failure;
    };
    // At 300 bytes a second the 100000 bytes would take over five minutes, and 400 header lines at
    // 50 ms take 20 seconds. None of the cases can end by itself within the time checked below.
    const Case cases[] = {
        {"a body just above the floor", above, false, platform::HttpFailure::Deadline},
        {"a trickled head", head, false, platform::HttpFailure::Deadline},
        {"a stalled body, ended by its hook", stalled, true, platform::HttpFailure::Cancelled},
        {"a trickled head, ended by its hook", head, true, platform::HttpFailure::Cancelled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedHttpServer server;
        ASSERT_TRUE(server.Ok());
        server.SetAnswer(c.answer);
        HttpTimeouts timeouts; // the floor and the receive time-out as shipped
        timeouts.wholeMs = 1500;
        auto session = Session(HttpProxy::System, timeouts);
        const auto start = std::chrono::steady_clock::now();
        int calls = 0;
        // Set before OpenUrl, because the trickled head keeps the client waiting inside that call.
        session->SetWaitHook(
            [&]
            {
                ++calls;
                // True lets the request go on and false ends it. Cases without cancelling get true
                // throughout, which leaves the deadline as their only end.
                return !c.cancelAfterHalfASecond ||
                       std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500);
            });
        auto request = session->OpenUrl(server.Url("/slow"));
        const bool whole = request && ReadBody(*request, 65536).ok;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(whole);
        // The reason lies with the request once there is one, and with the session when OpenUrl
        // gave nullptr.
        EXPECT_EQ(request ? request->Failure() : session->LastFailure(), c.failure);
        const std::string error = request ? request->ErrorText() : session->LastError();
        if (c.failure == platform::HttpFailure::Deadline)
        {
            // The text is in a single-byte encoding, with \xDC and \xFC for the two umlauts. The
            // literal is split after each because a hex escape takes in every hex digit that
            // follows: the "b" of the next word would become part of the number.
            EXPECT_EQ(error, "Die \xDC"
                             "bertragung hat ihr Zeitlimit von 1500 Millisekunden \xFC"
                             "berschritten.");
            EXPECT_GE(took, std::chrono::milliseconds(1500));
        }
        // Leaves room for a slow machine: 1200 ms for a hook that says stop after 500, and 3000 ms
        // for a deadline of 1500.
        EXPECT_LT(took, std::chrono::milliseconds(c.cancelAfterHalfASecond ? 1200 : 3000));
        // the hook runs all along, a waiting request gives it its turn
        EXPECT_GE(calls, 8);
    }
    // 600000 ms are exactly 10 minutes and are named as such, while the 1500 ms above stay in
    // milliseconds.
    EXPECT_EQ(platform::HttpDeadlineText(600000), "Die \xDC"
                                                  "bertragung hat ihr Zeitlimit von 10 Minuten \xFC"
                                                  "berschritten.");
}
