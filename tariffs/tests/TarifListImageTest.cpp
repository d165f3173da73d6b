/*
 * Tests the binary image of a tariff list, a second file beside tarif.dat that a start can read
 * instead of parsing the XML. Parsed stores a list, parses it and encodes the records; tests then
 * decode or load the image and compare what the records show. An image is tied to its list by a
 * Source with the digest, the size and, once the file has stood still, a stamp. The tests on the
 * model plant images of other records under a matching Source, so that the ranking tells whether
 * image or XML was read.
 */
#include "tariffs/TarifListImage.h"
#include "TarifTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/base/Numbers.h"
#include "tariffs/ConditionCode.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifRanking.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace
{
using tarif_test::ReadFile;

// Every kind of record the reader makes: flags, an inactive provider, period
// kinds, every comparison and group, ranges with commas, an unknown name, a
// rule without conditions, a provider without rules or texts, umlauts.
const std::string kVaried =
    "<Providerliste date=\"24.12.2026\">"
    "<Provider id=\"id-a\"><name>alpha Tarif</name><telefonnummer>0191011</telefonnummer>"
    "<username>nutzer</username><passwort>pa&amp;ss</passwort>"
    "<info>Zeile eins\n  Zeile zwei \xC3\xA4</info><anmeldepflichtig>J</anmeldepflichtig>"
    "<skipfirstpage>J</skipfirstpage><freiminuten>J</freiminuten>"
    "<set k0=\"preis\" v0=\"1.5\" k1=\"grundgebuehr\" v1=\"4.95\" k2=\"freimin\" v2=\"300\" "
    "k3=\"takt\" v3=\"60\" k4=\"pfgeinwahl\" v4=\"6\"/>"
    "<rule><in-range a=\"minute.tag\" b=\"720-809,1200-,-30,5\"/><set k0=\"preis\" v0=\"0.9\"/>"
    "</rule>"
    "<rule><and><not><eq a=\"feiertag\" b=\"J\"/></not><or><eq a=\"tag.woche\" b=\"0\"/>"
    "<ne a=\"tag.woche\" b=\"6\"/></or></and><set k0=\"takt\" v0=\"1\"/></rule>"
    "<rule><gt a=\"online.monat\" b=\"299\"/><set k0=\"preis\" v0=\"2.1\"/></rule>"
    "<rule><set k0=\"pfgeinwahl\" v0=\"0\"/></rule>"
    "</Provider>"
    "<Provider id=\"id-b\" active=\"n\"><name>Beta</name><set k0=\"preis\" v0=\"0.5\"/>"
    "<rule><ge a=\"anrufe.woche\" b=\"20\"/><le a=\"was.anderes\" b=\"3\"/>"
    "<lt a=\"anmeldungsdauer\" b=\"43200\"/><set k0=\"preis\" v0=\"3\"/></rule></Provider>"
    "<Provider id=\"id-c\"/>"
    "<Provider id=\"id-d\"><name>Delta</name><set k0=\"preis\" v0=\"1.2\"/>"
    "<rule><in-range a=\"tag.monat\" b=\"1-7\"/><eq a=\"anrufe.tag\" b=\"2\"/>"
    "<set k0=\"preis\" v0=\"0.7\"/></rule></Provider>"
    "</Providerliste>";

// A list whose image is several of the pieces a load reads at a time, with
// texts of every length, so that some lie across a piece's end.
std::string ManyProviders(int count)
{
    std::string xml = "<Providerliste date=\"24.12.2026\">";
    // i % 211 gives info texts of 0 to 210 characters, and i % 10 gives prices from 1.0 to 1.9.
    // The temporary string for the text lives until the statement ends, so its c_str is valid
    // during the call.
    for (int i = 0; i < count; ++i)
        xml +=
            platform::FormatC("<Provider id=\"id-%04d\"><name>Anbieter %d</name><info>%s</info>"
                              "<set k0=\"preis\" v0=\"1.%d\"/><rule><in-range a=\"minute.tag\" "
                              "b=\"720-809,1200-\"/><set k0=\"preis\" v0=\"0.9\"/></rule>"
                              "</Provider>",
                              i, i, std::string(static_cast<size_t>(i % 211), 'x').c_str(), i % 10);
    return xml + "</Providerliste>";
}

CTarifFileReader::StoredBytes SourceOf(const std::string& path)
{
    CTarifListImage::Source source;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works in void functions
    // alone.
    EXPECT_TRUE(CTarifListImage::DigestFile(path, source)) << path;
    return source;
}

// What a record shows to its users, also after evaluations at moments that
// match and miss each kind of rule.
std::string Shown(CTarifProvider& provider)
{
    std::string text =
        provider.GetId() + "|" + provider.GetName() + "|" + provider.GetPhoneNumber() + "|" +
        provider.GetUserName() + "|" + provider.GetPassword() + "|" + provider.GetInfo() +
        platform::FormatC("|%d%d%d%d%d|%d|", provider.IsActive(), provider.IsRegistrationRequired(),
                          provider.GetSkipFirstPage(), provider.HasFreeMinutes(),
                          provider.CountsCalls(), provider.GetPeriodKind());
    // 999 stands for a null rule list, so that it shows up differently from a list with no rules
    // in it.
    text += platform::FormatC(
        "rules %zu|", provider.GetRuleList() ? provider.GetRuleList()->GetCount() : size_t{999});
    for (int hour : {0, 12, 13, 21})
        for (int day : {1, 6, 20})
        {
            // The minutes become 0, 300, 325 and 525, so "online.monat above 299" in id-a fails
            // for the first and holds from the second on. The day doubles as the number of calls:
            // 20 just reaches the limit of 20 in id-b.
            provider.SetOnlineMinutes(hour * 25);
            provider.SetCalls(day);
            // At ten past the hour 12:10 is minute 730 and 13:10 minute 790, both within 720-809,
            // and 21:10 is minute 1270, within "1200-". 0:10 is outside both and matches only
            // where a list also has "-30", as in id-a. The 6th is the holiday.
            provider.EvaluateNow(
                CTarifMoment(day == 6, platform::MakeDate(2026, 12, day, hour, 10)));
            text += platform::FormatC("%g %g %d %d %g;", provider.GetPrice(), provider.GetBaseFee(),
                                      provider.GetFreeMinutes(), provider.GetTakt(),
                                      provider.GetDialInFee());
        }
    return text;
}

std::string Shown(const CTarifListImage::ProviderMap& providers)
{
    std::string text;
    // Both maps run in the order of their ids, so equal records give equal texts.
    for (const auto& [id, provider] : providers)
        text += id + "=" + Shown(*provider) + "\n";
    return text;
}

class ListImageTest : public tarif_test::ModelTest
{
  protected:
    ListImageTest() : ModelTest(46000.5)
    {
        m_file = m_folder + "/tarif.dat";
        m_image = m_folder + "/" + CTarifListImage::kFileName;
    }
    // An element with nothing in it stands as Feiertags.dat before each test body runs, so the
    // file is there when the model loads.
    void SetUp() override { platform::AtomicReplace(m_folder + "/Feiertags.dat", "<f/>"); }

    // The reader's result over the stored list, and its image.
    CTarifListImage::List Parsed(const std::string& xml, std::string& image)
    {
        return Parsed(xml, image, m_file);
    }
    // With a file of its own a test can make an image of other records and leave the model's
    // tarif.dat untouched. The short form above overwrites tarif.dat.
    CTarifListImage::List Parsed(const std::string& xml, std::string& image,
                                 const std::string& file)
    {
        tarif_test::WriteScrambled(file, xml);
        CTarifFileReader reader;
        CTarifListImage::Source source;
        EXPECT_TRUE(reader.ParseStoredFile(file, &source));
        EXPECT_EQ(source, SourceOf(file)); // the parse digests what it read
        // The records are moved out of the reader, which ends with this function. The list owns
        // them from here on, so Encode has to take them from the list.
        CTarifListImage::List list{std::move(reader.GetProviders()), reader.HasDate(),
                                   reader.GetDate()};
        image = CTarifListImage::Encode(source, list.providers, list.hasDate, list.date);
        return list;
    }

    std::string Ranked()
    {
        int flags = 0;
        std::string text;
        // The order is that of the ranking, so the text changes when a price or a place changes. A
        // single provider gives "id-x 0.1;".
        for (const CTarifProvider* p : m_model.RankProviders(flags, nullptr)->GetUsableList())
            text += p->GetId() + platform::FormatC(" %g;", p->GetPrice());
        return text;
    }

    std::string m_file;
    std::string m_image;
};
} // namespace

