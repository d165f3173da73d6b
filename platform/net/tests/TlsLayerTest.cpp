/*
 * Checks a TLS layer on a real socket against a scripted peer on the same machine. Each test
 * starts the peer with a certificate or in plain text, connects a socket that carries the layer,
 * and pumps the loop until events, notices or text show the outcome. Certificate questions reach
 * the socket through its layer callback, which keeps the certificate and answers as the test chose
 * beforehand. The trusted roots are a static setting of the layer, so they must be set before a
 * socket is built and are reset after each test.
 */
#include "platform/net/TlsLayer.h"

#include "platform/net/tests/SocketTestSupport.h"
#include "tests/peers/ScriptedPeer.h"
#include "tests/peers/http/TestCertificates.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <memory>

using namespace platform;
using peers::ScriptedPeer;
using platform::test::PumpFor;
using platform::test::PumpUntil;
using platform::test::RecordingSocket;

namespace
{
// A socket with its TLS layer that notes the layer's notices and answers
// certificate questions as the test says.
class TlsSocket : public RecordingSocket
{
  public:
    // Later leaves the question open, so the test must answer it itself with the certificate's
    // requestId.
    enum class Answer
    {
        Accept,
        Reject,
        Later
    };
    explicit TlsSocket(MessageLoop* loop, bool start = true) : RecordingSocket(loop)
    {
        // The layer is attached before the socket is created. With start false it stays attached
        // but uninitialised, which one test needs.
        AddLayer(&layer);
        Create();
        if (start)
            started = layer.InitClient();
    }
    // Closes here because the layer is a member and is destroyed before the base class destructor
    // runs; by then the socket must have stopped using it.
    ~TlsSocket() override { Close(); }

    TlsLayer layer;
    bool started = false;
    Answer answer = Answer::Accept;
    std::vector<std::pair<LayerNotice, int>> notices;
    std::unique_ptr<TlsCertificate> certificate;

    // A negative code matches any code of that notice.
    bool HasNotice(LayerNotice notice, int code) const
    {
        for (const auto& n : notices)
            if (n.first == notice && (code < 0 || n.second == code))
                return true;
        return false;
    }

  protected:
    void OnLayerCallback(SocketLayer* from, LayerNotice notice, int code) override
    {
        EXPECT_EQ(from, &layer);
        notices.emplace_back(notice, code);
        if (notice != LayerNotice::CertificateCheck)
            return;
        certificate = layer.GetPeerCertificateData();
        // A fatal assertion only leaves this callback, so the tests check the certificate again
        // themselves.
        ASSERT_TRUE(certificate);
        // For a certificate question the notice's code is the request id that the answer has to
        // carry.
        EXPECT_EQ(certificate->requestId, code);
        if (answer != Answer::Later)
        {
            // The answer is given from inside the layer's own callback, so this path also tests
            // that the layer accepts an immediate reply.
            EXPECT_TRUE(layer.SetCertificateVerificationResult(code, answer == Answer::Accept));
        }
    }
};

class TlsLayerTest : public testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        const peers::TestCertificates* certs = peers::GetTestCertificates();
        ASSERT_NE(certs, nullptr);
        s_certs = certs->folder;
    }
    void SetUp() override { TlsLayer::SetTrustedRootsFile(s_certs + "/ca.pem"); }
    // The setting outlives the fixture, so it is cleared even after a test that stopped halfway.
    void TearDown() override { TlsLayer::SetTrustedRootsFile({}); }

    // Maps a kind to its file pair: "expired" gives expired.pem and expired.key in the certificate
    // folder.
    static ScriptedPeer::Tls Kind(const std::string& kind)
    {
        return {s_certs + "/" + kind + ".pem", s_certs + "/" + kind + ".key"};
    }
    // SHA-1 of the certificate file's DER form, by the library itself.
    static Sha1Digest FingerprintOfFile(const std::string& pem)
    {
        // Stays all zero when the file can't be opened or parsed, so the comparison with a real
        // fingerprint then fails.
        Sha1Digest digest{};
        FILE* file = std::fopen(pem.c_str(), "r");
        if (!file)
            return digest;
        X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        unsigned int length = 0;
        if (certificate)
            X509_digest(certificate, EVP_sha1(), digest.data(), &length);
        X509_free(certificate);
        return digest;
    }
    // Returns the first value under the key, or an empty string when the key is absent.
    static std::string Value(const TlsCertificate::Fields& fields, const std::string& key)
    {
        for (const auto& [name, value] : fields)
            if (name == key)
                return value;
        return {};
    }

    static std::string s_certs;
    HeadlessLoop m_loop;
};
std::string TlsLayerTest::s_certs;

const std::vector<ScriptedPeer::Step> kGreetAndEcho = {ScriptedPeer::Say("hello\r\n"),
                                                       ScriptedPeer::Hear()};
} // namespace

