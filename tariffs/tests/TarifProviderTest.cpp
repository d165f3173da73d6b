/*
 * Pins down how a provider gets its tariff numbers and texts. Numbers are set directly or come
 * from a value set, which EvaluateNow applies before a rule that holds overrides it. Texts are
 * converted to single-byte characters on the way in, except the phone number. The last two tests
 * run several threads, to show that readers see no half-finished evaluation and that the lock
 * admits one thread at a time.
 */
#include "tariffs/TarifProvider.h"
#include "tariffs/SmallLock.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

TEST(TarifProvider, NewRecordDefaultsAndEvaluationWithoutValues)
{
    CTarifProvider p;
    EXPECT_TRUE(p.IsActive());
    EXPECT_EQ(p.GetTakt(), 1);
    EXPECT_EQ(p.GetResetDay(), 1);
    EXPECT_EQ(p.GetValues(), nullptr);
    EXPECT_EQ(p.GetRuleList(), nullptr);
    EXPECT_EQ(p.GetRegistrationDate(), 0.0);

    // With neither a value set nor a rule list there is nothing to apply, so the evaluation must
    // leave 2.5 and 60 alone instead of going back to the defaults.
    p.SetPrice(2.5f);
    p.SetTakt(60);
    p.EvaluateNow(CTarifMoment(false, 38693.5));
    EXPECT_FLOAT_EQ(p.GetPrice(), 2.5f);
    EXPECT_EQ(p.GetTakt(), 60);
}

TEST(TarifValues, ApplyNowAllResetsMissingValuesOtherwiseOnlyGivenOnes)
{
    CTarifValues v;
    v.SetPrice(1.49f);

    CTarifProvider p;
    p.SetBaseFee(5.0f);
    p.SetFreeMinutes(30);
    p.SetTakt(60);
    p.SetDialInFee(9.9f);

    // With false, fields the value set does not give keep what they had; with true they go to
    // their defaults, 0 for fees and free minutes and 1 for the interval.
    v.ApplyNow(p, false);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 5.0f);
    EXPECT_EQ(p.GetFreeMinutes(), 30);
    EXPECT_EQ(p.GetTakt(), 60);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 9.9f);

    v.ApplyNow(p, true);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 0.0f);
    EXPECT_EQ(p.GetFreeMinutes(), 0);
    EXPECT_EQ(p.GetTakt(), 1);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 0.0f);

    CTarifValues all;
    all.SetBaseFee(2.0f);
    // Zero and negative numbers count as given: the interval goes from 1 to 0 and the free minutes
    // from 0 to -1.
    all.SetFreeMinutes(-1);
    all.SetTakt(0);
    all.SetDialInFee(3.0f);
    all.ApplyNow(p, false);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 2.0f);
    EXPECT_EQ(p.GetFreeMinutes(), -1);
    EXPECT_EQ(p.GetTakt(), 0);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 3.0f);
}

// The UTF-8 pair C3 BC becomes the single byte FC, while the phone number keeps both bytes.
TEST(TarifProvider, TextSettersFixUmlautsExceptPhoneNumber)
{
    CTarifProvider p;
    p.SetId("id-1\xC3\xBC");
    p.SetName("Gr\xC3\xBCn Tarif");
    p.SetUserName("J\xC3\xA9r\xC3\xB4me");
    p.SetPassword("p\xC3\xA9ss");
    p.SetPhoneNumber("0191\xC3\xBC");
    EXPECT_EQ(p.GetId(), "id-1\xFC");
    EXPECT_EQ(p.GetName(), "Gr\xFCn Tarif");
    EXPECT_EQ(p.GetUserName(), "J\xE9r\xF4me");
    EXPECT_EQ(p.GetPassword(), "p\xE9ss");
    EXPECT_EQ(p.GetPhoneNumber(), "0191\xC3\xBC");
}

