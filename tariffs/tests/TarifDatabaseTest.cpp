/*
 * Loads provider lists from a scrambled file through the tariff model and checks what comes out:
 * sorted lists, the stored date, messages, and the fallback when the data is broken. Tests write
 * their files into the fixture's folder first, then load or reload, then look at the model, the
 * settings, the session and the recorded messages, which the fixture holds. The database owns the
 * provider objects; lists and the session only point at them, so a reload has to renew those
 * pointers as well. A candidate file can also be judged without being loaded.
 */
#include "TarifTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRanking.h"

#include <gtest/gtest.h>

namespace
{
// The ids are out of order, one name starts in lower case and one provider is inactive, so that
// sorting, capitalising and leaving out can each be seen.
const std::string kGood =
    "<Providerliste date=\"02.03.2026\"><Provider id=\"id-2\"><name>zwei</name></Provider>"
    "<Provider id=\"id-1\"><name>Eins</name></Provider>"
    "<Provider id=\"id-3\" active=\"n\"><name>Drei</name></Provider></Providerliste>";

class DatabaseTest : public tarif_test::ModelTest
{
  protected:
    DatabaseTest() : ModelTest(46000.5) {}
    // Must be there before a model loads: a missing holiday list puts a message of its own among
    // the recorded ones. This one is readable but holds no dates.
    void SetUp() override { platform::AtomicReplace(m_folder + "/Feiertags.dat", "<f/>"); }
    std::string Names()
    {
        std::string text;
        for (const CTarifProvider* p : m_model.GetProviderList())
            text += p->GetName() + ";";
        return text;
    }
};
} // namespace

TEST_F(DatabaseTest, LoadSortsActiveProvidersAndStoresTheDate)
{
    LoadModel(kGood, nullptr);
    EXPECT_TRUE(m_messages.texts.empty());
    EXPECT_EQ(Names(), "Eins;Zwei;");
    EXPECT_EQ(m_settings.GetCurrentTarif(), "02.03.2026");
    // An inactive provider is missing from the sorted list but can still be found by its id.
    EXPECT_NE(m_model.FindProvider("id-3"), nullptr);
    EXPECT_EQ(m_model.FindProvider("id-4"), nullptr);
    // the same list read again leaves the stored date as it is
    EXPECT_EQ(m_settings.currentTarifWrites, 1);
    EXPECT_TRUE(m_model.GetDatabase().Reload());
    EXPECT_EQ(m_settings.currentTarifWrites, 1);
}

TEST_F(DatabaseTest, BrokenOrMissingFileGivesTheDefaultProvider)
{
    // Cuts into the end tag of the last provider. The two providers complete before it are not
    // kept either; the default one replaces them all.
    const std::string broken = kGood.substr(0, kGood.size() - 20);
    const std::string deep = tarif_test::NestedTarifList(300000);
    // The null entry stands first because tarif.dat must not exist yet in that round; later rounds
    // write it.
    for (const std::string* content : {static_cast<const std::string*>(nullptr), &broken, &deep})
    {
        tarif_test::MessageRecorder messages;
        if (content)
            tarif_test::WriteScrambled(m_folder + "/tarif.dat", *content);
        CTarifModel model;
        model.Load(&m_settings, &m_session);
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_NE(
            messages.texts[0].find("Die Tarifinformationen konnten nicht korrekt gelesen werden."),
            std::string::npos);
        ASSERT_EQ(model.GetDatabase().GetProviders().size(), 1u);
        const CTarifProvider* p = model.GetProviderList().at(0);
        EXPECT_EQ(p->GetId(), m_settings.GetDefaultProvider()->GetId());
        EXPECT_EQ(p->GetInfo(),
                  "Dies ist ein Default-Anbieter, Verbindungspreise ohne Gew\xE4hr! ");
        EXPECT_EQ(p->GetTakt(), 1);
    }
    // a well-formed file without providers: empty, and no message
    tarif_test::MessageRecorder messages;
    tarif_test::WriteScrambled(m_folder + "/tarif.dat", "<Providerliste/>");
    CTarifModel model;
    model.Load(&m_settings, &m_session);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(model.GetDatabase().GetProviders().empty());
}

