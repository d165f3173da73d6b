/*
 * Checks the order in which providers are ranked, first through a loaded model at chosen moments,
 * then on rankings filled by hand. The model tests set a fake clock, rank, and compare the ids as
 * one string, so rules, holidays, free minutes, registrations and filters show up as a changed
 * order. The comparison tests take their expected order from a plain linear insertion driven by
 * CompareTarif, which the batched and presorted ways of filling a ranking have to reproduce.
 */
#include "tariffs/TarifRanking.h"
#include "TarifTestSupport.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/TarifFilter.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Five providers, each cheapest at some moment of the table below.
const char* const kFixture = R"(<?xml version="1.0"?>
<Providerliste date="07.01.2026">
 <Provider id="id-10"><name>Abend</name><set a="preis" b="2.0" c="takt" d="60"/>
  <rule><ge v="stunde.tag" o="18"/><set a="preis" b="0.9"/></rule></Provider>
 <Provider id="id-20"><name>Sekunde</name><set a="preis" b="1.2" c="takt" d="1"/></Provider>
 <Provider id="id-30"><name>Wochenende</name><set a="preis" b="1.5" c="takt" d="60"/>
  <rule><or><eq v="tag.woche" o="6"/><eq v="feiertag" o="J"/></or><set a="preis" b="0.8"/></rule></Provider>
 <Provider id="id-40"><name>Frei</name><freiminuten>J</freiminuten>
  <set a="preis" b="0.5" c="freimin" d="30" e="takt" f="60"/>
  <rule><gt v="online.monat" o="29"/><set a="preis" b="3.0" c="freimin" d="0"/></rule></Provider>
 <Provider id="id-50"><name>Anmeldung</name><anmeldepflichtig>J</anmeldepflichtig>
  <set a="preis" b="0.7" c="takt" d="60"/></Provider>
 <Provider id="id-60" active="n"><name>Aus</name><set a="preis" b="0.1"/></Provider>
</Providerliste>)";

// Drops the first three characters of each id and joins the rest with blanks, so id-40 and id-50
// give "40 50". An id shorter than that would make substr throw.
std::string Ids(const CTarifRanking::ProviderList& list)
{
    std::string text;
    for (const CTarifProvider* p : list)
        text += (text.empty() ? "" : " ") + p->GetId().substr(3);
    return text;
}

class RankingTest : public tarif_test::ModelTest
{
  protected:
    RankingTest() : ModelTest(platform::MakeDate(2026, 1, 7, 10)) {}
    void SetUp() override
    {
        // The one holiday is 1 January 2026, a Thursday, so the New Year row reaches the cheap
        // price of id-30 through feiertag and not through the day of the week.
        LoadModel(kFixture, "<feiertage><feiertag d=\"20260101\"/></feiertage>");
        m_model.SetAssignmentStore(&m_assignments);
    }

    // Moves the clock first, because the rules are evaluated for the moment it shows when
    // RankProviders runs. The flags start from 0 on each call, so what a caller reads comes from
    // this ranking alone.
    CTarifRanking* RankAt(double when, int* flags = nullptr, CTarifProvider* current = nullptr)
    {
        m_clock.Set(when);
        int f = 0;
        CTarifRanking* ranking = m_model.RankProviders(f, current);
        if (flags)
            *flags = f;
        return ranking;
    }

    CAssignmentStore m_assignments;
};
} // namespace

