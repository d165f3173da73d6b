/*
 * Feeds small XML lists to CTarifFileReader and checks the provider records, values and rules that
 * come out. Doc and Provider build the text; Parse takes it from memory and ParseStoredFile from a
 * scrambled file, and the records are then looked up by id in the map behind GetProviders.
 * Conditions are checked by counting the children of a rule's root group, or by setting a
 * provider's counters and asking IsMatch at a chosen moment. Further tests deal with size and
 * depth: files read in pieces, a bound on nesting, and trees too deep to be freed by recursion.
 */
#include "tariffs/TarifFileReader.h"
#include "TarifTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/testsupport/TempRoot.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace
{
// The body goes in unescaped, so a caller has to write its own entities.
std::string Doc(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Providerliste date=\"01.02.2026\" "
           "version=\"3\">" +
           body + "</Providerliste>";
}

// The extra text follows the closing quote of the id directly, so it has to bring its own leading
// space. An empty id still writes the attribute, which the first test uses.
std::string Provider(const std::string& id, const std::string& inner, const std::string& extra = "")
{
    return "<Provider id=\"" + id + "\"" + extra + ">" + inner + "</Provider>";
}

// Callers assert the number of rules first, since the rule that GetAt gives is used at once.
CConditionGroup* RootOf(const CTarifProvider& p, size_t rule = 0)
{
    return static_cast<CConditionGroup*>(p.GetRuleList()->GetAt(rule)->GetCondition());
}

// Evaluates a provider's first rule at a stunde.tag-free moment with the
// given online minutes, for operand tests.
bool RuleHolds(CTarifProvider& p, int onlineMinutes)
{
    // The minutes live in the provider and the time in the moment, so IsMatch takes both. Times
    // are days with a fraction: 46000.5 is noon of day 46000.
    p.SetOnlineMinutes(onlineMinutes);
    return p.GetRuleList()->GetAt(0)->IsMatch(p, CTarifMoment(false, 46000.5));
}
} // namespace

// Five provider elements make three records: the second "id-1" replaces the first, and the one
// with an empty id is dropped.
TEST(TarifFileReader, TextsFlagsDuplicatesAndEntities)
{
    CTarifFileReader reader;
    const std::string xml =
        Doc(Provider("id-1", "<name>erster</name>") +
            Provider("id-2",
                     "<name>zweiter</name><telefonnummer> 0190 </telefonnummer>"
                     "<username>a&amp;b</username><passwort>p&amp;w&lt;rd</passwort>"
                     "<info>Zeile eins</info><info>Zeile &amp; zwei</info>"
                     "<anmeldepflichtig>nein</anmeldepflichtig><skipfirstpage>n</skipfirstpage>"
                     "<freiminuten>J</freiminuten><name>M\xC3\xBC"
                     "nchen</name>",
                     " active=\"N\"") +
            Provider("id-3", "<anmeldepflichtig>n</anmeldepflichtig>", " active=\"no\"") +
            Provider("id-1", "<name>ersetzt</name>") + Provider("", "<name>ohne id</name>"));
    ASSERT_TRUE(reader.Parse(xml));
    EXPECT_EQ(reader.GetDate(), "01.02.2026");
    auto& providers = reader.GetProviders();
    ASSERT_EQ(providers.size(), 3u);
    EXPECT_EQ(providers["id-1"]->GetName(), "Ersetzt"); // the second of the same id wins

    const CTarifProvider& p = *providers["id-2"];
    // The later name element wins over "zweiter", and the two UTF-8 bytes C3 BC come out as the
    // single byte FC.
    EXPECT_EQ(p.GetName(), "M\xFCnchen");
    EXPECT_EQ(p.GetPhoneNumber(), "0190");
    EXPECT_EQ(p.GetUserName(), "a&b");
    EXPECT_EQ(p.GetPassword(), "p&w<rd");
    // Unlike a repeated name, a repeated info does not replace the first: it is added on a line of
    // its own.
    EXPECT_EQ(p.GetInfo(), "Zeile eins\nZeile & zwei");
    // In these cases a flag goes off for a lone n or N. Longer words, "nein" here and "no" on
    // id-3, leave it on.
    EXPECT_FALSE(p.IsActive());
    EXPECT_TRUE(p.IsRegistrationRequired()); // "nein" is not "N"
    EXPECT_FALSE(p.GetSkipFirstPage());
    EXPECT_TRUE(p.HasFreeMinutes());

    EXPECT_TRUE(providers["id-3"]->IsActive());
    EXPECT_FALSE(providers["id-3"]->IsRegistrationRequired());
}