TEST_F(TlsLayerTest, AGoodCertificatePassesWithoutAQuestion)
{
    for (const char* host : {"127.0.0.1", "localhost"})
    {
        ScriptedPeer peer;
        const ScriptedPeer::Tls tls = Kind("server");
        ASSERT_TRUE(peer.Start(kGreetAndEcho, 1, &tls));
        TlsSocket socket(&m_loop);
        ASSERT_TRUE(socket.started);
        // Set before connecting, so the first read event already triggers the echo.
        socket.onReceive = [&] { socket.SendText("echo\r\n"); };
        ASSERT_TRUE(socket.Connect(host, peer.Port()));
        ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.received == "hello\r\n"; })) << host;
        // The connect event has to be the first one: no data may be announced before the handshake
        // is done.
        EXPECT_EQ(socket.events.front(), (RecordingSocket::Event{kSocketEventConnect, 0}));
        EXPECT_FALSE(socket.HasNotice(LayerNotice::CertificateCheck, -1));
        EXPECT_TRUE(socket.HasNotice(LayerNotice::Status, TlsLayer::kStatusEstablished));
        // The client may have its greeting before the peer has noted the echo, so this needs a
        // wait of its own.
        ASSERT_TRUE(PumpUntil(m_loop, [&] { return !peer.Records().at(0).lines.empty(); }));
        EXPECT_TRUE(peer.Records().at(0).secured);
        EXPECT_EQ(peer.Records().at(0).lines.at(0), "echo");
    }
}

TEST_F(TlsLayerTest, ACertificateThatFailsTheCheckIsPutToTheOwner)
{
    struct Case
    {
        const char* kind;
        bool systemRoots;
        TlsCertificateProblem problem;
        const char* subject;
    };
    const Case cases[] = {
        {"wronghost", false, TlsCertificateProblem::WrongHost, "other.invalid"},
        {"expired", false, TlsCertificateProblem::Expired, "127.0.0.1"},
        // the test authority is in no system store
        {"server", true, TlsCertificateProblem::Untrusted, "127.0.0.1"},
    };
    for (const Case& c : cases)
    {
        for (const bool accept : {false, true})
        {
            SCOPED_TRACE(std::string(c.kind) + (accept ? " accepted" : " rejected"));
            // Must happen before the socket is built, since its constructor calls InitClient,
            // which works with the roots set at that time.
            if (c.systemRoots)
                TlsLayer::SetTrustedRootsFile({});
            ScriptedPeer peer;
            const ScriptedPeer::Tls tls = Kind(c.kind);
            ASSERT_TRUE(peer.Start(kGreetAndEcho, 1, &tls));
            TlsSocket socket(&m_loop);
            socket.answer = accept ? TlsSocket::Answer::Accept : TlsSocket::Answer::Reject;
            socket.onReceive = [&] { socket.SendText("echo\r\n"); };
            ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
            // A rejected certificate also ends in a connect event, only with an error, so both
            // variants can wait for the same thing.
            ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventConnect); }));

            ASSERT_TRUE(socket.certificate);
            const TlsCertificate& record = *socket.certificate;
            EXPECT_EQ(record.problem, c.problem);
            EXPECT_FALSE(record.problemText.empty());
            EXPECT_EQ(Value(record.subject, "CN"), c.subject);
            EXPECT_EQ(Value(record.issuer, "CN"), "Dalvano Test CA");
            EXPECT_EQ(Value(record.issuer, "O"), "Dalvano Test");
            EXPECT_EQ(record.fingerprint, FingerprintOfFile(tls.certificateFile));
            EXPECT_LT(record.validFrom, record.validUntil);
            if (c.problem == TlsCertificateProblem::Expired)
            {
                EXPECT_EQ(record.validFrom, 1577836800);  // 1 January 2020, 00:00 UTC
                EXPECT_EQ(record.validUntil, 1577923200); // a day later
            }
            if (accept)
            {
                EXPECT_EQ(socket.ErrorOf(kSocketEventConnect), 0);
                ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.received == "hello\r\n"; }));
                ASSERT_TRUE(PumpUntil(m_loop, [&] { return !peer.Records().at(0).lines.empty(); }));
            }
            else
            {
                EXPECT_EQ(socket.ErrorOf(kSocketEventConnect), ECONNABORTED);
                EXPECT_TRUE(socket.HasNotice(LayerNotice::Failure, TlsLayer::kFailureCertificate));
                // Ends the connection from this side so that the peer, whose script is still
                // listening, can finish before its records are checked.
                socket.Close();
                ASSERT_TRUE(peer.WaitDone(5000));
                EXPECT_TRUE(socket.received.empty());
                EXPECT_TRUE(peer.Records().at(0).lines.empty());
            }
            // Puts the test authority back for the next round, as the system store case has
            // cleared it.
            TlsLayer::SetTrustedRootsFile(s_certs + "/ca.pem");
        }
    }
}