TEST_F(RankingTest, OrderAtATableOfMoments)
{
    EXPECT_TRUE(m_messages.texts.empty());
    CTarifProtocol record;
    m_model.GetProtocolStore().Add("id-40", record);

    struct Case
    {
        const char* what;
        double when;
        const char* all;
        const char* usable;
    } cases[] = {
        {"Wednesday morning", platform::MakeDate(2026, 1, 7, 10), "40 50 20 30 10", "40 20 30 10"},
        {"just before six", platform::MakeDate(2026, 1, 7, 17, 59, 59), "40 50 20 30 10",
         "40 20 30 10"},
        {"six in the evening", platform::MakeDate(2026, 1, 7, 18), "40 50 10 20 30", "40 10 20 30"},
        {"Saturday", platform::MakeDate(2026, 1, 10, 10), "40 50 30 20 10", "40 30 20 10"},
        {"Sunday", platform::MakeDate(2026, 1, 11, 10), "40 50 30 20 10", "40 30 20 10"},
        {"New Year, a Thursday", platform::MakeDate(2026, 1, 1, 10), "40 50 30 20 10",
         "40 30 20 10"},
    };
    // One model serves all rows, so each ranking has to start from the base prices again. If the
    // 0.9 of the evening row stuck to id-10, it would stand ahead of id-20 on Saturday morning.
    for (const Case& c : cases)
    {
        CTarifRanking* ranking = RankAt(c.when);
        EXPECT_EQ(Ids(ranking->GetAllList()), c.all) << c.what;
        EXPECT_EQ(Ids(ranking->GetUsableList()), c.usable) << c.what;
    }

    // registered: the provider that needs a registration becomes usable
    ASSERT_TRUE(m_assignments.Add("id-50", "Meine Verbindung", platform::MakeDate(2026, 1, 2)));
    EXPECT_EQ(Ids(RankAt(platform::MakeDate(2026, 1, 7, 10))->GetUsableList()), "40 50 20 30 10");

    // free minutes used up: the rule moves the provider to the end
    CTarifProtocol* stored = nullptr;
    ASSERT_TRUE(m_model.GetProtocolStore().Lookup("id-40", stored));
    // 30 is the first whole number above the 29 in the rule, which sets 3.0. That is dearer than
    // the 2.0 of id-10, so id-40 drops from first to last.
    stored->SetOnlineMinutes(30);
    EXPECT_EQ(Ids(RankAt(platform::MakeDate(2026, 1, 7, 10))->GetAllList()), "50 20 30 10 40");
}

TEST_F(RankingTest, FlagsForTheRunningConnection)
{
    CTarifProtocol record;
    record.SetOnlineMinutes(29);
    m_model.GetProtocolStore().Add("id-40", record);
    CTarifProvider* frei = m_model.FindProvider("id-40");
    CTarifProvider* abend = m_model.FindProvider("id-10");
    ASSERT_TRUE(frei && abend);

    int flags = -1;
    // The usable order is 40 10 20 30 here, and being second raises no flag by itself. The next
    // call, at ten in the morning, drops id-10 from index 1 to index 3 and gives 2.
    RankAt(platform::MakeDate(2026, 1, 7, 18), &flags, abend); // Abend at place 1
    EXPECT_EQ(flags, 0);
    RankAt(platform::MakeDate(2026, 1, 8, 10), &flags, abend); // back to the end
    EXPECT_EQ(flags, 2);

    // online on the free-minute provider: the minute that passes 29 ends them
    m_model.StartOnlineTime(frei);
    // The online time began at 10:00:00, where the last ranking left the clock. After 30 seconds
    // the limit is not passed; after a full minute the count is 29 + 1 = 30, the rule sets the
    // price to 3.0 and freimin to 0, and both bits are raised, 1 + 2 = 3.
    RankAt(platform::MakeDate(2026, 1, 8, 10, 0, 30), &flags, frei);
    EXPECT_EQ(flags, 0);
    RankAt(platform::MakeDate(2026, 1, 8, 10, 1, 0), &flags, frei);
    EXPECT_EQ(frei->GetOnlineMinutes(), 30);
    EXPECT_EQ(flags, 3); // out of free minutes and no longer first
}