// A set element is read as pairs, a key followed by its value, whatever the attributes are called:
// here a and b, in the image tests k0 and v0.
TEST(TarifFileReader, SetKeywordsAndComparisons)
{
    CTarifFileReader reader;
    const std::string xml = Doc(Provider(
        "id-1", "<set a=\"takt\" b=\"60\" c=\"preis\" d=\"1.49\"/>"
                "<rule><eq v=\"feiertag\" o=\"n\"/><eq v=\"feiertag\" o=\"N\"/><ne "
                "v=\"stunde.tag\" o=\"7x\"/>"
                "<ge v=\"anrufe.monat\" o=\"3\"/><not><lt v=\"online.gesamt\" o=\"-2\"/></not>"
                "<set a=\"grundgebuehr\" b=\"5.5\" c=\"freimin\" d=\"30\" e=\"pfgeinwahl\" "
                "f=\"9.9\"/></rule>"));
    ASSERT_TRUE(reader.Parse(xml));
    CTarifProvider& p = *reader.GetProviders()["id-1"];
    EXPECT_EQ(p.GetValues()->GetTakt(), 60);
    EXPECT_FLOAT_EQ(p.GetValues()->GetPrice(), 1.49f);
    // The grundgebuehr stands in the rule's own set, so it belongs to the rule's values and the
    // base values stay without it.
    EXPECT_FALSE(p.GetValues()->HasBaseFee());
    // The condition on anrufe.monat matters here: with online.gesamt alone, InRangeOperands gets
    // kind 0 and no counting of calls.
    EXPECT_EQ(p.GetPeriodKind(), 1);
    EXPECT_TRUE(p.CountsCalls());

    ASSERT_EQ(p.GetRuleList()->GetCount(), 1u);
    const CTarifValues* rv = p.GetRuleList()->GetAt(0)->GetValues();
    EXPECT_FLOAT_EQ(rv->GetBaseFee(), 5.5f);
    EXPECT_EQ(rv->GetFreeMinutes(), 30);
    EXPECT_FLOAT_EQ(rv->GetDialInFee(), 9.9f);
    // Nor is it copied the other way: the base price of 1.49 does not show up in the rule.
    EXPECT_FALSE(rv->HasPrice());

    // Two eq, one ne, one ge and one not make five. The lt is a child of the not, and the set is
    // no condition.
    EXPECT_EQ(RootOf(p)->GetCount(), 5u);

    // amounts that are no number count as 0, so the ranking keeps its order
    ASSERT_TRUE(reader.Parse(Doc(Provider(
        "id-2", "<set a=\"preis\" b=\"nan\" c=\"grundgebuehr\" d=\"-NAN\" e=\"pfgeinwahl\" "
                "f=\"inf\"/>"))));
    // The price still counts as given although it became 0. Sign and capitals of "-NAN" make no
    // difference, while infinity is kept as it is.
    const CTarifValues* nan = reader.GetProviders()["id-2"]->GetValues();
    EXPECT_TRUE(nan->HasPrice());
    EXPECT_EQ(nan->GetPrice(), 0.0f);
    EXPECT_EQ(nan->GetBaseFee(), 0.0f);
    EXPECT_EQ(nan->GetDialInFee(), std::numeric_limits<float>::infinity());

    // every form reads as the C conversion reads it
    for (const char* number :
         {"1.49", "0.1", "1.", ".5", "7", "0.0000001", "123456789012345", "1234567890123456",
          "9.999999999999999", "1e2", "-1.5", " 2.5", "3,5", "0x10", "1.2.3", ""})
    {
        ASSERT_TRUE(reader.Parse(
            Doc(Provider("id-3", std::string("<set a=\"preis\" b=\"") + number + "\"/>"))));
        // Compared exactly, so a result that is one rounding step off fails. strtod stops at the
        // first character it cannot use: "3,5" gives 3, "1.2.3" gives 1.2 and the empty text 0,
        // while "0x10" is read as 16.
        EXPECT_EQ(reader.GetProviders()["id-3"]->GetValues()->GetPrice(),
                  static_cast<float>(std::strtod(number, nullptr)))
            << number;
    }
}