TEST_F(ListImageTest, TheImageGivesTheRecordsTheReaderMade)
{
    // Four lists: the varied one above, the one from the data folder, one with deep nesting and
    // one with many providers.
    for (const std::string& xml : {kVaried, ReadFile(DALVANO_SOURCE_DIR "/data/tarif.xml"),
                                   tarif_test::NestedTarifList(64), ManyProviders(1500)})
    {
        std::string image;
        CTarifListImage::List parsed = Parsed(xml, image);
        ASSERT_FALSE(image.empty());
        CTarifListImage::List decoded;
        // Decode compares the source given with the one in the image. tarif.dat still holds the
        // list just parsed, so SourceOf fits.
        ASSERT_TRUE(CTarifListImage::Decode(image, SourceOf(m_file), decoded));
        EXPECT_EQ(decoded.hasDate, parsed.hasDate);
        EXPECT_EQ(decoded.date, parsed.date);
        // the image of the decoded records is the image itself: nothing it
        // holds was lost or changed
        EXPECT_EQ(CTarifListImage::Encode(SourceOf(m_file), decoded.providers, decoded.hasDate,
                                          decoded.date),
                  image);
        EXPECT_EQ(Shown(decoded.providers), Shown(parsed.providers));
        // and so from the file, read in pieces
        ASSERT_TRUE(platform::AtomicReplace(m_image, image));
        CTarifListImage::List loaded;
        ASSERT_TRUE(CTarifListImage::Load(m_image, m_file, loaded));
        EXPECT_EQ(Shown(loaded.providers), Shown(parsed.providers));
        // the rules read back are packed until one is asked for: then they
        // are the same rules, one by one, in the same order
        for (const auto& [id, provider] : loaded.providers)
            if (CTarifRuleList* rules = provider->GetRuleList())
                for (size_t r = 0; r < rules->GetCount(); ++r)
                {
                    CTarifRule* rule = rules->GetAt(r);
                    CTarifRule* before = parsed.providers.at(id)->GetRuleList()->GetAt(r);
                    ASSERT_TRUE(rule && before) << id << " " << r;
                    // Both rules get the same provider and the same moment, a holiday at 21:36, so
                    // a difference can only come from the rules.
                    EXPECT_EQ(rule->IsMatch(*provider, CTarifMoment(true, 46001.9)),
                              before->IsMatch(*provider, CTarifMoment(true, 46001.9)));
                }
        // The same comparison as before the loop, now that GetAt has unpacked the rules. Encoding
        // the unpacked rules must also give the same bytes as before.
        EXPECT_EQ(Shown(loaded.providers), Shown(parsed.providers));
        EXPECT_EQ(CTarifListImage::Encode(SourceOf(m_file), loaded.providers, loaded.hasDate,
                                          loaded.date),
                  image);
    }
    // a rule added to rules read back goes after them
    std::string image;
    Parsed(kVaried, image);
    CTarifListImage::List decoded;
    ASSERT_TRUE(CTarifListImage::Decode(image, SourceOf(m_file), decoded));
    CTarifRuleList& rules = *decoded.providers.at("id-a")->GetRuleList();
    const size_t before = rules.GetCount();
    ASSERT_GT(before, 1u);
    auto added = std::make_unique<CTarifRule>();
    // The address is kept before the move, so that GetAt can be shown to return this very rule and
    // not a copy.
    CTarifRule* rule = added.get();
    rules.AddRule(std::move(added));
    EXPECT_EQ(rules.GetCount(), before + 1);
    EXPECT_EQ(rules.GetAt(before), rule);
    EXPECT_NE(rules.GetAt(before - 1), nullptr);
    // An index past the end gives null, so a caller can test the result.
    EXPECT_EQ(rules.GetAt(before + 1), nullptr);
}

