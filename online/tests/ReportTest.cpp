/*
 * Follows a usage report from its parts to the wire. CReport collects tariff data, start and end
 * times in segments, SaveConnectionData stores them as one text in the user settings, and
 * SendLastConnectionData takes that text out, adds report id, address, time and signature, and
 * sends it as the path of a GET request. The early tests compare the stored text and its
 * arithmetic; the later ones send to a scripted TLS server or to nginx. The clock is a fake that
 * stands still until moved, so every time in a record is predictable.
 */
#include "OnlineTestSupport.h"

#include "online/LocalAddresses.h"
#include "online/Report.h"
#include "platform/net/HostAddresses.h"
#include "tests/peers/http/ScriptedHttpServer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cmath>

using online_test::OnlineTest;
using platform::AddressValue;

namespace
{
constexpr double kSecond = 1.0 / 86400.0;

// Appends to the list it is given, even when it reports failure, so a test can choose addresses
// and result separately.
class FixedResolver : public platform::HostAddressResolver
{
  public:
    bool Resolve(std::vector<uint32_t>& addresses) override
    {
        addresses.insert(addresses.end(), found.begin(), found.end());
        return resolves;
    }
    std::vector<uint32_t> found;
    bool resolves = true;
};

// The signature as the server checks it, computed here without the
// program's helpers.
std::string ExpectedSignature(const std::string& key, const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_md5(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    unsigned char encoded[64] = {};
    // An MD5 digest has 16 bytes, which Base64 turns into 24 characters. The signature is the
    // first 12 of them and so covers the first 9 bytes of the digest.
    EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(encoded), 12);
}

std::string PercentDecode(const std::string& text)
{
    // "%3D" becomes "=". A percent sign without two hex digits after it, or too close to the end,
    // is copied as it stands.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(text[i + 1]) &&
            std::isxdigit(text[i + 2]))
        {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        }
        else
            out.push_back(text[i]);
    return out;
}

// The request path of a request line "GET /... HTTP/1.1".
std::string PathOf(const std::string& requestLine)
{
    const size_t start = requestLine.find(' ') + 1;
    return requestLine.substr(start, requestLine.find(' ', start) - start);
}

// 7 March 2005, 09:05:02.
class ReportTest : public OnlineTest
{
  protected:
    ReportTest() : OnlineTest(platform::MakeDate(2005, 3, 7, 9, 5, 2))
    {
        // The resolver is global to the process while m_resolver lives only as long as this
        // fixture, which is why the destructor sets it back to null.
        platform::SetHostAddressResolver(&m_resolver);
        m_resolver.found = {AddressValue(192, 168, 1, 2)};
    }
    ~ReportTest() override { platform::SetHostAddressResolver(nullptr); }

    std::unique_ptr<CReport> MakeReport()
    {
        auto report = std::make_unique<CReport>(m_settings.get());
        // The check reads m_connected each time it is asked, so a test can drop the line after the
        // report has been made.
        report->SetConnectionCheck([this] { return m_connected; });
        return report;
    }
    // One segment: 90 seconds at 1.99 cents per minute in 60-second units,
    // 9.9 cents to dial in, clock checked.
    void OneSegment(CReport& report)
    {
        // The end is given as a time ahead of the clock, which itself does not move. 90 seconds
        // start two units, so the cost is 9.9 + 2 * 1.99 = 13.88 cents, stored as 1388.
        const double start = m_clock.Now();
        report.SetTarif("id-1234", "Anbieter 1234");
        report.AddTarifData(1.99f, 9.9f, 60);
        report.AddStartTime(start);
        report.SetNtpSync(1);
        report.AddEndTime(start + 90 * kSecond);
    }
    std::optional<std::string> Stored()
    {
        if (!m_settings->ReadUserString(CReport::kValueName))
            return std::nullopt;
        return m_settings->GetValue();
    }
    std::string Tail() const { return "tolviver=||winver=" + CReport::SystemText(); }
    void PointReportAt(uint16_t port)
    {
        SetMachine("ReportServerHost", "127.0.0.1");
        SetMachine("ReportServerPort", std::to_string(port));
    }
    bool Certificates()
    {
        m_certs = peers::GetTestCertificates();
        if (!m_certs)
            return false;
        m_trust.emplace(*m_certs);
        return true;
    }
    // The reporting server: a scripted one over TLS on loopback.
    std::unique_ptr<peers::ScriptedHttpServer> StartReportServer()
    {
        if (!Certificates())
            return nullptr;
        auto server = std::make_unique<peers::ScriptedHttpServer>(m_certs->ServerCert(),
                                                                  m_certs->ServerKey());
        if (!server->Ok())
            return nullptr;
        PointReportAt(server->Port());
        return server;
    }
    // Stores the one-segment report; the stored text.
    std::string StoreOneSegment(CReport& report)
    {
        OneSegment(report);
        report.SaveConnectionData();
        return Stored().value_or("");
    }