// A small n counts as yes here, other than for the flags in the first test: the first rule holds
// on the holiday and fails on the workday, just the reverse of the second rule with its capital N.
TEST(TarifFileReader, HolidayOperandIsNoOnlyAsCapitalN)
{
    CTarifFileReader reader;
    ASSERT_TRUE(reader.Parse(Doc(Provider(
        "id-1", "<rule><eq v=\"feiertag\" o=\"n\"/></rule><rule><eq v=\"feiertag\" o=\"N\"/></rule>"
                "<rule><ne v=\"feiertag\" o=\"N\"/></rule>"))));
    CTarifProvider& p = *reader.GetProviders()["id-1"];
    // The holiday flag is handed to the moment and not looked up from the date, so one and the
    // same Wednesday serves as holiday and as workday.
    const double wednesday = platform::MakeDate(2026, 1, 7, 10);
    const CTarifMoment holiday(true, wednesday);
    const CTarifMoment workday(false, wednesday);
    const CTarifRuleList& rules = *p.GetRuleList();
    EXPECT_TRUE(rules.GetAt(0)->IsMatch(p, holiday));
    EXPECT_FALSE(rules.GetAt(0)->IsMatch(p, workday));
    EXPECT_TRUE(rules.GetAt(1)->IsMatch(p, workday));
    EXPECT_FALSE(rules.GetAt(1)->IsMatch(p, holiday));
    EXPECT_TRUE(rules.GetAt(2)->IsMatch(p, holiday));
}

TEST(TarifFileReader, InRangeOperands)
{
    // A number that is the whole operand is an upper bound: "7" holds at 0 and 7 and fails at 8.
    // Within a list a number stands for itself: "1,3-5,7-" holds at 1 but fails at 0 and 2. A side
    // left out is open, so "7-" still holds at 100 and "-3" at 0.
    struct Case
    {
        const char* operand;
        std::vector<int> holding; // online minutes for which the rule holds
        std::vector<int> failing;
    } cases[] = {
        {"7", {0, 7}, {8}},
        {"3-5", {3, 5}, {2, 6}},
        {"7-", {7, 100}, {6}},
        {"-3", {0, 3}, {4}},
        {"1,3-5,7-", {1, 3, 5, 7, 900}, {0, 2, 6}},
        {"-3,10", {0, 3, 10}, {4, 9, 11}},
        {"2,20-", {2, 20, 21}, {3, 19}},
        {"5,-", {0, 5}, {1, 6}}, // "-" first: at most 0
    };
    for (const Case& c : cases)
    {
        CTarifFileReader reader;
        ASSERT_TRUE(reader.Parse(
            Doc(Provider("id-1", std::string("<rule><in-range v=\"online.gesamt\" o=\"") +
                                     c.operand + "\"/><set a=\"preis\" b=\"1\"/></rule>"))))
            << c.operand;
        CTarifProvider& p = *reader.GetProviders()["id-1"];
        EXPECT_EQ(p.GetPeriodKind(), 0);
        EXPECT_FALSE(p.CountsCalls());
        for (int v : c.holding)
            EXPECT_TRUE(RuleHolds(p, v)) << c.operand << " at " << v;
        for (int v : c.failing)
            EXPECT_FALSE(RuleHolds(p, v)) << c.operand << " at " << v;
    }
}