TEST_F(DatabaseTest, CheckTarifFile)
{
    LoadModel(kGood, nullptr);
    const std::string sic = m_folder + "/tarif.sic";
    const std::string other = "<Providerliste><Provider id=\"id-9\"/></Providerliste>";

    // The results seen below: 2 for a file that is missing, broken or without a provider, 1 when
    // the session's provider is not in it, 0 otherwise.
    EXPECT_EQ(m_model.CheckTarifFile(sic), 2); // missing
    tarif_test::WriteScrambled(sic, other);
    EXPECT_EQ(m_model.CheckTarifFile(sic), 0); // nothing running
    m_session.provider = m_model.FindProvider("id-1");
    EXPECT_EQ(m_model.CheckTarifFile(sic), 1);
    tarif_test::WriteScrambled(sic, kGood);
    EXPECT_EQ(m_model.CheckTarifFile(sic), 0);
    tarif_test::WriteScrambled(sic, kGood.substr(0, kGood.find("id-3")));
    EXPECT_EQ(m_model.CheckTarifFile(sic), 2); // cut off, though the id is in it
    // well-formed, with the providers where the reader takes them: inside an
    // ignored element, and inside another provider, which is given up for it
    tarif_test::WriteScrambled(sic, "<Providerliste><rule><Provider id=\"id-1\"/></rule>"
                                    "</Providerliste>");
    EXPECT_EQ(m_model.CheckTarifFile(sic), 0);
    tarif_test::WriteScrambled(sic, "<Providerliste><Provider id=\"id-1\"><Provider id=\"id-9\"/>"
                                    "</Provider></Providerliste>");
    EXPECT_EQ(m_model.CheckTarifFile(sic), 1);
    m_session.provider = nullptr;
    tarif_test::WriteScrambled(sic, "<Providerliste><set><Provider id=\"id-2\"/></set>"
                                    "</Providerliste>");
    EXPECT_EQ(m_model.CheckTarifFile(sic), 0);
    tarif_test::WriteScrambled(sic, "<Providerliste></Providerliste>");
    EXPECT_EQ(m_model.CheckTarifFile(sic), 2); // no provider at all
    platform::AtomicReplace(sic, kGood);       // not scrambled
    EXPECT_EQ(m_model.CheckTarifFile(sic), 2);
    // nested deeper than any tariff list: broken, and the loaded data stays
    for (size_t depth : {CTarifFileReader::kMaxNesting + 1, size_t{200000}, size_t{300000}})
    {
        tarif_test::WriteScrambled(sic, tarif_test::NestedTarifList(depth));
        EXPECT_EQ(m_model.CheckTarifFile(sic), 2) << depth;
    }
    // The limit itself is still accepted; one level more, tried above, is not.
    tarif_test::WriteScrambled(sic, tarif_test::NestedTarifList(CTarifFileReader::kMaxNesting));
    EXPECT_EQ(m_model.CheckTarifFile(sic), 0);
    EXPECT_EQ(Names(), "Eins;Zwei;");
}

TEST_F(DatabaseTest, ReloadRepointsTheSessionById)
{
    LoadModel(kGood, nullptr);
    int flags = 0;
    // Ranking first fills the usable list with pointers to the old providers, which the reload has
    // to replace.
    m_model.RankProviders(flags, nullptr);
    m_session.provider = m_model.FindProvider("id-2");

    tarif_test::WriteScrambled(
        m_folder + "/tarif.dat",
        "<Providerliste><Provider id=\"id-2\"><name>Neu</name></Provider></Providerliste>");
    ASSERT_TRUE(m_model.ReloadTarif());
    ASSERT_NE(m_session.provider, nullptr);
    // Same id, new object: the session is matched by id and then shows the name from the new file.
    EXPECT_EQ(m_session.provider->GetName(), "Neu");
    EXPECT_EQ(m_session.provider, m_model.FindProvider("id-2"));
    ASSERT_EQ(m_model.GetUsableList().size(), 1u);
    EXPECT_EQ(m_model.GetUsableList()[0], m_session.provider);

    // gone from the new data: the session holds none
    tarif_test::WriteScrambled(m_folder + "/tarif.dat",
                               "<Providerliste><Provider id=\"id-5\"/></Providerliste>");
    ASSERT_TRUE(m_model.ReloadTarif());
    EXPECT_EQ(m_session.provider, nullptr);

    tarif_test::WriteScrambled(m_folder + "/tarif.dat", "<Providerliste><Provider");
    // Pointed at a provider that exists, so that the null after the failed reload comes from that
    // reload and not from the one before.
    m_session.provider = m_model.FindProvider("id-5");
    EXPECT_FALSE(m_model.ReloadTarif());
    EXPECT_EQ(m_session.provider, nullptr);
    EXPECT_EQ(m_model.GetDatabase().GetProviders().size(), 1u); // the default provider
    // Only the failed reload gave a message; the load and the two good reloads gave none.
    EXPECT_EQ(m_messages.texts.size(), 1u);
}

TEST_F(DatabaseTest, MissingHolidaysAreReportedAndLoadingGoesOn)
{
    // Has to come before LoadModel, which with a null second argument leaves the holiday file as
    // it finds it.
    platform::RemoveFile(m_folder + "/Feiertags.dat");
    LoadModel(kGood, nullptr);
    ASSERT_EQ(m_messages.texts.size(), 1u);
    EXPECT_EQ(m_messages.texts[0],
              "Korvex Dalvano 3.0: Die Feiertagsliste konnte nicht gelesen werden.\n"
              "Bitte starten Sie die Reparaturroutine der Installation.");
    EXPECT_EQ(m_model.GetProviderList().size(), 2u);
}