TEST_F(ListImageTest, AStartReadsTheImageOfTheSameBytesAndNoOther)
{
    LoadModel(kVaried);
    const std::string fromXml = Ranked();
    // The first start found no image and left one behind.
    ASSERT_TRUE(platform::FileExists(m_image));
    EXPECT_EQ(m_settings.currentTarif, "24.12.2026");

    // The image of the same bytes is what a start reads: one made from other
    // records under this list's digest shows them.
    const CTarifListImage::Source source = SourceOf(m_file);
    std::string other;
    CTarifListImage::List forged =
        Parsed(tarif_test::TarifXml({{"id-x", "Xaver", "0190", "0.1", "60", "0"}}), other);
    // Parsed has written its own list over tarif.dat. With kVaried back in place the file has the
    // same bytes as before, and so the digest taken above fits again.
    tarif_test::WriteScrambled(m_file, kVaried);
    ASSERT_TRUE(
        CTarifListImage::Store(m_image, source, forged.providers, forged.hasDate, forged.date));
    // Emptied so that the date checked below has to come from this load.
    m_settings.currentTarif.clear();
    m_model.Load(&m_settings, &m_session);
    // The XML has no id-x, so this ranking can only come from the image.
    EXPECT_EQ(Ranked(), "id-x 0.1;");
    EXPECT_EQ(m_settings.currentTarif, "01.01.2026");

    // A new list beside the image of the old one is read from its XML, and
    // its own image replaces the old one.
    std::string changed = kVaried;
    const std::string price = "v0=\"1.2\"";
    // Changes the base price of id-d but not the length of the list, so the size alone could not
    // tell the two lists apart.
    changed.replace(changed.find(price), price.size(), "v0=\"1.1\"");
    const std::string stale = ReadFile(m_image);
    LoadModel(changed);
    const std::string fromChanged = Ranked();
    EXPECT_NE(fromChanged, fromXml);
    EXPECT_NE(ReadFile(m_image), stale);
    m_model.Load(&m_settings, &m_session);
    EXPECT_EQ(Ranked(), fromChanged);
    // The load before this one could use the new image; without it the list has to be parsed.
    // Equal rankings show that the image held what the XML says.
    platform::RemoveFile(m_image);
    m_model.Load(&m_settings, &m_session);
    EXPECT_EQ(Ranked(), fromChanged);
    EXPECT_TRUE(m_messages.texts.empty());
}