TEST_F(RankingTest, FilterKeepsWholeIdsAndFlags)
{
    // Ids are separated by < and have to match whole: id-1 must not hide id-10, and id-2 in the
    // other list must not touch id-20, so only id-30 goes missing.
    m_settings.SetFilterProvider("id-1<id-30");
    m_settings.SetNotInFilterProvider("id-2");
    RankAt(platform::MakeDate(2026, 1, 7, 10));
    EXPECT_EQ(Ids(m_model.GetDatabase().GetRanking().GetAllList()), "40 50 20 10");

    CTarifFilter filter;
    filter.Load(m_settings);
    // Only id-20 has an interval of 1. The other active providers land in the excluded list, while
    // the inactive id-60 is in neither.
    filter.m_bTakt1 = true;
    filter.Save(m_settings);
    const std::string everyProvider = Ids(m_model.GetProviderList());
    EXPECT_EQ(Ids(m_model.BuildFilterLists()), "20");
    EXPECT_EQ(Ids(m_model.GetDatabase().GetExcludedList()), "10 50 40 30");
    EXPECT_EQ(Ids(m_model.GetProviderList()), everyProvider) << "the filter lists are apart";

    // The interval filter has to go first: id-50 has an interval of 60 and would be excluded for
    // that alone, whatever the registration flags say.
    filter.m_bTakt1 = false;
    filter.m_bWithoutRegistration = true;
    filter.Save(m_settings);
    EXPECT_TRUE(m_model.IsExcludedByFilter(*m_model.FindProvider("id-50")));
    filter.m_bWithRegistration = true; // both set: registration plays no part
    filter.Save(m_settings);
    EXPECT_FALSE(m_model.IsExcludedByFilter(*m_model.FindProvider("id-50")));
    filter.m_bWithoutRegistration = false;
    filter.Save(m_settings);
    EXPECT_TRUE(m_model.IsExcludedByFilter(*m_model.FindProvider("id-20")));

    // The filter for providers with registration is still set and this one needs none, like id-20
    // just above; with Btx on it is kept all the same.
    m_model.SetBtx(true);
    CTarifProvider special;
    special.SetId("id-10052");
    special.SetRegistrationRequired(false);
    EXPECT_FALSE(m_model.IsExcludedByFilter(special));
}

TEST(TarifCompare, EveryTieBreakOnce)
{
    // L is listed, N is new; positive means N goes first
    struct Case
    {
        const char* what;
        void (*changeNew)(CTarifProvider&);
        int sign;
    } cases[] = {
        {"lower price", [](CTarifProvider& n) { n.SetPrice(1.48f); }, 1},
        {"higher price", [](CTarifProvider& n) { n.SetPrice(1.50f); }, -1},
        {"no period date", [](CTarifProvider& n) { n.SetPeriodDate(0.0); }, 1},
        {"later period date", [](CTarifProvider& n) { n.SetPeriodDate(46100.0); }, -1},
        {"no dial-in fee", [](CTarifProvider& n) { n.SetDialInFee(0.0f); }, 1},
        {"shorter interval", [](CTarifProvider& n) { n.SetTakt(1); }, 1},
        {"higher base fee", [](CTarifProvider& n) { n.SetBaseFee(9.0f); }, -1},
        {"registered", [](CTarifProvider& n) { n.SetRegistered(true); }, 1},
        {"registration duty", [](CTarifProvider& n) { n.SetRegistrationRequired(true); }, -1},
        {"name before", [](CTarifProvider& n) { n.SetName("Aaa"); }, 1},
        {"name after", [](CTarifProvider& n) { n.SetName("Zzz"); }, -1},
        {"all equal", [](CTarifProvider&) {}, 0},
    };
    // Gives both sides the same values in every key, so the single change a case makes to N is all
    // that can decide the result.
    auto make = [](std::unique_ptr<CTarifProvider>& p)
    {
        p = std::make_unique<CTarifProvider>();
        p->SetId("id-1");
        p->SetName("Mmm");
        p->SetPrice(1.49f);
        p->SetPeriodDate(46000.0);
        p->SetDialInFee(5.0f);
        p->SetTakt(60);
        p->SetBaseFee(1.0f);
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CTarifProvider> l, n;
        make(l);
        make(n);
        c.changeNew(*n);
        const int result = l->CompareTarif(*n);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.what;
    }

    // equal in every key: the one inserted later stands first
    std::unique_ptr<CTarifProvider> a, b;
    make(a);
    make(b);
    b->SetId("id-2");
    CTarifRanking ranking;
    ranking.Insert(a.get());
    ranking.Insert(b.get());
    EXPECT_EQ(Ids(ranking.GetAllList()), "2 1");
    EXPECT_EQ(ranking.FindUsablePosition(*a), 1);
}

