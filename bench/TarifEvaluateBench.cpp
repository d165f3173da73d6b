// Evaluating every provider's tariff at one moment, as each ranking does.

#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Group = CConditionGroup;
using Cmp = CConditionCompare;

// `v2` is the upper end of a range; the other kinds leave it at 0.
std::unique_ptr<Cmp> C(int kind, const char* variable, int v1, int v2 = 0)
{
    return std::make_unique<Cmp>(kind, variable, v1, v2);
}

// An inner group gets its parent as a plain pointer. It stays good when the parent's unique_ptr is
// moved on, since the group itself does not move.
std::unique_ptr<Group> G(int mode, CConditionGroup* parent = nullptr)
{
    return std::make_unique<Group>(mode, parent);
}

std::unique_ptr<CTarifValues> Price(float price)
{
    auto v = std::make_unique<CTarifValues>();
    v->SetPrice(price);
    return v;
}

// Takes both over: the condition and the values go to the rule, the rule to the list.
void AddRule(CTarifRuleList& list, std::unique_ptr<Group> root,
             std::unique_ptr<CTarifValues> values)
{
    auto rule = std::make_unique<CTarifRule>();
    rule->SetCondition(std::move(root));
    rule->SetValues(std::move(values));
    list.AddRule(std::move(rule));
}