TEST(TarifFileReader, LoadedConditionsHoldAsTheirTreeOfObjectsDoes)
{
    // nested groups, a range list, negative numbers and an unknown name
    CTarifFileReader reader;
    // The four conditions directly in the rule must hold together. That includes the unknown name
    // with its "at least -5": if it never held, the check for at least one match below would fail.
    ASSERT_TRUE(reader.Parse(
        Doc(Provider("id-1", "<rule><and><not><eq v=\"feiertag\" o=\"J\"/></not>"
                             "<in-range v=\"minute.tag\" o=\"-59,600-719,1200-\"/></and>"
                             "<or><lt v=\"tag.woche\" o=\"1\"/><ge v=\"stunde.tag\" o=\"18\"/>"
                             "<lt v=\"tag.jahr\" o=\"-7\"/></or><ge v=\"gibtesnicht\" o=\"-5\"/>"
                             "<not><in-range v=\"tag.monat\" o=\"9-10\"/></not></rule>"))));
    CTarifProvider& p = *reader.GetProviders()["id-1"];
    CTarifRule& rule = *p.GetRuleList()->GetAt(0);
    // every 37 minutes over two weeks, every third day a holiday
    std::vector<CTarifMoment> moments;
    // 14 * 24 * 60 / 37 gives 544 steps. 37 and 1440 have no common factor, so the steps fall on
    // 544 different minutes of the day and hit the ranges at ever new places.
    for (int step = 0; step < 14 * 24 * 60 / 37; ++step)
    {
        const double at = platform::MakeDate(2026, 1, 3) + step * 37 / 1440.0;
        moments.emplace_back(static_cast<int>(at) % 3 == 0, at);
    }
    // These results have to be taken before GetCondition is called, because from then on the rule
    // works with the objects that call hands out.
    std::vector<bool> stored;
    for (const CTarifMoment& m : moments)
        stored.push_back(rule.IsMatch(p, m));
    // A rule that held at no moment, or at all of them, would make the comparison below prove
    // nothing.
    ASSERT_NE(std::count(stored.begin(), stored.end(), true), 0);
    ASSERT_NE(std::count(stored.begin(), stored.end(), false), 0);

    CConditionGroup* root = rule.GetCondition();
    // The and, the or, the ge on the unknown name and the last not.
    ASSERT_EQ(root->GetCount(), 4u);
    EXPECT_EQ(root->GetMode(), CConditionGroup::ModeAnd);
    for (size_t i = 0; i < moments.size(); ++i)
        ASSERT_EQ(rule.IsMatch(p, moments[i]), stored[i]) << i;
    // the objects are the rule's conditions now
    root->AddCondition(std::make_unique<CConditionGroup>(CConditionGroup::ModeOr));
    // An "or" without children holds for nothing, and under an "and" root that makes the whole
    // rule fail at each moment.
    for (const CTarifMoment& m : moments)
        ASSERT_FALSE(rule.IsMatch(p, m));
}

TEST(TarifFileReader, MalformedElementsAreSkipped)
{
    CTarifFileReader reader;
    // Three kinds of misplaced or incomplete elements: a set outside a provider, conditions
    // outside a rule, and elements that lack a value or operand. In the pair "x" and "preis" the
    // second is a value and not a key, so it sets no price.
    const std::string xml = Doc(
        "<set a=\"preis\" b=\"9\"/><rule><eq v=\"stunde.tag\" o=\"1\"/></rule><eq v=\"x\" "
        "o=\"1\"/>" +
        Provider("id-1", "<set a=\"preis\" b=\"2\"/><set a=\"takt\"/><set a=\"x\" b=\"preis\"/>"
                         "<eq v=\"stunde.tag\" o=\"3\"/><and><eq v=\"stunde.tag\" o=\"3\"/></and>"
                         "<rule><eq v=\"stunde.tag\"/><in-range v=\"online.tag\"/>"
                         "<rule><set a=\"preis\" b=\"7\"/></rule>"
                         "<or><gt v=\"stunde.tag\" o=\"5\"/></or></rule>"));
    // The result is still true: such elements are lost, but not the list around them.
    ASSERT_TRUE(reader.Parse(xml));
    ASSERT_EQ(reader.GetProviders().size(), 1u);
    CTarifProvider& p = *reader.GetProviders()["id-1"];
    EXPECT_FLOAT_EQ(p.GetValues()->GetPrice(), 2.0f);
    EXPECT_FALSE(p.GetValues()->HasTakt());
    EXPECT_EQ(p.GetName(), "");
    EXPECT_EQ(p.GetPeriodKind(), 0); // the in-range without operand was skipped
    // Neither the rule before the provider nor the rule inside the rule counts.
    ASSERT_EQ(p.GetRuleList()->GetCount(), 1u);
    CConditionGroup* root = RootOf(p);
    ASSERT_EQ(root->GetCount(), 1u); // only the "or"
    // The price of 7 belongs to the ignored inner rule and must not end up in the outer one.
    EXPECT_FALSE(p.GetRuleList()->GetAt(0)->GetValues()->HasPrice());
}