TEST_F(ListImageTest, AListThatStoodStillIsKnownByItsStampAndAChangeInPlaceIsSeen)
{
    // a list just written has no stamp: its image is checked by the digest
    LoadModel(kVaried);
    const std::string fromXml = Ranked();
    EXPECT_FALSE(SourceOf(m_file).stamp.IsSet());

    // Once it stood still, the next start digests it once more and gives the
    // image its stamp.
    ::usleep((CTarifFileReader::StoredBytes::kSettledSeconds * 1000 + 200) * 1000);
    // Read before the load, because the load writes the image again.
    const std::string unstamped = ReadFile(m_image);
    m_model.Load(&m_settings, &m_session);
    EXPECT_EQ(Ranked(), fromXml);
    const std::string stamped = ReadFile(m_image);
    EXPECT_NE(stamped, unstamped);
    // Behind the header not a byte has changed, so the stamp lies in the header and the records
    // are untouched by it.
    EXPECT_EQ(stamped.substr(CTarifListImage::kHeaderBytes),
              unstamped.substr(CTarifListImage::kHeaderBytes));
    const CTarifListImage::Source stood = SourceOf(m_file);
    ASSERT_TRUE(stood.stamp.IsSet());

    // From then on the stamp stands for the digest: an image of other records
    // under this stamp and no digest of these bytes is what a start reads.
    std::string image;
    // Parsed from a file of its own, because writing tarif.dat again would give it new times and
    // the stamp taken above would no longer fit.
    CTarifListImage::List forged =
        Parsed(tarif_test::TarifXml({{"id-x", "Xaver", "0190", "0.1", "60", "0"}}), image,
               m_folder + "/other.dat");
    CTarifListImage::Source wrong = stood;
    // With its digest emptied the image can be accepted by the stamp alone. Were the digest still
    // compared, the start would parse the XML and rank other providers.
    wrong.digest = {};
    ASSERT_TRUE(
        CTarifListImage::Store(m_image, wrong, forged.providers, forged.hasDate, forged.date));
    m_model.Load(&m_settings, &m_session);
    EXPECT_EQ(Ranked(), "id-x 0.1;");

    // A change in place, of the same size and under the old modification
    // time, still sets the change time: the list is digested and read anew.
    std::string changed = kVaried;
    const std::string price = "v0=\"1.2\"";
    changed.replace(changed.find(price), price.size(), "v0=\"1.1\"");
    ScrambleTarif(changed);
    {
        // Truncating and writing in place keeps the inode, where a replaced file would get
        // another. The inner block closes the stream, so the last bytes are out before the time is
        // set back.
        std::ofstream inPlace(m_file, std::ios::binary | std::ios::trunc);
        inPlace << changed;
    }
    // UTIME_OMIT leaves the access time alone. The modification time is split into seconds and the
    // rest: 1500000000250000000 becomes 1500000000 seconds and 250000000 nanoseconds.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(stood.stamp.modifiedNs / 1000000000),
                                static_cast<long>(stood.stamp.modifiedNs % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_file.c_str(), times, 0), 0);
    const CTarifFileReader::StoredBytes::Stamp now = CTarifFileReader::ReadWatch::Now(m_file);
    // Once inode, size and modification time are shown to be equal, the change time is what
    // remains to tell the files apart. utimensat cannot set it back but moves it to the present
    // itself.
    ASSERT_EQ(now.inode, stood.stamp.inode);
    ASSERT_EQ(now.size, stood.stamp.size);
    ASSERT_EQ(now.modifiedNs, stood.stamp.modifiedNs);
    m_model.Load(&m_settings, &m_session);
    const std::string fromChanged = Ranked();
    // Neither the planted image nor the old list was read, so the changed XML was.
    EXPECT_NE(fromChanged, "id-x 0.1;");
    EXPECT_NE(fromChanged, fromXml);
    platform::RemoveFile(m_image);
    m_model.Load(&m_settings, &m_session);
    EXPECT_EQ(Ranked(), fromChanged);
    EXPECT_TRUE(m_messages.texts.empty());
}