// Ten rules of the kinds tariff files use: times of day, weekdays, holidays,
// days of the month, usage steps and registration age.
std::unique_ptr<CTarifProvider> MakeProvider(int i)
{
    auto p = std::make_unique<CTarifProvider>();
    p->SetId("id-" + std::to_string(10000 + i));
    p->SetName("Tarif " + std::to_string(i));
    // Calls run from 0 to 39 and minutes from 0 to 299, so that providers differ in what they have
    // used.
    p->SetCalls(i % 40);
    p->SetOnlineMinutes(i % 300);
    // Every third provider has a registration date, from 1 to 28 November: provider 27 gets the
    // 28th, provider 30 the 3rd.
    if (i % 3 == 0)
        p->SetRegistrationDate(platform::MakeDate(2005, 11, 1 + i % 28));
    auto base = std::make_unique<CTarifValues>();
    // Prices from 1.00 to 1.49.
    base->SetPrice(1.0f + (i % 50) / 100.0f);
    base->SetTakt(i % 2 ? 60 : 1);
    base->SetFreeMinutes(100);
    p->SetValues(std::move(base));

    auto rules = std::make_unique<CTarifRuleList>();
    // Moves the hours of the first two rules by 0, 1 or 2, so that neighbouring providers do not
    // share their limits: the first rule covers 9 to 17, 10 to 18 or 11 to 19.
    const int shift = i % 3;
    {
        auto root = G(Group::ModeAnd);
        root->AddCondition(C(Cmp::KindInRange, "stunde.tag", 9 + shift, 17 + shift));
        AddRule(*rules, std::move(root), Price(1.59f));
    }
    {
        auto root = G(Group::ModeAnd);
        // The night runs over midnight, and no hour is both at least 18 and below 8, so it takes
        // two conditions joined by "or".
        auto night = G(Group::ModeOr, root.get());
        night->AddCondition(C(Cmp::KindGe, "stunde.tag", 18 + shift));
        night->AddCondition(C(Cmp::KindLt, "stunde.tag", 8));
        root->AddCondition(std::move(night));
        AddRule(*rules, std::move(root), Price(0.89f));
    }
    {
        auto root = G(Group::ModeAnd);
        root->AddCondition(C(Cmp::KindEq, "feiertag", 1));
        AddRule(*rules, std::move(root), Price(0.79f));
    }
    {
        auto root = G(Group::ModeAnd);
        root->AddCondition(C(Cmp::KindInRange, "tag.woche", 1, 5));
        root->AddCondition(C(Cmp::KindInRange, "minute.tag", 480, 1080 + i % 60));
        // Not every rule names a price: this one sets only the takt, and others below only a fee.
        auto v = std::make_unique<CTarifValues>();
        v->SetTakt(60);
        AddRule(*rules, std::move(root), std::move(v));
    }
    {
        auto root = G(Group::ModeAnd);
        root->AddCondition(C(Cmp::KindGt, "online.monat", 100 + i % 100));
        auto v = std::make_unique<CTarifValues>();
        v->SetFreeMinutes(0);
        v->SetPrice(1.29f);
        AddRule(*rules, std::move(root), std::move(v));
    }
    {
        auto root = G(Group::ModeAnd);
        root->AddCondition(C(Cmp::KindGe, "anrufe.monat", 20));
        auto v = std::make_unique<CTarifValues>();
        v->SetDialInFee(4.9f);
        AddRule(*rules, std::move(root), std::move(v));
    }
    {
        auto root = G(Group::ModeAnd);
        // The weekend as two single days under one "not" group, where the rule with `minute.tag`
        // names days 1 to 5 as a range.
        auto weekday = G(Group::ModeNot, root.get());
        weekday->AddCondition(C(Cmp::KindEq, "tag.woche", 0));
        weekday->AddCondition(C(Cmp::KindEq, "tag.woche", 6));
        root->AddCondition(std::move(weekday));
        auto v = std::make_unique<CTarifValues>();
        v->SetBaseFee(1.0f);
        AddRule(*rules, std::move(root), std::move(v));
    }
    {
        // "in-range" "1,3-5,28-" as the reader builds it
        auto root = G(Group::ModeAnd);
        // A single day becomes an "equal", a closed range an "in range" and an open end a "greater
        // or equal". The 4th falls under the second; the 7th, the day evaluated below, under none.
        auto days = G(Group::ModeOr, root.get());
        days->AddCondition(C(Cmp::KindEq, "tag.monat", 1));
        days->AddCondition(C(Cmp::KindInRange, "tag.monat", 3, 5));
        days->AddCondition(C(Cmp::KindGe, "tag.monat", 28));
        root->AddCondition(std::move(days));
        AddRule(*rules, std::move(root), Price(0.99f));
    }
    {
        auto root = G(Group::ModeAnd);
        root->AddCondition(C(Cmp::KindLt, "anmeldungsdauer", 43200));
        root->AddCondition(C(Cmp::KindGe, "anmeldungsdatum", 20051101));
        AddRule(*rules, std::move(root), Price(0.49f));
    }
    {
        auto root = G(Group::ModeAnd);
        // Twelve hours at the start of one of seven days: provider 8 gets 24 to 35.
        root->AddCondition(C(Cmp::KindInRange, "stunde.woche", 24 * (i % 7), 24 * (i % 7) + 11));
        root->AddCondition(C(Cmp::KindGe, "datum.iso", 20050101));
        AddRule(*rules, std::move(root), Price(0.69f));
    }
    p->SetRuleList(std::move(rules));
    return p;
}

void EvaluateNow1000Providers(benchmark::State& state)
{
    // A fixed Wednesday afternoon, set before platform::Now() is asked, so that results do not
    // depend on the day of the run. At 14:23 the day rule covers the hour for every shift and the
    // night rule for none.
    platform::FakeClock clock(platform::MakeDate(2005, 12, 7, 14, 23, 0));
    std::vector<std::unique_ptr<CTarifProvider>> providers;
    for (int i = 0; i < 1000; ++i)
        providers.push_back(MakeProvider(i));
    // Made once, outside the loop: the time is that of the evaluations alone, all at the same
    // moment.
    const CTarifMoment moment(false, platform::Now());
    for (auto _ : state)
    {
        for (auto& p : providers)
            p->EvaluateNow(moment);
        benchmark::DoNotOptimize(providers.front()->GetPrice());
    }
    // Counts single evaluations, 1,000 per iteration, so the rate reads as providers per second.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(providers.size()));
}
BENCHMARK(EvaluateNow1000Providers)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