namespace
{
// Providers with many ties in every key, in a fixed random order; zero
// prices come in both signs.
std::vector<std::unique_ptr<CTarifProvider>> TiedProviders()
{
    std::mt19937 random(7);
    std::vector<std::unique_ptr<CTarifProvider>> providers;
    for (int i = 0; i < 400; ++i)
    {
        auto p = std::make_unique<CTarifProvider>();
        p->SetId("id-" + std::to_string(i));
        p->SetName(std::string(1, static_cast<char>('A' + random() % 3)));
        const float price = static_cast<float>(random() % 3) / 10.0f;
        // -0.0f equals 0.0f in a comparison but differs in its sign bit, so an order taken from
        // the raw bits would separate prices that tie. The sign is drawn only for a price of zero.
        p->SetPrice(price == 0.0f && random() % 2 ? -0.0f : price);
        p->SetPeriodDate(random() % 2 ? 0.0 : 46000.0 + random() % 2);
        p->SetDialInFee(static_cast<float>(random() % 2));
        p->SetTakt(random() % 2 ? 1 : 60);
        p->SetBaseFee(static_cast<float>(random() % 2));
        p->SetRegistered(random() % 2);
        p->SetRegistrationRequired(random() % 2);
        if (random() % 2)
            p->SetRegistrationDate(46000.0);
        providers.push_back(std::move(p));
    }
    return providers;
}

// The order of the rule itself: each before the first listed provider that
// does not beat it.
struct Walked
{
    explicit Walked(const std::vector<std::unique_ptr<CTarifProvider>>& providers)
    {
        for (const auto& p : providers)
        {
            Walk(all, p.get());
            if (!p->IsRegistrationRequired() || p->GetRegistrationDate() != 0.0)
                Walk(usable, p.get());
        }
    }
    static void Walk(CTarifRanking::ProviderList& list, CTarifProvider* p)
    {
        // A result of 0 ends the walk, so a new provider lands in front of its equals. With 1.2,
        // 1.5 and 2.0 listed, a new one equal to the 1.5 passes only the first and takes index 1.
        auto it = list.begin();
        while (it != list.end() && (*it)->CompareTarif(*p) < 0)
            ++it;
        list.insert(it, p);
    }
    CTarifRanking::ProviderList all;
    CTarifRanking::ProviderList usable;
};
} // namespace

TEST(TarifCompare, InsertKeepsTheOrderOfTheListWalk)
{
    const auto providers = TiedProviders();
    const Walked walked(providers);
    CTarifRanking ranking;
    for (const auto& p : providers)
        ranking.Insert(p.get());
    EXPECT_EQ(Ids(ranking.GetAllList()), Ids(walked.all));
    EXPECT_EQ(Ids(ranking.GetUsableList()), Ids(walked.usable));

    // the same in batches, with single inserts between them, as a ranking
    // inserts what the filter keeps
    CTarifRanking batched;
    CTarifRanking::ProviderList batch;
    // Providers 0 to 149 go in as one batch, 150 to 199 one at a time and 200 to 399 as a second
    // batch, so a batch also has to merge into a filled list and still put later equals in front.
    for (size_t i = 0; i < providers.size(); ++i)
    {
        if (i >= 150 && i < 200)
            batched.Insert(providers[i].get());
        else
            batch.push_back(providers[i].get());
        if (i == 149 || i == providers.size() - 1)
        {
            batched.Insert(batch);
            batch.clear();
        }
    }
    EXPECT_EQ(Ids(batched.GetAllList()), Ids(walked.all));
    EXPECT_EQ(Ids(batched.GetUsableList()), Ids(walked.usable));
    EXPECT_EQ(batched.FindUsablePosition(*walked.usable.back()),
              static_cast<int>(walked.usable.size()) - 1);
}