TEST(TarifFileReader, AProviderCountsWhereverItStands)
{
    const std::string inIgnored =
        // a rule outside any provider is ignored, the provider in it is not
        "<rule><eq v=\"stunde.tag\" o=\"1\"/>" +
        Provider("id-2",
                 "<name>zwei</name><set a=\"preis\" b=\"1.5\"/>"
                 "<rule><ge v=\"stunde.tag\" o=\"0\"/><set a=\"preis\" b=\"0.5\"/></rule>") +
        "<set a=\"preis\" b=\"9\"/></rule>"
        // a comparison outside a rule, a set outside a provider
        "<eq v=\"x\" o=\"1\">" +
        Provider("id-3", "<name>drei</name>") + "</eq><set a=\"preis\">" + Provider("id-4", "") +
        "</set>";
    // inside another provider (and its rule) it becomes the current provider;
    // the outer one is given up and what follows the inner one has no provider
    const std::string nested =
        Provider("id-5", "<name>aussen</name><rule><and>" +
                             Provider("id-6", "<name>innen</name><set a=\"preis\" b=\"2\"/>") +
                             "<eq v=\"stunde.tag\" o=\"3\"/></and></rule><name>spaet</name>");
    CTarifFileReader reader;
    ASSERT_TRUE(reader.Parse(Doc(inIgnored + nested + Provider("id-7", "<name>sieben</name>"))));
    // The map runs in the order of the ids, which makes this text predictable. id-5 is absent
    // because it was given up when id-6 opened inside it.
    std::string ids;
    for (const auto& [id, provider] : reader.GetProviders())
        ids += id + ";";
    EXPECT_EQ(ids, "id-2;id-3;id-4;id-6;id-7;");

    CTarifProvider& two = *reader.GetProviders()["id-2"];
    EXPECT_EQ(two.GetName(), "Zwei");
    EXPECT_FLOAT_EQ(two.GetValues()->GetPrice(), 1.5f); // not the 9 behind it
    ASSERT_NE(two.GetRuleList(), nullptr);
    // At noon "stunde.tag at least 0" holds, so the rule's 0.5 takes the place of the base price
    // of 1.5.
    two.EvaluateNow(CTarifMoment(false, 46000.5));
    EXPECT_FLOAT_EQ(two.GetPrice(), 0.5f);
    EXPECT_EQ(reader.GetProviders()["id-3"]->GetName(), "Drei");
    CTarifProvider& six = *reader.GetProviders()["id-6"];
    // The name "spaet" follows after id-6 has closed, so it must not replace "Innen".
    EXPECT_EQ(six.GetName(), "Innen");
    // The rule around id-6 belonged to the outer provider. Without a rule of its own a provider
    // gives null here, not an empty list, so users have to check.
    EXPECT_EQ(six.GetRuleList(), nullptr);
    EXPECT_FLOAT_EQ(six.GetValues()->GetPrice(), 2.0f);
}

TEST(TarifFileReader, CutOffFileIsAnError)
{
    const std::string xml =
        Doc(Provider("id-1", "<name>a</name>") + Provider("id-2", "<name>b</name>"));
    CTarifFileReader reader;
    // Ten characters from the start of "id-2" the text breaks off in "<nam". id-1 is complete by
    // then, yet the result is false.
    EXPECT_FALSE(reader.Parse(xml.substr(0, xml.find("id-2") + 10)));
    CTarifFileReader whole;
    EXPECT_TRUE(whole.Parse(xml));
    EXPECT_EQ(whole.GetProviders().size(), 2u);
}

TEST(TarifFileReader, ScrambleRoundTripAndChain)
{
    std::string data = "<Providerliste/>";
    const std::string plain = data;
    // For the first two characters, 3C and 50, the second stored byte becomes 3C XOR 50, which is
    // 6C.
    ScrambleTarif(data);
    EXPECT_NE(data, plain);
    // each stored byte is the plain byte XOR the one before it
    for (size_t i = 1; i < data.size(); ++i)
        EXPECT_EQ(static_cast<char>(plain[i] ^ plain[i - 1]), data[i]);
    // Each plain byte needs the plain byte before it, so the way back depends on starting at the
    // front: 6C XOR 3C gives 50 again.
    DescrambleTarif(data);
    EXPECT_EQ(data, plain);
}