    FixedResolver m_resolver;
    bool m_connected = true;
};
} // namespace

TEST_F(ReportTest, OneSegmentRecord)
{
    auto report = MakeReport();
    OneSegment(*report);
    report->SaveConnectionData();
    // The record has two halves around the mark <|;-)|>, where the fields known only at sending go
    // in. Money is in hundredths of a cent, times are ddmmyyhhmmss, and the fields that hold one
    // entry per segment end each entry with a comma.
    EXPECT_EQ(Stored(), "tarifid=1234||tarifname=Anbieter 1234||starttime=070305090502||"
                        "dialinfee=990||ntpsync=1||duration=90,||<|;-)|>endtime=070305090632,||"
                        "cost=1388,||price=199,||pulse=60,||" +
                            Tail());
    // the report is empty again: without a provider nothing is stored
    ASSERT_TRUE(m_settings->DeleteUserValue(CReport::kValueName));
    report->SaveConnectionData();
    EXPECT_FALSE(Stored());
}

TEST_F(ReportTest, TwoSegmentRecord)
{
    auto report = MakeReport();
    OneSegment(*report);
    // the price changed: a second segment of 150 seconds at 1.49 cents
    const double second = m_clock.Now() + 90 * kSecond;
    // 150 seconds start three units at 1.49 cents, which makes 447. The dial-in fee was charged
    // with the first segment and is not added again, and the record keeps just one starttime, that
    // of the first segment.
    report->AddStartTime(second);
    report->AddTarifData(1.49f, 9.9f, 60);
    report->AddEndTime(second + 150 * kSecond);
    report->SaveConnectionData();
    EXPECT_EQ(Stored(), "tarifid=1234||tarifname=Anbieter 1234||starttime=070305090502||"
                        "dialinfee=990||ntpsync=1||duration=90,150,||<|;-)|>"
                        "endtime=070305090632,070305090902,||cost=1388,447,||price=199,149,||"
                        "pulse=60,60,||" +
                            Tail());
}

TEST_F(ReportTest, RecordWithoutEndedSegment)
{
    auto report = MakeReport();
    report->SetTarif("id-7", "Anbieter 7");
    report->AddStartTime(m_clock.Now());
    report->SaveConnectionData();
    // Fields without data lose their name as well, but their "||" stays: one empty field for the
    // duration before the mark, and four for end time, cost, price and pulse after it. ntpsync is
    // 0 because SetNtpSync was not called.
    EXPECT_EQ(Stored(), "tarifid=7||tarifname=Anbieter 7||starttime=070305090502||ntpsync=0||"
                        "||<|;-)|>||||||||" +
                            Tail());
}