namespace
{
constexpr const char* kLongStart = "Anbieter mit langem Namen ";

// The shared start is 26 bytes long, so two names differ at the 27th at the earliest. Put before
// every name it leaves their order alone, and places worked out from the short names stay right.
void Lengthen(std::vector<std::unique_ptr<CTarifProvider>>& providers)
{
    for (auto& provider : providers)
        provider->SetName(kLongStart + provider->GetName());
}
} // namespace

TEST(TarifCompare, PlacesByNameOnlySpareTime)
{
    // Places in a list by name let the ranking sort by the numbers alone;
    // places that no longer fit the names must not change its order.
    using Providers = std::vector<std::unique_ptr<CTarifProvider>>;
    struct Case
    {
        const char* what;
        std::function<void(Providers&, std::vector<uint32_t>&)> change;
    } cases[] = {
        {"right places", [](Providers&, std::vector<uint32_t>&) {}},
        {"renamed since", [](Providers& p, std::vector<uint32_t>&) { p[17]->SetName("Zebra"); }},
        {"renamed to a tie", [](Providers& p, std::vector<uint32_t>&) { p[3]->SetName("A"); }},
        {"two on one place",
         [](Providers&, std::vector<uint32_t>& places) { places[5] = places[9]; }},
        {"two equal in every key swapped",
         [](Providers& p, std::vector<uint32_t>& places)
         {
             // Needs two providers with a CompareTarif of 0: their order hangs on which was added
             // later, and the swapped places now claim the opposite.
             for (size_t a = 0; a < p.size(); ++a)
                 for (size_t b = a + 1; b < p.size(); ++b)
                     if (p[a]->CompareTarif(*p[b]) == 0)
                     {
                         std::swap(places[a], places[b]);
                         return;
                     }
             ADD_FAILURE() << "no two providers are equal";
         }},
        {"turned round", [](Providers&, std::vector<uint32_t>& places)
         { std::reverse(places.begin(), places.end()); }},
        {"one without a place",
         [](Providers&, std::vector<uint32_t>& places) { places[0] = CTarifRanking::kNoPlace; }},
        {"places far beyond the list",
         [](Providers&, std::vector<uint32_t>& places) { places[1] = 4000000000u; }},
        // names alike in their first bytes, which only their whole texts tell apart
        {"long names", [](Providers& p, std::vector<uint32_t>&) { Lengthen(p); }},
        {"long names, one renamed since",
         [](Providers& p, std::vector<uint32_t>&)
         {
             Lengthen(p);
             p[17]->SetName(std::string(kLongStart) + "Zebra");
         }},
        {"every byte of every number differs",
         [](Providers& p, std::vector<uint32_t>&)
         {
             std::mt19937 random(11);
             std::uniform_real_distribution<float> any(-1e30f, 1e30f);
             for (auto& provider : p)
             {
                 // The factor 1e-30 brings about half of the values down to between -1 and 1, so
                 // very different exponents meet. The order of the draws within one expression may
                 // differ between compilers, which does no harm because the expected order is
                 // worked out from the same providers.
                 provider->SetPrice(any(random) * (random() % 2 ? 1e-30f : 1.0f));
                 provider->SetPeriodDate(static_cast<double>(any(random)) * any(random));
                 provider->SetDialInFee(any(random));
                 provider->SetTakt(static_cast<int>(random()));
                 provider->SetBaseFee(any(random) * (random() % 2 ? 1e-30f : 1.0f));
             }
         }},
    };
    for (const Case& c : cases)
    {
        Providers providers = TiedProviders();
        // by name, of equal names the later added first
        std::vector<size_t> byName(providers.size());
        for (size_t i = 0; i < byName.size(); ++i)
            byName[i] = i;
        std::sort(byName.begin(), byName.end(),
                  [&](size_t a, size_t b)
                  {
                      const std::string na = providers[a]->GetName();
                      const std::string nb = providers[b]->GetName();
                      // Among equal names the larger index comes first, because a later provider
                      // goes ahead of its equals in the ranking. The comparison stays strict, as
                      // std::sort demands, since two different indices cannot tie.
                      return na != nb ? na < nb : a > b;
                  });
        std::vector<uint32_t> places(providers.size());
        // Turns place to provider into provider to place: byName 2, 0, 1 gives places 1, 2, 0, so
        // provider 2 has place 0.
        for (size_t place = 0; place < byName.size(); ++place)
            places[byName[place]] = static_cast<uint32_t>(place);
        // The change comes after the places are worked out, so a renamed provider keeps the place
        // of its old name. A place may also be doubled, missing or, at 4000000000, far outside the
        // 0 to 399 of this list; the order must come out right regardless.
        c.change(providers, places);

        const Walked walked(providers);
        CTarifRanking ranking;
        for (size_t i = 0; i < providers.size(); ++i)
            ranking.Add(providers[i].get(), places[i]);
        ranking.InsertAdded();
        EXPECT_EQ(Ids(ranking.GetAllList()), Ids(walked.all)) << c.what;
        EXPECT_EQ(Ids(ranking.GetUsableList()), Ids(walked.usable)) << c.what;
    }
}

