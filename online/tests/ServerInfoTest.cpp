/*
 * Checks how a server information document is parsed, poured into the settings and fetched over
 * HTTPS, and how the tip of the day is held to once per calendar day. The parser tests hand plain
 * XML straight to CServerInfoReader; the settings tests write it scrambled into the install folder
 * and let CServerInfo::Read pick it up. The fetch tests publish the scrambled document on a local
 * nginx and then compare the settings, the files and the access log. There Start() has to succeed
 * before anything is published or fetched, and a test returns early when it does not.
 */
#include "OnlineTestSupport.h"

#include "online/ServerInfo.h"
#include "online/ServerInfoReader.h"

using online_test::OnlineTest;
using online_test::ReadFile;
using online_test::Scrambled;
using Field = CServerInfoReader::Field;

namespace
{
// Adds the XML declaration and the info root, so that a case spells out only its own elements. The
// inner text goes in unescaped, which lets cases pass entities or mismatched tags on purpose.
std::string Document(const std::string& inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<info>\n" + inner + "</info>\n";
}

// The typ has to be matched as spelled here, "autoudater" included:
// ReadPoursEveryValueIntoTheSettings expects that value in GetAutoUpdaterUrl. Some addresses are
// http so that the change to https can be seen. Other tests cut this text at fixed places, so a
// change to its end or to the order of its elements also changes what they check.
const std::string kFullDocument =
    Document(" <url typ=\"urlofday\">https://www.example/tag</url>\n"
             " <url typ=\"tarif\">http://dl.example/tarif.dat</url>\n"
             " <url typ=\"dialer\">http://dl.example/dalvano.exe</url>\n"
             " <url typ=\"autoudater\">http://up.example/update</url>\n"
             " <url typ=\"banner\">http://img.example/banner.gif</url>\n"
             " <url typ=\"providercheck\">https://dl.example/test.dat</url>\n"
             " <url typ=\"tarifmirror\">https://mirror.example/tarif.dat</url>\n"
             " <date typ=\"tarif\">14.03.2026 08:00:00</date>\n"
             " <date typ=\"dialer\">01.02.2026</date>\n"
             " <date typ=\"banner\">03.03.2026</date>\n"
             " <tip typ=\"daily\">Sparen Sie t\xC3\xA4glich!</tip>\n"
             " <tip typ=\"tarifupdate\">Neue Tarife</tip>\n"
             " <reporting typ=\"send\">OFF</reporting>\n"
             " <tracking typ=\"id\">j</tracking>\n");

class ServerInfoTest : public OnlineTest
{
  protected:
    // Reads through a new CServerInfo that is given the fixture's settings, so a test sees the
    // effect in m_settings. A failed write is reported, but Read still runs and its result is
    // returned.
    bool ReadDocument(const std::string& plain)
    {
        const std::string path = InstallFile("test.dat");
        EXPECT_TRUE(platform::AtomicReplace(path, Scrambled(plain)));
        CServerInfo info(m_settings.get());
        return info.Read(path);
    }
};

// An address with a query gets "&" before the parameter. One without gets "?", and a slash in
// front of it unless the address already ends in one, so even a file name such as msg-3.0.xml is
// followed by "/?p=1".
TEST(ServerInfoUrlTest, ParameterRule)
{
    const struct
    {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://h/msg/msg-3.0.xml", "https://h/msg/msg-3.0.xml/?p=1"},
        {"https://h/banner/", "https://h/banner/?p=1"},
        {"https://h/banner.gif?size=2", "https://h/banner.gif?size=2&p=1"},
        {"https://h/?a=1", "https://h/?a=1&p=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CServerInfo::AddUrlParameter(c.url, "p=1"), c.expected) << c.url;
}

TEST(ServerInfoReaderTest, ElementsTypsAndTexts)
{
    struct Case
    {
        const char* what;
        std::string xml;
        Field field;
        const char* value;
    };
    // In the first case the url has no typ, so the "tarif" of the date before it still applies and
    // the address is found as TarifUrl. In the umlaut case C3 9C becomes DC and C3 A4 becomes E4.
    // Those literals are split because the "b" of "ber" is a hex digit and would be drawn into the
    // escape in front of it.
    const Case cases[] = {
        {"typ carried over from an earlier element",
         Document("<date typ=\"tarif\">x</date><url>https://t.example/t.dat</url>"),
         Field::TarifUrl, "https://t.example/t.dat"},
        {"an element's text whole, entities included",
         Document("<url typ=\"banner\">https://b.example/b.gif?a=1&amp;b=2</url>"),
         Field::BannerUrl, "https://b.example/b.gif?a=1&b=2"},
        {"blanks and line breaks around a value",
         Document("<date typ=\"tarif\">\n   14.03.2026 08:00:00  \n</date>"), Field::TarifDate,
         "14.03.2026 08:00:00"},
        {"umlauts become one byte",
         Document("<tip typ=\"daily\">\xC3\x9C"
                  "ber \xC3\xA4</tip>"),
         Field::DailyTip,
         "\xDC"
         "ber \xE4"},
        {"a tip keeps its blanks", Document("<tip typ=\"daily\"> zwei\nZeilen </tip>"),
         Field::DailyTip, " zwei\nZeilen "},
        {"the last of two values",
         Document("<reporting typ=\"send\">ON</reporting>"
                  "<reporting typ=\"send\">OFF</reporting>"),
         Field::ReportingSend, "OFF"},
    };
    for (const Case& c : cases)
    {
        // A reader for each case, so that no typ or value is left over from the case before.
        CServerInfoReader reader;
        ASSERT_TRUE(reader.Parse(c.xml)) << c.what;
        std::string value;
        EXPECT_TRUE(reader.Find(c.field, value)) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
}

// A tip keeps its own blanks, so text wrongly gathered between the two elements would show up as
// extra characters in one of the values.
TEST(ServerInfoReaderTest, TwoTipsEachToItsOwnSetter)
{
    CServerInfoReader reader;
    ASSERT_TRUE(reader.Parse(
        Document("<tip typ=\"daily\">Eins</tip>\n  <tip typ=\"tarifupdate\">Zwei</tip>")));
    std::string daily;
    std::string update;
    EXPECT_TRUE(reader.Find(Field::DailyTip, daily));
    EXPECT_TRUE(reader.Find(Field::TarifUpdateTip, update));
    EXPECT_EQ(daily, "Eins");
    EXPECT_EQ(update, "Zwei"); // the blanks between the tips belong to neither
}

// None of the three elements may leave a value, yet the parse succeeds: "TARIF" differs from
// "tarif" in case, foo is not a known element even with a known typ, and a url of blanks alone is
// empty once it is trimmed.
TEST(ServerInfoReaderTest, IgnoresWhatItDoesNotKnowAndEmptyValues)
{
    CServerInfoReader reader;
    ASSERT_TRUE(reader.Parse(Document("<url typ=\"TARIF\">https://x</url><foo typ=\"tarif\">y</foo>"
                                      "<url typ=\"tarif\">   </url>")));
    EXPECT_TRUE(reader.Values().empty());
}

TEST(ServerInfoReaderTest, DocumentsThatBreakOffOrAreNoXmlFail)
{
    // The first half already holds complete url elements. Values() must be empty all the same, so
    // that a caller cannot take over part of a broken document.
    const std::string cut = kFullDocument.substr(0, kFullDocument.size() / 2);
    for (const std::string& xml : {cut, std::string("not xml at all"), std::string(),
                                   Document("<url typ=\"tarif\">a</date>")})
    {
        CServerInfoReader reader;
        EXPECT_FALSE(reader.Parse(xml)) << xml;
        EXPECT_TRUE(reader.Values().empty());
    }
}

TEST_F(ServerInfoTest, ReadPoursEveryValueIntoTheSettings)
{
    ASSERT_TRUE(ReadDocument(kFullDocument));
    EXPECT_EQ(m_settings->GetUrlOfDay(), "https://www.example/tag");
    // the download addresses are https whatever the document says
    EXPECT_EQ(m_settings->GetTarifUrl(), "https://dl.example/tarif.dat");
    EXPECT_EQ(m_settings->GetDialerUrl(), "https://dl.example/dalvano.exe");
    EXPECT_EQ(m_settings->GetAutoUpdaterUrl(), "https://up.example/update");
    EXPECT_EQ(m_settings->GetBannerUrl(), "https://img.example/banner.gif");
    EXPECT_EQ(m_settings->GetProviderCheckUrl(), "https://dl.example/test.dat");
    EXPECT_EQ(m_settings->GetTarifMirrorUrl(), "https://mirror.example/tarif.dat");
    EXPECT_EQ(m_settings->GetTarifDate(), "14.03.2026 08:00:00");
    EXPECT_EQ(m_settings->GetDialerDate(), "01.02.2026");
    // The two UTF-8 bytes C3 A4 of the document arrive as the single byte E4.
    EXPECT_EQ(m_settings->GetDailyTip(), "Sparen Sie t\xE4glich!");
    EXPECT_EQ(m_settings->GetTarifUpdateTip(), "Neue Tarife");
    EXPECT_EQ(m_settings->GetReportingSend(), "OFF");
    EXPECT_TRUE(m_settings->GetTracking());
}

TEST_F(ServerInfoTest, TrackingSwitch)
{
    // Only the single letter J, in either case, switches tracking on. Any other text switches it
    // off, even "ja", which merely begins with the letter.
    const struct
    {
        const char* text;
        bool on;
    } cases[] = {{"J", true}, {"j", true}, {"N", false}, {"ja", false}, {"", false}};
    for (const auto& c : cases)
    {
        // Starts from the opposite of the expected state, so that a match can only come from the
        // document. The empty text has on = false, so the switch starts as true and has to be true
        // afterwards.
        m_settings->SetTracking(!c.on);
        ASSERT_TRUE(
            ReadDocument(Document(std::string("<tracking typ=\"id\">") + c.text + "</tracking>")));
        // an empty element is no value: the switch stays
        EXPECT_EQ(m_settings->GetTracking(), *c.text ? c.on : !c.on) << c.text;
    }
}

TEST_F(ServerInfoTest, DamagedDocumentChangesNothing)
{
    m_settings->SetTarifUrl("https://old.example/tarif.dat");
    // The cut falls right before the first date, when all url elements are complete but the root
    // is still open. The tarif address has been seen by then, so the old one survives only if
    // nothing is stored before the whole document has parsed.
    EXPECT_FALSE(ReadDocument(kFullDocument.substr(0, kFullDocument.find("<date"))));
    EXPECT_EQ(m_settings->GetTarifUrl(), "https://old.example/tarif.dat");
    CServerInfo info(m_settings.get());
    EXPECT_FALSE(info.Read(InstallFile("missing.dat")));
}

TEST_F(ServerInfoTest, RequestUrlCarriesVersionAndTheClientIdOnlyWhileTracking)
{
    SetMachine("MessageServerHost", "127.0.0.1");
    SetMachine("MessageServerPort", "8443");
    CServerInfo info(m_settings.get());
    // The request follows the AddUrlParameter rule: the address has no query yet, so "/?" comes
    // before the version.
    const std::string base =
        "https://127.0.0.1:8443/msg/msg-3.0.xml/?version=" + m_settings->GetProductVersion();
    // The same object is asked twice and only the switch changes in between, so RequestUrl has to
    // look at the tracking setting on each call.
    m_settings->SetTracking(false);
    EXPECT_EQ(info.RequestUrl(), base);
    m_settings->SetTracking(true);
    const std::string key = m_settings->GetDefaultKey();
    // The key is itself a name=value pair, which is why it can follow the "&" as it stands.
    ASSERT_EQ(key.substr(0, 5), "time=");
    EXPECT_EQ(info.RequestUrl(), base + "&" + key);
}

// One row of the gate test: the day kept in the settings before the call and the answer expected
// from it.
struct DayCase
{
    const char* stored;
    bool due;
};

TEST_F(ServerInfoTest, TipOfTheDayOncePerCalendarDay)
{
    // now: 14.03.2026 10:30
    const DayCase cases[] = {
        {"", true},           {"13.03.2026", true}, {"14.03.2026", false},
        {"15.03.2026", true}, // a clock that ran ahead once does not stop it
        {"14.3.2026", true},  // not 10 characters
        {"kaputt", true},
    };
    for (const DayCase& c : cases)
    {
        // IsTipOfDayDue is static and is handed nothing, so it has to reach the fixture's settings
        // and clock by itself. It leaves today's date behind whatever it answers, hence the same
        // expected day for all rows.
        m_settings->SetMessageOfDay(c.stored);
        EXPECT_EQ(CServerInfo::IsTipOfDayDue(), c.due) << c.stored;
        EXPECT_EQ(m_settings->GetMessageOfDay(), "14.03.2026") << c.stored;
    }
}

// The calendar day counts, not 24 hours. The clock goes from 23:59:00 over 23:59:30 to 00:00:30,
// so the tip is due twice within 90 seconds, and each yes closes the gate for the rest of its day.
TEST_F(ServerInfoTest, TipOfTheDayGateAcrossMidnight)
{
    m_clock.Set(platform::MakeDate(2025, 12, 31, 23, 59, 0));
    EXPECT_TRUE(CServerInfo::IsTipOfDayDue());
    m_clock.AdvanceSeconds(30);
    EXPECT_FALSE(CServerInfo::IsTipOfDayDue());
    m_clock.AdvanceSeconds(60); // 00:00:30 on New Year's Day
    EXPECT_TRUE(CServerInfo::IsTipOfDayDue());
    EXPECT_EQ(m_settings->GetMessageOfDay(), "01.01.2026");
    EXPECT_FALSE(CServerInfo::IsTipOfDayDue());
}

class ServerInfoFetchTest : public ServerInfoTest
{
  protected:
    // The server has to run before its port is asked for and stored. On false the caller must
    // return, since host and port are not set.
    bool Start()
    {
        if (!StartNginx())
            return false;
        SetMachine("MessageServerHost", "127.0.0.1");
        SetMachine("MessageServerPort", std::to_string(m_nginx.HttpsPort()));
        return true;
    }
    // Uses the path that RequestUrl asks for, and the scrambled form that the local copy has too.
    void PublishDocument(const std::string& plain) { Publish("msg/msg-3.0.xml", Scrambled(plain)); }
    std::string BannerUrl() const { return m_nginx.HttpsUrl("/img/banner.gif"); }
    // The date is a parameter because it decides whether the banner is fetched again. The tarif
    // address shows in the settings whether the document was taken over.
    std::string DocumentWithBanner(const std::string& date) const
    {
        return Document("<url typ=\"banner\">" + BannerUrl() + "</url><date typ=\"banner\">" +
                        date + "</date><url typ=\"tarif\">https://new.example/tarif.dat</url>");
    }
};

TEST_F(ServerInfoFetchTest, FreshDocumentBecomesTheLocalCopy)
{
    if (!Start())
        return;
    PublishDocument(DocumentWithBanner("03.03.2026"));
    Publish("img/banner.gif", "GIF89a banner");
    CServerInfo info;
    ASSERT_TRUE(info.Fetch(&m_controller, true));
    EXPECT_EQ(m_settings->GetTarifUrl(), "https://new.example/tarif.dat");
    // The download is no longer there under its own name, and the local copy holds the very bytes
    // the server sent, still scrambled.
    EXPECT_FALSE(platform::FileExists(InstallFile(CServerInfo::kFreshFile)));
    EXPECT_EQ(ReadFile(InstallFile(CServerInfo::kLocalFile)),
              Scrambled(DocumentWithBanner("03.03.2026")));
    // the banner was due: it is the bill's now, with its date
    EXPECT_EQ(ReadFile(InstallFile(CServerInfo::kBillBanner)), "GIF89a banner");
    EXPECT_FALSE(platform::FileExists(InstallFile(CServerInfo::kBannerDownload)));
    EXPECT_EQ(m_settings->GetBannerTime(), "03.03.2026");

    // The document has to come first, because the banner's address is only known from it.
    const auto log = m_nginx.AccessLog(2);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "GET /msg/msg-3.0.xml/?version=" + m_settings->GetProductVersion() +
                          " HTTP/1.1\tMicrosoft Internet Browser\t200");
    EXPECT_EQ(log[1], "GET /img/banner.gif HTTP/1.1\tMicrosoft Internet Browser\t200");

    // the same banner date again: no second banner download
    ASSERT_TRUE(info.Fetch(&m_controller, true));
    // Two requests from the first fetch and one from the second, for the document alone, make
    // three.
    EXPECT_EQ(m_nginx.AccessLog(3).size(), 3u);
}

TEST_F(ServerInfoFetchTest, TrackingAddsTheClientIdToDocumentAndBanner)
{
    if (!Start())
        return;
    PublishDocument(DocumentWithBanner("04.03.2026"));
    Publish("img/banner.gif", "GIF89a");
    m_settings->SetTracking(true);
    const std::string key = m_settings->GetDefaultKey();
    CServerInfo info;
    ASSERT_TRUE(info.Fetch(&m_controller, true));
    const auto log = m_nginx.AccessLog(2);
    ASSERT_EQ(log.size(), 2u);
    // The blank after the key closes the address in the log line, so anything appended behind the
    // key would fail the search. The banner's address has no query of its own, so there the key
    // follows "/?" directly.
    EXPECT_NE(log[0].find("/msg/msg-3.0.xml/?version=" + m_settings->GetProductVersion() + "&" +
                          key + " "),
              std::string::npos)
        << log[0];
    EXPECT_NE(log[1].find("/img/banner.gif/?" + key + " "), std::string::npos) << log[1];
}

TEST_F(ServerInfoFetchTest, FailuresKeepAndRereadTheLocalCopy)
{
    if (!Start())
        return;
    const std::string good = Document("<url typ=\"tarif\">https://good.example/tarif.dat</url>");
    ASSERT_TRUE(platform::AtomicReplace(InstallFile(CServerInfo::kLocalFile), Scrambled(good)));
    // The last case drops 20 bytes, which are exactly the closing tracking tag, the closing info
    // tag and their two line breaks. Every value is there, but the document must still be refused.
    const struct
    {
        const char* what;
        std::optional<std::string> published; // nothing: 404
    } cases[] = {
        {"not found", std::nullopt},
        {"empty", std::string()},
        {"cut off", kFullDocument.substr(0, kFullDocument.size() - 20)},
    };
    for (const auto& c : cases)
    {
        // Takes away what the previous case published; otherwise "not found" and the others could
        // be served an older document.
        platform::RemoveFile(m_nginx.Documents() + "/msg/msg-3.0.xml");
        if (c.published)
            PublishDocument(*c.published);
        // With a stale address in place first, the good one can only appear if the local copy is
        // read again.
        m_settings->SetTarifUrl("https://stale.example/");
        CServerInfo info;
        // False says that no fresh document was taken, although the settings were filled from the
        // local copy.
        EXPECT_FALSE(info.Fetch(&m_controller, true)) << c.what;
        EXPECT_EQ(m_settings->GetTarifUrl(), "https://good.example/tarif.dat") << c.what;
        EXPECT_EQ(ReadFile(InstallFile(CServerInfo::kLocalFile)), Scrambled(good)) << c.what;
    }
    // offline: nothing is fetched, the local copy is read
    m_controller.connected = false;
    // A complete document is on offer, so the failure can only come from the missing connection.
    PublishDocument(kFullDocument);
    CServerInfo info;
    EXPECT_FALSE(info.Fetch(&m_controller, true));
    EXPECT_EQ(m_settings->GetTarifUrl(), "https://good.example/tarif.dat");
    // without force only the local copy
    m_controller.connected = true;
    // True this time: when no download was asked for, reading the local copy is already success,
    // whereas the same reading after a failed fetch gave false.
    EXPECT_TRUE(info.Fetch(&m_controller, false));
}

// A failed banner does not fail the fetch. The old date has to stay with the old banner: with the
// new date stored, the next fetch would take the banner for up to date and not ask for it again.
TEST_F(ServerInfoFetchTest, FailedBannerLeavesTheBillsBannerAndDate)
{
    if (!Start())
        return;
    ASSERT_TRUE(platform::AtomicReplace(InstallFile(CServerInfo::kBillBanner), "old banner"));
    m_settings->SetBannerTime("01.01.2026");
    PublishDocument(DocumentWithBanner("05.03.2026")); // no banner.gif published: 404
    CServerInfo info;
    ASSERT_TRUE(info.Fetch(&m_controller, true));
    EXPECT_EQ(ReadFile(InstallFile(CServerInfo::kBillBanner)), "old banner");
    EXPECT_EQ(m_settings->GetBannerTime(), "01.01.2026");
}
} // namespace