TEST_F(ListImageTest, ADamagedOrForeignImageIsNotRead)
{
    std::string image;
    // The text is made at once, because the returned records end with this statement. The image
    // stays for the cases below.
    const std::string shown = Shown(Parsed(kVaried, image).providers);
    const CTarifListImage::Source source = SourceOf(m_file);
    // XOR with a byte other than 0 is sure to change what is there, while writing a fixed value
    // might hit the same one.
    const auto changed = [&image](size_t at, char byte)
    {
        std::string copy = image;
        copy[at] = static_cast<char>(copy[at] ^ byte);
        return copy;
    };
    CTarifListImage::Source otherSource = source;
    // One bit in the digest, and below one byte in the size, each in a source of its own, so
    // either difference has to be enough for a refusal.
    otherSource.digest[31] ^= 1;
    CTarifListImage::Source longerSource = source;
    ++longerSource.size;
    struct Case
    {
        const char* what;
        std::string image;
        CTarifListImage::Source source;
    };
    // The offsets lie in the header: the magic starts at 0, the format at 8 and the checksum at
    // 12. Half the image's size falls in the payload.
    const Case cases[] = {
        {"empty", "", source},
        {"the header alone", image.substr(0, CTarifListImage::kHeaderBytes), source},
        {"broken off", image.substr(0, image.size() - 1), source},
        {"a byte more", image + "x", source},
        {"another magic", changed(0, 1), source},
        {"another format", changed(8, 1), source},
        {"a payload byte changed", changed(image.size() / 2, 4), source},
        {"its checksum changed", changed(12, 1), source},
        {"of other bytes", image, otherSource},
        {"of a longer file", image, longerSource},
    };
    for (const Case& c : cases)
    {
        CTarifListImage::List out;
        EXPECT_FALSE(CTarifListImage::Decode(c.image, c.source, out)) << c.what;
        // A refused image must leave no half-read records behind, since the caller goes on to fill
        // the list by other means.
        EXPECT_TRUE(out.providers.empty()) << c.what;
    }

    // Sealed payloads a hostile writer could make: well sealed, wrong inside.
    const std::string payload = image.substr(CTarifListImage::kHeaderBytes);
    // The bytes are overwritten in place and a new header is put in front, so the checksum fits
    // the altered payload. The refusal then has to come from the checks on the content.
    const auto sealed = [&](size_t at, std::string_view bytes)
    {
        std::string copy = payload;
        copy.replace(at, bytes.size(), bytes);
        return CTarifListImage::Seal(source, copy);
    };
    // the first provider begins behind the date: its flag, size and 10 bytes
    constexpr size_t kFirst = 1 + 4 + 10 + 4;
    // Four bytes in the machine's own order, the way the payload holds its numbers.
    const auto word = [](uint32_t value)
    { return std::string(reinterpret_cast<char*>(&value), 4); };
    // kFirst is 1 + 4 + 10 + 4 = 19, and its last 4 bytes are the number of providers, so that
    // number stands at 15. At 19 the first provider starts with the end of its id: 65535 lies
    // behind its texts, and 0 leaves the id empty.
    const Case hostile[] = {
        {"more providers than bytes", sealed(kFirst - 4, word(0x7fffffff)), source},
        {"an id that ends behind its texts", sealed(kFirst, word(0xffff)), source},
        {"an empty id", sealed(kFirst, word(0)), source},
        {"a date flag of 2", sealed(0, "\x02"), source},
    };
    for (const Case& c : hostile)
    {
        CTarifListImage::List out;
        EXPECT_FALSE(CTarifListImage::Decode(c.image, c.source, out)) << c.what;
        EXPECT_TRUE(out.providers.empty()) << c.what;
    }
    // and the unchanged image, sealed anew, still reads
    CTarifListImage::List out;
    // The counter-check: sealing anew is not what made the four payloads fail.
    EXPECT_TRUE(CTarifListImage::Decode(CTarifListImage::Seal(source, payload), source, out));
    EXPECT_EQ(Shown(out.providers), shown);
}