namespace
{
// Providers equal in every number, so that only their names order them.
const char* const kTiedFixture = R"(<?xml version="1.0"?>
<Providerliste>
 <Provider id="id-1"><name>Delta</name><set a="preis" b="1.5"/></Provider>
 <Provider id="id-2"><name>Alpha</name><set a="preis" b="1.5"/></Provider>
 <Provider id="id-3"><name>Charlie</name><set a="preis" b="1.5"/></Provider>
 <Provider id="id-4"><name>Bravo</name><set a="preis" b="1.5"/></Provider>
 <Provider id="id-5"><name>Alpha</name><set a="preis" b="1.5"/></Provider>
 <Provider id="id-6"><name>Echo</name><set a="preis" b="1.2"/></Provider>
</Providerliste>)";

class TiedRankingTest : public tarif_test::ModelTest
{
  protected:
    TiedRankingTest() : ModelTest(platform::MakeDate(2026, 1, 7, 10)) {}
    std::string Rank()
    {
        int flags = 0;
        return Ids(m_model.RankProviders(flags, nullptr)->GetAllList());
    }
};
} // namespace

TEST_F(TiedRankingTest, RecordsChangedSinceTheLoadRankByWhatTheyAreNow)
{
    // id-6 leads by its price of 1.2; the rest cost 1.5 and follow by name, with Alpha there
    // twice, where id-5 goes ahead of id-2.
    LoadModel(kTiedFixture);
    // by name, of equal names the later id first
    EXPECT_EQ(Rank(), "6 5 2 4 3 1");
    // The cases run on one model and build on each other, so their order matters: once id-1 has
    // become Aaron, id-3 with the same name goes in front of it, giving 6 3 1. The reload at the
    // end brings back the names of the stored list.
    const struct
    {
        const char* what;
        void (*change)(CTarifModel&);
        const char* order;
    } cases[] = {
        {"renamed to the front", [](CTarifModel& m) { m.FindProvider("id-1")->SetName("Aaron"); },
         "6 1 5 2 4 3"},
        {"renamed to a tie", [](CTarifModel& m) { m.FindProvider("id-3")->SetName("Aaron"); },
         "6 3 1 5 2 4"},
        {"made inactive", [](CTarifModel& m) { m.FindProvider("id-5")->SetActive(false); },
         "6 3 1 2 4"},
        {"made active again", [](CTarifModel& m) { m.FindProvider("id-5")->SetActive(true); },
         "6 3 1 5 2 4"},
        {"after a reload", [](CTarifModel& m) { m.ReloadTarif(); }, "6 5 2 4 3 1"},
    };
    for (const auto& c : cases)
    {
        c.change(m_model);
        EXPECT_EQ(Rank(), c.order) << c.what;
    }
}