TEST(TarifProvider, AppendInfoJoinsLinesWithoutLeadingLineFeed)
{
    CTarifProvider p;
    p.AppendInfo("Erste Zeile");
    EXPECT_EQ(p.GetInfo(), "Erste Zeile");
    p.AppendInfo("Zweite f\xC3\xBCr alle");
    EXPECT_EQ(p.GetInfo(), "Erste Zeile\nZweite f\xFCr alle");
}

TEST(TarifProvider, EachTextKeepsItsOwnValueWhateverIsSetAround)
{
    CTarifProvider p;
    p.AppendInfo("Zeile");
    p.SetPassword("geheim");
    p.SetId("id-7");
    p.SetName("Sieben");
    p.SetPhoneNumber("019107");
    p.SetUserName("nutzer");
    // Reads all six texts together after each round of changes, so a setter that disturbs a
    // neighbour shows up as well as one that stores its own value wrongly.
    const auto texts = [&p]
    {
        return std::vector<std::string>{p.GetId(),       p.GetName(),     p.GetPhoneNumber(),
                                        p.GetUserName(), p.GetPassword(), p.GetInfo()};
    };
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"id-7", "Sieben", "019107", "nutzer", "geheim", "Zeile"}));
    // longer, emptied and shorter in the middle, and the last one grows
    p.SetName("Sieben mit einem viel l\xC3\xA4ngeren Namen");
    p.SetPhoneNumber("");
    p.SetUserName("n");
    p.AppendInfo("zwei");
    p.SetId("");
    EXPECT_EQ(texts(), (std::vector<std::string>{"", "Sieben mit einem viel l\xE4ngeren Namen", "",
                                                 "n", "geheim", "Zeile\nzwei"}));
    // The length is passed since the text has a zero byte inside; code that stopped at it would
    // keep just the first letter.
    p.SetPassword(std::string("a\0b", 3));
    p.SetId("id-8");
    EXPECT_EQ(texts(), (std::vector<std::string>{"id-8", "Sieben mit einem viel l\xE4ngeren Namen",
                                                 "", "n", std::string("a\0b", 3), "Zeile\nzwei"}));
}

TEST(TarifProvider, OtherThreadsSeeAnEvaluationWhole)
{
    // the base set and a rule that always holds: between evaluations the
    // price and the interval are the rule's, never the base set's alone
    CTarifProvider p;
    auto base = std::make_unique<CTarifValues>();
    base->SetPrice(2.0f);
    base->SetTakt(1);
    p.SetValues(std::move(base));
    auto rules = std::make_unique<CTarifRuleList>();
    auto rule = std::make_unique<CTarifRule>();
    auto values = std::make_unique<CTarifValues>();
    values->SetPrice(1.0f);
    values->SetTakt(60);
    rule->SetValues(std::move(values));
    rules->AddRule(std::move(rule));
    p.SetRuleList(std::move(rules));
    p.SetName("Anbieter");
    const CTarifMoment moment(false, 46000.5);
    // One evaluation has to finish before the readers start, or they could see the provider with
    // no tariff applied yet.
    p.EvaluateNow(moment);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back(
            [&]
            {
                while (!done)
                {
                    // The keys come from one call, because separate getters could take the price
                    // from one evaluation and the interval from another.
                    const CTarifProvider::TarifKeys keys = p.GetTarifKeys();
                    if (keys.price != 1.0f || keys.takt != 60 || keys.name != "Anbieter")
                        ++torn;
                }
            });
    for (int i = 0; i < 100000; ++i)
        p.EvaluateNow(moment);
    done = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(p.GetPrice(), 1.0f);
}

TEST(SmallLock, OneThreadAtATime)
{
    // a count that is no atomic: each increment lost to a second thread
    // inside the lock shows in the sum
    CSmallLock lock;
    long count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 200000; ++i)
                {
                    std::lock_guard guard(lock);
                    // Reading and writing are separate steps, so a lock that let two threads in
                    // would show: both could see 10 and both write 11, and the sum would fall
                    // short of 800000.
                    const long seen = count;
                    if (i % 64 == 0)
                        std::this_thread::yield(); // let another thread try meanwhile
                    count = seen + 1;
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(count, 4 * 200000);
}