TEST_F(TlsLayerTest, TheHandshakeWaitsForALaterAnswer)
{
    ScriptedPeer peer;
    const ScriptedPeer::Tls tls = Kind("wronghost");
    ASSERT_TRUE(peer.Start(kGreetAndEcho, 1, &tls));
    TlsSocket socket(&m_loop);
    socket.answer = TlsSocket::Answer::Later;
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.certificate != nullptr; }));
    // Gives a premature event time to show up; without this pause the check below would pass too
    // easily.
    PumpFor(m_loop, 150);
    EXPECT_TRUE(socket.events.empty()) << "nothing goes up before the answer";
    EXPECT_EQ(socket.Send("x\r\n", 3), -1);
    EXPECT_EQ(socket.GetLastError(), ENOTCONN);

    const int id = socket.certificate->requestId;
    // A wrong id is refused and leaves the real question open, as the next call shows.
    EXPECT_FALSE(socket.layer.SetCertificateVerificationResult(id + 1, true));
    EXPECT_TRUE(socket.layer.SetCertificateVerificationResult(id, true));
    EXPECT_FALSE(socket.layer.SetCertificateVerificationResult(id, true)) << "answered once";
    // There is no pumping since the answer, so the connect event must have been raised inside that
    // call; otherwise this would be -1.
    EXPECT_EQ(socket.ErrorOf(kSocketEventConnect), 0);
    // the greeting that came meanwhile is read now
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.received == "hello\r\n"; }));
}

TEST_F(TlsLayerTest, EverythingArrivesWhenTheOwnerReadsLittleAtATime)
{
    std::string big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    ScriptedPeer peer;
    const ScriptedPeer::Tls tls = Kind("server");
    ASSERT_TRUE(peer.Start({ScriptedPeer::Say(big)}, 1, &tls));
    TlsSocket socket(&m_loop);
    // A TLS record can hold 16384 bytes, which takes 17 reads of 1000. Once a record is decrypted
    // the system socket no longer reports its remainder, so the layer has to keep raising read
    // events itself.
    socket.readSize = 1000;
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    // Comparing with >= lets surplus bytes end the wait as well, and the full comparison below
    // then catches them.
    ASSERT_TRUE(PumpUntil(
        m_loop, [&] { return socket.received.size() >= big.size(); }, 20000));
    EXPECT_EQ(socket.received, big);
}

TEST_F(TlsLayerTest, ThePeersCloseComesAfterItsLastData)
{
    ScriptedPeer peer;
    const ScriptedPeer::Tls tls = Kind("server");
    ASSERT_TRUE(peer.Start({ScriptedPeer::Say("bye\r\n"), ScriptedPeer::HangUp()}, 1, &tls));
    TlsSocket socket(&m_loop);
    ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventClose); }));
    // The wait was only for the close event, so the text must have been delivered before it.
    EXPECT_EQ(socket.received, "bye\r\n");
    EXPECT_EQ(socket.Count(kSocketEventClose), 1);
    EXPECT_EQ(socket.events.back().type, kSocketEventClose);
}

TEST_F(TlsLayerTest, FailuresOfTheSecuredConnection)
{
    // both peers speak plain text: the one layer shakes hands and fails,
    // the other was never started and must not let anything through
    for (const bool start : {true, false})
    {
        SCOPED_TRACE(start ? "a plain peer" : "a layer never started");
        ScriptedPeer peer;
        ASSERT_TRUE(peer.Start({ScriptedPeer::Say("+OK plain text\r\n")}));
        TlsSocket socket(&m_loop, start);
        ASSERT_TRUE(socket.Connect("127.0.0.1", peer.Port()));
        ASSERT_TRUE(PumpUntil(m_loop, [&] { return socket.Has(kSocketEventConnect); }));
        EXPECT_EQ(socket.ErrorOf(kSocketEventConnect), EPROTO);
        // Both cases give the same socket error; only the notice's code tells a failed handshake
        // from a missing setup.
        EXPECT_TRUE(socket.HasNotice(LayerNotice::Failure, start ? TlsLayer::kFailureHandshake
                                                                 : TlsLayer::kFailureSetup));
        EXPECT_FALSE(socket.SendText("USER x\r\n"));
        EXPECT_TRUE(socket.received.empty());
        socket.Close();
        ASSERT_TRUE(peer.WaitDone(5000));
        // Checked only here, because a started layer sends its handshake bytes to the peer, which
        // may note them as lines.
        if (!start)
        {
            EXPECT_TRUE(peer.Records().at(0).lines.empty()) << "nothing passes in the clear";
        }
    }
}

TEST_F(TlsLayerTest, UnreadableRootsFailTheStart)
{
    TlsLayer::SetTrustedRootsFile(s_certs + "/missing.pem");
    TlsLayer layer;
    // The missing file is already reported by InitClient, with no socket or connection involved.
    EXPECT_FALSE(layer.InitClient());
}