// The price is per minute and the unit in seconds: at 6.0 cents and units of 10 seconds one unit
// costs 1.0, and 125 seconds start 13 of them. Segment 0 also carries the dial-in fee, which is
// due even at 0 seconds. A negative duration or a segment that does not exist, here number 2,
// costs nothing.
TEST_F(ReportTest, SegmentCostBillsEveryStartedUnit)
{
    auto report = MakeReport();
    report->SetTarif("id-1", "A");
    report->AddTarifData(1.99f, 9.9f, 60);
    report->AddTarifData(6.0f, 9.9f, 10);
    const struct
    {
        size_t segment;
        int64_t seconds;
        float cents;
    } cases[] = {
        {0, 0, 9.9f}, {0, 1, 11.89f}, {0, 60, 11.89f}, {0, 61, 13.88f}, {0, -1, 0.0f},
        {1, 0, 0.0f}, {1, 10, 1.0f},  {1, 11, 2.0f},   {1, 125, 13.0f}, {2, 60, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(report->SegmentCost(c.segment, c.seconds), c.cents, 1e-4)
            << c.segment << " " << c.seconds;
    EXPECT_EQ(CReport::Hundredths(13.885f), 1389);
    EXPECT_EQ(CReport::Hundredths(0.004f), 0);
    // 0.375 has an exact binary form, so 37.5 is a true tie, and it goes up.
    EXPECT_EQ(CReport::Hundredths(0.375f), 38); // exactly a half
}

// The result is 0 when the times are left alone, 1 when a start has drifted and there is no end,
// and 2 when ends were moved as well. A start 30 seconds before r is accepted, one 120 seconds
// before is not. Moved ends land shortly after r, at 9:05:02: a single one at r + 5, two of them
// at r + 1 and r + 3.
TEST_F(ReportTest, AdjustTimesRespreadsDriftedTimes)
{
    const double r = m_clock.Now();
    const struct
    {
        const char* what;
        std::vector<double> starts; // seconds from r
        std::vector<double> ends;
        int result;
        const char* endTexts; // what the record then holds
    } cases[] = {
        {"no drift", {-30}, {50}, 0, "endtime=070305090552,||"},
        {"start drifted, no end", {-120}, {}, 1, "||"},
        {"one segment", {-3600}, {-3500}, 2, "endtime=070305090507,||"},
        {"end before start", {0}, {-10}, 2, "endtime=070305090507,||"},
        {"three segments",
         {-900, -800, -700},
         {-800, -700},
         2,
         "endtime=070305090503,070305090505,||"},
    };
    for (const auto& c : cases)
    {
        auto report = MakeReport();
        report->SetTarif("id-1", "A");
        for (size_t i = 0; i < c.starts.size(); ++i)
        {
            report->AddStartTime(r + c.starts[i] * kSecond);
            report->AddTarifData(1.0f, 0.0f, 60);
            if (i < c.ends.size())
                report->AddEndTime(r + c.ends[i] * kSecond);
        }
        EXPECT_EQ(report->AdjustTimes(r), c.result) << c.what;
        const std::string record = report->ComposeRecord();
        // Skips the seven characters of the mark. The field is compared with its closing "||", so
        // one without ends shows up as "||" alone.
        const size_t at = record.find("<|;-)|>") + 7;
        EXPECT_EQ(record.substr(at, record.find("||", at) + 2 - at), c.endTexts) << c.what;
    }
}

TEST_F(ReportTest, ClockJumpMovesEveryTime)
{
    auto report = MakeReport();
    OneSegment(*report);
    // Start and end move together by an hour, so the duration and with it the cost of 1388 must
    // stay the same.
    report->AdjustTimeChanged(3600 * kSecond);
    const std::string record = report->ComposeRecord();
    EXPECT_NE(record.find("starttime=070305100502||"), std::string::npos) << record;
    EXPECT_NE(record.find("endtime=070305100632,||cost=1388,||"), std::string::npos) << record;
}

TEST_F(ReportTest, SentAddressPrefersTheLastOneOf1024OrMore)
{
    const struct
    {
        std::vector<uint32_t> found;
        bool resolves;
        uint32_t sent;
    } cases[] = {
        {{}, true, 0},
        {{}, false, 0},
        {{AddressValue(127, 0, 0, 1)}, true, 127u + 16777216u},
        {{AddressValue(10, 0, 0, 1), AddressValue(1, 0, 0, 0)}, true, 10u + 16777216u},
        {{AddressValue(1, 0, 0, 0)}, true, 1u},
        {{AddressValue(1, 2, 3, 4), AddressValue(5, 6, 7, 8)}, true, AddressValue(5, 6, 7, 8)},
        {{AddressValue(10, 0, 0, 1), AddressValue(255, 255, 255, 255)}, true, 10u + 16777216u},
    };
    for (const auto& c : cases)
    {
        m_resolver.found = c.found;
        m_resolver.resolves = c.resolves;
        // A value no case expects, so an address left unwritten would be noticed.
        uint32_t address = 99;
        EXPECT_TRUE(MakeReport()->GetIpAddress(address));
        EXPECT_EQ(address, c.sent);
    }
    m_resolver.found = {AddressValue(255, 255, 255, 255), AddressValue(192, 168, 1, 2)};
    std::vector<uint32_t> listed;
    EXPECT_TRUE(CLocalAddresses().GetAddresses(listed));
    EXPECT_EQ(listed, (std::vector<uint32_t>{AddressValue(192, 168, 1, 2)}));
    EXPECT_EQ(AddressValue(192, 168, 1, 2), 192u + 168u * 256u + 65536u + 2u * 16777216u);
}

TEST_F(ReportTest, SignatureIsTwelveCharactersOfTheKeyedDigest)
{
    const std::string key = m_settings->GetProtectionPassphrase();
    EXPECT_EQ(key.size(), 514u);
    for (const char* text : {"", "a", "tarifid=1||reportid=x||hash"})
    {
        EXPECT_EQ(CReport::Sign(key, text), ExpectedSignature(key, text)) << text;
        EXPECT_EQ(CReport::Sign(key, text).size(), 12u);
    }
}

TEST_F(ReportTest, SentRequestIsTheSignedEncodedRecordAndDeletesTheReport)
{
    // a key of the installation's own replaces the built-in one
    SetMachine(CRegistry::kProtectionKeyValue, "installation-key");
    // The settings are made again after the key is in place, and before MakeReport, which hands
    // their address to the report.
    m_settings = std::make_unique<CSettings>();
    const auto server = StartReportServer();
    ASSERT_TRUE(server);
    auto report = MakeReport();
    const std::string stored = StoreOneSegment(*report);
    const std::string reportId = m_settings->GetDefaultKeyR();

    // Ten minutes pass between saving and sending, so the timestamp checked below, 9:15:02, is
    // clearly the time of sending and not that of the connection.
    m_clock.AdvanceSeconds(600);
    report->SendLastConnectionData();
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string line = requests[0].substr(0, requests[0].find("\r\n"));
    EXPECT_EQ(peers::ScriptedHttpServer::HeaderOf(requests[0], "User-Agent"),
              "Microsoft Internet Browser");
    const std::string path = PathOf(line);
    ASSERT_EQ(path[0], '/');
    for (char ch : path.substr(1))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '%') << path;
    const std::string sent = PercentDecode(path.substr(1));
    // The hash is the last field, and all the text before its "||" is what was signed.
    const size_t hash = sent.rfind("||hash=");
    ASSERT_NE(hash, std::string::npos);
    const std::string signedText = sent.substr(0, hash);
    EXPECT_EQ(sent.substr(hash + 7), ExpectedSignature("installation-key", signedText));
    const size_t separator = stored.find(CReport::kSeparator);
    const std::string timestamp = std::to_string(
        std::llround(platform::UnixSecondsFromDate(platform::MakeDate(2005, 3, 7, 9, 15, 2))));
    // The three fields take the place of the seven-character mark. The first half already ends in
    // "||", so reportid follows it directly.
    EXPECT_EQ(signedText, stored.substr(0, separator) + "reportid=" + reportId +
                              "||ipaddress=" + std::to_string(AddressValue(192, 168, 1, 2)) +
                              "||timestamp=" + timestamp + "||" + stored.substr(separator + 7));
    EXPECT_FALSE(Stored());
    // sent once only
    report->SendLastConnectionData();
    EXPECT_EQ(server->Requests().size(), 1u);
}

TEST_F(ReportTest, AReportIsTakenOutWhenReadSoARefusedOneIsNeverSentAgain)
{
    const auto server = StartReportServer();
    ASSERT_TRUE(server);
    auto report = MakeReport();
    StoreOneSegment(*report);

    peers::ScriptedAnswer failure;
    failure.status = 404;
    server->SetAnswer(failure);
    // three connections: the refused report goes out once
    for (int connection = 0; connection < 3; ++connection)
        report->SendLastConnectionData();
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_FALSE(Stored());

    // with the line gone before the request the report is lost as well
    StoreOneSegment(*report);
    m_connected = false;
    report->SendLastConnectionData();
    EXPECT_EQ(server->Requests().size(), 1u);
    EXPECT_FALSE(Stored());
}

// In both cases the stored text must survive: one report is held back by the setting, the other
// cannot be split into its two halves.
TEST_F(ReportTest, NothingIsSentOrTakenOutWhenSwitchedOffOrWithoutSeparator)
{
    const auto server = StartReportServer();
    ASSERT_TRUE(server);
    auto report = MakeReport();
    const std::string stored = StoreOneSegment(*report);

    m_settings->SetReportingSend("OFF");
    report->SendLastConnectionData();
    m_settings->SetReportingSend("ON");
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(Stored(), stored);

    ASSERT_EQ(m_settings->WriteUserString(CReport::kValueName, "tarifid=1||no separator"), 0);
    report->SendLastConnectionData();
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(Stored(), "tarifid=1||no separator");
}

TEST_F(ReportTest, RealServerRecordsTheRequestAndItsRefusalEndsTheReport)
{
    if (!StartNginx())
        return;
    PointReportAt(m_nginx.HttpsPort());
    auto report = MakeReport();
    OneSegment(*report);
    report->SaveConnectionData();
    ASSERT_TRUE(Stored());
    report->SendLastConnectionData();
    const auto log = m_nginx.AccessLog(1);
    ASSERT_EQ(log.size(), 1u);
    // Searching backwards from position 0 can match only there, which makes this a test for the
    // beginning of the log line.
    EXPECT_EQ(log[0].rfind("GET /tarifid%3D1234%7C%7Ctarifname%3DAnbieter%201234%7C%7C", 0), 0u)
        << log[0];
    EXPECT_NE(log[0].find("\tMicrosoft Internet Browser\t404"), std::string::npos) << log[0];
    // no such document there: the server said no, and the report is gone
    EXPECT_FALSE(Stored());
    report->SendLastConnectionData();
    EXPECT_EQ(m_nginx.AccessLog(2, 500).size(), 1u);
}

TEST_F(ReportTest, AServerThatTricklesItsHeadHoldsTheReportAFewSecondsAtMost)
{
    // header lines at 300 bytes a second: every wait is within its 500 ms,
    // the whole answer would take a minute
    const auto server = StartReportServer();
    ASSERT_TRUE(server);
    server->SetAnswer(peers::TrickledHeadAnswer(1200, 50));
    auto report = MakeReport();
    StoreOneSegment(*report);
    // Real time is measured here, since the fixture's clock does not move while the request waits.
    const auto start = std::chrono::steady_clock::now();
    report->SendLastConnectionData();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(server->Requests().size(), 1u);
    // The lower bound shows that the trickling answer did hold the call up to its limit; the 2
    // seconds above it leave room for a slow machine and are far below the full minute.
    EXPECT_GE(took, std::chrono::milliseconds(CReport::kRequestBoundMs));
    EXPECT_LT(took, std::chrono::milliseconds(CReport::kRequestBoundMs + 2000));
}