TEST_F(DatabaseTest, ShippedDataLoadsAndRanks)
{
    const std::string holidayFile = tarif_test::ReadFile(DALVANO_SOURCE_DIR "/data/Feiertags.dat");
    LoadModel(tarif_test::ReadFile(DALVANO_SOURCE_DIR "/data/tarif.xml"), holidayFile.c_str());
    EXPECT_TRUE(m_messages.texts.empty());
    EXPECT_EQ(m_model.GetDatabase().GetProviders().size(), 27u);
    EXPECT_EQ(m_model.GetProviderList().size(), 26u);
    EXPECT_EQ(m_model.FindProvider("id-10026")->GetPassword(), "pass&wort");
    // the pseudo provider of a start with -btx, dialled through the user's own entry
    ASSERT_NE(m_model.FindProvider("id-10052"), nullptr);
    EXPECT_TRUE(m_model.FindProvider("id-10052")->IsRegistrationRequired());

    // Most days tried follow from Easter: with 5 April 2026, Good Friday is 2 days before, Easter
    // Monday 1 after, Ascension Day 39 after (14 May) and Whit Monday 50 after (25 May). 3 October
    // is a fixed date.
    const CHolidayList& holidays = m_model.GetHolidays();
    EXPECT_EQ(holidays.GetCount(), 45u);
    // Easter 2026 is 5 April, Easter 2030 is 21 April
    for (double day : {platform::MakeDate(2026, 4, 3), platform::MakeDate(2026, 4, 6),
                       platform::MakeDate(2026, 5, 14), platform::MakeDate(2026, 5, 25),
                       platform::MakeDate(2030, 4, 22), platform::MakeDate(2030, 5, 30),
                       platform::MakeDate(2030, 6, 10), platform::MakeDate(2028, 10, 3)})
        EXPECT_TRUE(holidays.IsHoliday(day)) << day;

    // at night the night provider is cheapest among those without registration
    m_clock.Set(platform::MakeDate(2026, 12, 16, 23));
    int flags = 0;
    CTarifRanking* ranking = m_model.RankProviders(flags, nullptr);
    ASSERT_GT(ranking->GetUsableList().size(), 3u);
    EXPECT_EQ(ranking->GetUsableList()[0]->GetId(), "id-10004");
    // The order depends on the clock, so the providers are ranked again after moving it: at 12:30
    // another one comes first.
    m_clock.Set(platform::MakeDate(2026, 12, 16, 12, 30));
    EXPECT_EQ(m_model.RankProviders(flags, nullptr)->GetUsableList()[0]->GetId(), "id-10017");
}

TEST_F(DatabaseTest, ProviderListsSortByNameAndEqualNamesLaterIdFirst)
{
    // many equal names, some inactive providers and some the filter hides
    // and long names alike in their first 16 bytes, or in all but their ends
    const char* const names[] = {"Alpha",
                                 "AlPha",
                                 "Beta",
                                 "B",
                                 "&#196;rger",
                                 "Zeta",
                                 "Alpha 2",
                                 "Anbieter Nummer 12",
                                 "Anbieter Nummer 1",
                                 "Anbieter Nummer 1 ",
                                 "Anbieter Nummer 123"};
    std::string xml = "<Providerliste>";
    std::string hidden;
    for (int i = 0; i < 300; ++i)
    {
        // 37 and 300 share no factor, so each id from 000 to 299 occurs once but not in order: i =
        // 9 gives 333 % 300 = 33, id-033.
        const std::string id = platform::FormatC("id-%03d", (i * 37) % 300);
        // 28 of the numbers 0 to 299 divide by 11, which leaves 272 active providers.
        xml += "<Provider id=\"" + id + "\"" + (i % 11 == 0 ? " active=\"n\"" : "") + "><name>" +
               names[(i * 5) % std::size(names)] + "</name></Provider>";
        // The ids all have three digits, so the plain text search for one further down cannot hit
        // a part of another.
        if (i % 4 == 0)
            hidden += id + "<";
    }
    LoadModel(xml + "</Providerliste>");

    // each inserted in id order before the first listed name not less than its own
    const auto insertByName = [](std::vector<CTarifProvider*>& list, CTarifProvider* p)
    {
        // Stopping at the first name not less than the new one puts an equal name in front: of two
        // "Beta" with id-010 and id-020, id-020 ends up first.
        auto it = list.begin();
        while (it != list.end() && (*it)->GetName() < p->GetName())
            ++it;
        list.insert(it, p);
    };
    std::vector<CTarifProvider*> active, kept, excluded;
    for (const auto& [id, p] : m_model.GetDatabase().GetProviders())
        if (p->IsActive())
        {
            insertByName(active, p.get());
            insertByName(hidden.find(id) != std::string::npos ? excluded : kept, p.get());
        }
    ASSERT_EQ(active.size(), 272u);
    EXPECT_EQ(m_model.GetProviderList(), active);
    // Names are ordered by byte: "P" comes before "p", and the single byte 0xC4, decoded from
    // character reference 196, comes after "Z".
    EXPECT_EQ(active.front()->GetName(), "AlPha");
    EXPECT_EQ(active.back()->GetName(), "\xC4rger");

    m_settings.SetFilterProvider(hidden);
    EXPECT_EQ(m_model.BuildFilterLists(), kept);
    EXPECT_EQ(m_model.GetDatabase().GetExcludedList(), excluded);
    // Guards against two empty lists agreeing above.
    EXPECT_FALSE(excluded.empty());
}