TEST(TarifFileReader, StoredFileIsReadPieceByPiece)
{
    platform::test::TempRoot root;
    // larger than a few pieces, and of a length that is no multiple of eight
    std::string xml = "<Providerliste date=\"03.04.2026\">";
    for (int i = 0; i < 3001; ++i)
        xml += Provider("id-" + std::to_string(i), "<name>M\xC3\xBCnchen " + std::to_string(i) +
                                                       "</name><set a=\"preis\" b=\"1.49\"/>");
    xml += "</Providerliste>";
    const std::string path = root.File("tarif.dat");
    tarif_test::WriteScrambled(path, xml);
    std::string plain;
    // The descrambled text is compared first, so an error at the border of two pieces shows up
    // here apart from the XML parsing.
    ASSERT_TRUE(ReadTarifFile(path, plain));
    EXPECT_EQ(plain, xml);

    CTarifFileReader reader;
    ASSERT_TRUE(reader.ParseStoredFile(path));
    EXPECT_EQ(reader.GetDate(), "03.04.2026");
    ASSERT_EQ(reader.GetProviders().size(), 3001u);
    EXPECT_EQ(reader.GetProviders()["id-3000"]->GetName(), "M\xFCnchen 3000");
    // cut off, missing or not a file: an error
    tarif_test::WriteScrambled(path, xml.substr(0, xml.size() - 3));
    // Three bytes less leave "</Providerlis" at the end, so the root element is never closed.
    EXPECT_FALSE(reader.ParseStoredFile(path));
    EXPECT_FALSE(reader.ParseStoredFile(root.File("missing.dat")));
    EXPECT_FALSE(reader.ParseStoredFile(root.Path()));
}

TEST(TarifFileReader, LargeStoredFileIsReadPieceByPiece)
{
    platform::test::TempRoot root;
    // more than is read whole, its pieces ending inside elements
    std::string xml = "<Providerliste date=\"05.06.2026\">";
    const std::string info(400, 'x');
    // A provider takes about 500 characters, so 40000 of them come to about 20 million, above the
    // 16777216 asserted below.
    for (int i = 0; i < 40000; ++i)
        xml += Provider("id-" + std::to_string(100000 + i),
                        "<name>Anbieter " + std::to_string(i) + "</name><info>" + info +
                            "</info><set a=\"preis\" b=\"1.49\"/>");
    xml += "</Providerliste>";
    // Guards the premise of the test: a smaller list could be read whole, and the reading in
    // pieces would go untested.
    ASSERT_GT(xml.size(), 16u << 20);
    const std::string path = root.File("tarif.dat");
    tarif_test::WriteScrambled(path, xml);

    CTarifFileReader reader;
    ASSERT_TRUE(reader.ParseStoredFile(path));
    EXPECT_EQ(reader.GetDate(), "05.06.2026");
    ASSERT_EQ(reader.GetProviders().size(), 40000u);
    for (const auto& [id, provider] : reader.GetProviders())
    {
        // "id-100007" without its first three characters is 100007, less 100000 is 7, so the name
        // must be "Anbieter 7". A text cut or joined wrongly between two pieces breaks this match.
        ASSERT_EQ(provider->GetName(),
                  "Anbieter " + std::to_string(std::stoi(id.substr(3)) - 100000));
        ASSERT_EQ(provider->GetValues()->GetPrice(), 1.49f);
    }
    tarif_test::WriteScrambled(path, xml.substr(0, xml.size() - 3));
    EXPECT_FALSE(reader.ParseStoredFile(path));
}