TEST_F(ListImageTest, CodeThatIsNotAsTheReaderBuildsItIsRefused)
{
    using Words = std::vector<uint32_t>;
    // a comparison: kind | name place << 8 | variable << 16, then its values
    const uint32_t hourOfDay = static_cast<uint32_t>(CConditionCompare::NameIndex("stunde.tag"))
                                   << 8 |
                               static_cast<uint32_t>(CConditionCompare::Variable::HourOfDay) << 16;
    // The top bit tells a group from a comparison. The mode stands in the low bits, and the next
    // word counts the words inside the group, not its children.
    const uint32_t group = 1u << 31;
    const uint32_t eq = hourOfDay | CConditionCompare::KindEq;
    const uint32_t unknownName = uint32_t{CConditionCompare::kUnknownName} << 8;
    // groups of "and" around one comparison, `depth` deep
    const std::function<Words(int)> nested = [&](int depth)
    {
        if (depth == 0)
            return Words{eq, 3};
        Words inner = nested(depth - 1);
        // Each level adds two words in front: nested(0) is {eq, 3}, nested(1) is {and, 2, eq, 3}
        // and nested(2) is {and, 4, and, 2, eq, 3}.
        Words words{group | CConditionGroup::ModeAnd, static_cast<uint32_t>(inner.size())};
        words.insert(words.end(), inner.begin(), inner.end());
        return words;
    };
    struct Case
    {
        const char* what;
        Words words;
        bool wellFormed;
    };
    // The well-formed group says 4 for two comparisons of two words each, while the one that is
    // too long says 5 with two words left. For the wrong variable the mask clears the byte at bit
    // 16 and puts 3 there, next to a name that belongs to HourOfDay.
    const Case cases[] = {
        {"none", {}, true},
        {"a comparison", {eq, 5}, true},
        {"a range", {hourOfDay | CConditionCompare::KindInRange, 1, 4}, true},
        {"an unknown name", {unknownName | CConditionCompare::KindLt, 1}, true},
        {"a group", {group | CConditionGroup::ModeOr, 4, eq, 1, eq, 2}, true},
        {"a range without its second value",
         {hourOfDay | CConditionCompare::KindInRange, 1},
         false},
        {"a comparison without its value", {eq}, false},
        {"an unknown kind", {hourOfDay | 7, 1}, false},
        {"another variable than its name's", {(eq & ~0xFF0000u) | 3u << 16, 1}, false},
        {"a name past the table", {0xF0u << 8 | CConditionCompare::KindEq, 1}, false},
        {"a high byte", {eq | 1u << 24, 1}, false},
        {"a group longer than the words", {group | CConditionGroup::ModeAnd, 5, eq, 1}, false},
        {"a group without its size", {group | CConditionGroup::ModeAnd}, false},
        {"an unknown mode", {group | 3, 2, eq, 1}, false},
        {"as deep as the reader goes", nested(64), true},
        {"groups too deep", nested(65), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CConditionCode::IsWellFormed(c.words, CTarifFileReader::kMaxNesting),
                  c.wellFormed)
            << c.what;

    // in an image, such code spoils the whole image
    std::string image;
    Parsed("<Providerliste><Provider id=\"p\"><rule><eq a=\"stunde.tag\" b=\"5\"/>"
           "<set k0=\"preis\" v0=\"1\"/></rule></Provider></Providerliste>",
           image);
    // Finding these bytes also shows that the encoder writes the very word built by hand above.
    const size_t at = image.find(std::string(reinterpret_cast<const char*>(&eq), 4));
    ASSERT_NE(at, std::string::npos);
    std::string payload = image.substr(CTarifListImage::kHeaderBytes);
    const uint32_t wrong = hourOfDay | 9;
    // The place was found in the whole image, but the payload starts behind the header, so the
    // header's length is taken off.
    payload.replace(at - CTarifListImage::kHeaderBytes, 4,
                    std::string(reinterpret_cast<const char*>(&wrong), 4));
    CTarifListImage::List out;
    // Sealed anew, the checksum fits, so it is the unknown kind 9 in a single word that makes
    // Decode refuse the image.
    EXPECT_FALSE(CTarifListImage::Decode(CTarifListImage::Seal(SourceOf(m_file), payload),
                                         SourceOf(m_file), out));
}

TEST_F(ListImageTest, AnImageThatCannotBeReadOrWrittenOnlyCostsTheParse)
{
    // A link to an image of other records under this list's digest: were it
    // followed, the start would show them.
    const std::string elsewhere = m_folder + "/elsewhere";
    std::string forged;
    CTarifListImage::List other =
        Parsed(tarif_test::TarifXml({{"id-x", "Xaver", "0190", "0.1", "60", "0"}}), forged);
    // Parsed has overwritten tarif.dat with its own list, so kVaried has to be back before the
    // source for the planted image is taken.
    tarif_test::WriteScrambled(m_file, kVaried);
    ASSERT_TRUE(CTarifListImage::Store(elsewhere, SourceOf(m_file), other.providers, other.hasDate,
                                       other.date));
    // Kept to show at the end that no start wrote through the link.
    const std::string target = ReadFile(elsewhere);
    struct Place
    {
        const char* what;
        std::function<int()> make;
    };
    const Place places[] = {
        {"a folder", [&] { return ::mkdir(m_image.c_str(), 0755); }},
        {"a pipe", [&] { return ::mkfifo(m_image.c_str(), 0644); }},
        {"a link", [&] { return ::symlink(elsewhere.c_str(), m_image.c_str()); }},
    };
    for (const Place& place : places)
    {
        ASSERT_EQ(place.make(), 0) << place.what;
        // A plain open of a pipe without a writer waits for one, so a load that did this would
        // hang here instead of going on to the XML.
        LoadModel(kVaried);
        EXPECT_NE(m_model.FindProvider("id-a"), nullptr) << place.what;
        // id-x is found in the linked image alone, so meeting it would mean that the link was
        // followed.
        EXPECT_EQ(m_model.FindProvider("id-x"), nullptr) << place.what;
        EXPECT_TRUE(m_messages.texts.empty()) << place.what;
        // RemoveFile takes away a pipe, a link or a file, and rmdir a folder. The results are not
        // looked at, because the call that does not fit simply fails. The path has to be free
        // before the next place is made.
        platform::RemoveFile(m_image);
        ::rmdir(m_image.c_str());
    }
    EXPECT_EQ(ReadFile(elsewhere), target);
}