TEST(TarifFileReader, InfoLinesAndSetAfterARule)
{
    CTarifFileReader reader;
    ASSERT_TRUE(reader.Parse(
        Doc(Provider("id-1", "<info>\n   Erste Zeile\n   Zweite &amp; letzte\n  </info>"
                             "<set a=\"preis\" b=\"2\"/><rule><set a=\"preis\" b=\"1\"/></rule>"
                             "<set a=\"preis\" b=\"9\" c=\"takt\" d=\"60\"/>"))));
    CTarifProvider& p = *reader.GetProviders()["id-1"];
    // Each line is trimmed, and the empty ones at the start and end fall away.
    EXPECT_EQ(p.GetInfo(), "Erste Zeile\nZweite & letzte");
    // the base set comes before the rules; a later one is not taken
    EXPECT_FLOAT_EQ(p.GetValues()->GetPrice(), 2.0f);
    // The late set is dropped as a whole: not even takt, which the first set left open, is taken
    // from it.
    EXPECT_FALSE(p.GetValues()->HasTakt());
}

TEST(TarifFileReader, NestingIsBounded)
{
    // The flag is the result for the whole text: one level too many refuses the list instead of
    // skipping its deep part.
    struct Case
    {
        size_t depth;
        bool read;
    };
    const Case cases[] = {
        {6, true},
        {CTarifFileReader::kMaxNesting, true},
        {CTarifFileReader::kMaxNesting + 1, false},
        {200000, false}, // deep enough to overflow a recursive evaluation
        {300000, false}, // and a recursive destruction
    };
    for (const Case& c : cases)
    {
        CTarifFileReader reader;
        EXPECT_EQ(reader.Parse(tarif_test::NestedTarifList(c.depth)), c.read) << c.depth;
        if (!c.read)
        {
            EXPECT_TRUE(reader.GetProviders().empty()) << c.depth;
            continue;
        }
        // Asked with count first, because operator[] would itself add an empty entry for a missing
        // id.
        ASSERT_EQ(reader.GetProviders().count("id-deep"), 1u) << c.depth;
        CTarifProvider& p = *reader.GetProviders()["id-deep"];
        p.EvaluateNow(CTarifMoment(false, 46000.5));
        EXPECT_FLOAT_EQ(p.GetPrice(), 1.5f) << c.depth;
    }
    // the same bound where providers nest in providers or in ignored elements
    for (const char* wrapper : {"Provider", "rule"})
        for (const Case& c : cases)
        {
            std::string xml = "<Providerliste>";
            // Starting at 2 leaves room for the root and the innermost Provider: depth 6 gives 4
            // wrappers and 6 nested elements in all.
            for (size_t i = 2; i < c.depth; ++i)
                xml += std::string("<") + wrapper + " id=\"id-aussen\">";
            xml += "<Provider id=\"id-tief\"/>";
            for (size_t i = 2; i < c.depth; ++i)
                xml += std::string("</") + wrapper + ">";
            xml += "</Providerliste>";
            CTarifFileReader reader;
            EXPECT_EQ(reader.Parse(xml), c.read) << wrapper << " " << c.depth;
            EXPECT_EQ(reader.GetProviders().count("id-tief"), c.read ? 1u : 0u)
                << wrapper << " " << c.depth;
            // One record is left even under many Provider wrappers, since each is given up when
            // the next opens inside it. A rule outside a provider makes no record at all.
            EXPECT_EQ(reader.GetProviders().size(), c.read ? 1u : 0u) << wrapper << " " << c.depth;
        }
}

TEST(TarifFileReader, DeepConditionTreesAreFreedWithoutRecursion)
{
    auto root = std::make_unique<CConditionGroup>(CConditionGroup::ModeAnd);
    CConditionGroup* inner = root.get();
    for (int i = 0; i < 300000; ++i)
    {
        auto group = std::make_unique<CConditionGroup>(CConditionGroup::ModeOr, inner);
        // The plain pointer has to be taken before the move, which leaves group empty. The new
        // group lives on as a child of inner, so the loop can step down into it.
        CConditionGroup* next = group.get();
        inner->AddCondition(std::move(group));
        // A comparison beside the group gives each level two children of different types to free.
        inner->AddCondition(
            std::make_unique<CConditionCompare>(CConditionCompare::KindEq, "tag.woche", i % 7));
        inner = next;
    }
    // This frees 300000 levels. With one nested call per level the stack could run out and end the
    // test program, so getting past this line is the check.
    root.reset();
    SUCCEED();
}
