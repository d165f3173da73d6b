/*
 * Checks the rule engine from the bottom up: the number a named variable yields, the comparisons
 * on it, the groups that join comparisons, and the rules that change a provider's values when
 * their condition holds. Small helpers build each part and pass its ownership on, until the
 * provider holds the base values and the rule list. EvaluateNow then works out the current values,
 * which the getters return. Usage counters and the registration date live in the provider and must
 * be set before evaluating; the time comes from the moment passed in, except that "datum.iso"
 * reads the clock.
 */
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "tariffs/ConditionCompare.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRule.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using platform::MakeDate;

namespace
{
// v2 is the upper end for KindInRange; the other kinds built with this helper leave it at 0.
std::unique_ptr<CConditionCompare> Compare(int kind, const std::string& variable, int v1,
                                           int v2 = 0)
{
    return std::make_unique<CConditionCompare>(kind, variable, v1, v2);
}

std::unique_ptr<CConditionGroup> Group(int mode)
{
    return std::make_unique<CConditionGroup>(mode);
}

// A rule whose root "and" holds the given condition (none: empty root).
std::unique_ptr<CTarifRule> Rule(std::unique_ptr<CRuleCondition> condition,
                                 std::unique_ptr<CTarifValues> values)
{
    auto root = Group(CConditionGroup::ModeAnd);
    // No condition leaves the root empty, and an empty "and" holds, so such a rule applies at
    // every moment.
    if (condition)
        root->AddCondition(std::move(condition));
    auto rule = std::make_unique<CTarifRule>();
    rule->SetCondition(std::move(root));
    rule->SetValues(std::move(values));
    return rule;
}

std::unique_ptr<CTarifValues> Price(float price)
{
    // Only the price counts as set, so a rule with these values changes the price and leaves the
    // takt as it was.
    auto v = std::make_unique<CTarifValues>();
    v->SetPrice(price);
    return v;
}
} // namespace

TEST(RuleVariables, ValuesAtFixedMoments)
{
    // today from the clock only matters for "datum.iso"
    platform::FakeClock clock(MakeDate(2005, 12, 10, 15, 0, 0));
    const double mon0815 = MakeDate(2005, 12, 5, 8, 15, 0);
    const double sun0030 = MakeDate(2005, 12, 11, 0, 30, 0);
    const double wed = MakeDate(2005, 12, 7, 10, 0, 0);
    const double second0100 = MakeDate(2005, 12, 2, 1, 0, 0);
    const double reg = MakeDate(2005, 12, 1, 0, 0, 0);
    // Each row expects the variable minus c, not the variable itself: Monday 08:15 is hour 24 + 8
    // = 32 of a week that begins on Sunday, and with c = 40 the result is 32 - 40 = -8.
    const struct
    {
        const char* variable;
        double moment;
        bool holiday;
        double registration;
        // For "anmeldungsdatum" and "datum.iso" c is a day written as yyyymmdd. From 10 March to
        // 15 March 12:00 is 5.5 days and gives 5; a c that is no such day, like 20051345 or the
        // seven-digit 2005121, gives 0.
        int c;
        // The difference is held within int: 8 - INT_MIN would be too large and gives INT_MAX,
        // while 495 - INT_MAX fits and comes out exactly.
        int expected;
    } rows[] = {
        {"stunde.woche", mon0815, false, 0, 0, 32},
        {"stunde.woche", sun0030, false, 0, 0, 0},
        {"stunde.woche", mon0815, false, 0, 40, -8},
        {"minute.woche", mon0815, false, 0, 0, (24 + 8) * 60 + 15},
        {"minute.woche", MakeDate(2005, 12, 10, 23, 59, 0), false, 0, 0, 10079},
        {"stunde.monat", second0100, false, 0, 0, 25},
        {"minute.monat", second0100, false, 0, 0, 1500},
        {"minute.monat", second0100, false, 0, 1500, 0},
        {"stunde.tag", mon0815, false, 0, 0, 8},
        {"minute.tag", mon0815, false, 0, 0, 495},
        {"tag.woche", mon0815, false, 0, 0, 1},
        {"tag.woche", sun0030, false, 0, 0, 0},
        {"tag.woche", MakeDate(2005, 12, 10), false, 0, 6, 0},
        {"tag.monat", second0100, false, 0, 0, 2},
        {"datum.tag", second0100, false, 0, 1, 1},
        {"tag.jahr", MakeDate(2004, 12, 31, 12, 0, 0), false, 0, 0, 366},
        {"tag.jahr", MakeDate(2005, 1, 1), false, 0, 0, 1},
        {"datum.jahr", wed, false, 0, 2000, 5},
        {"datum.monat", wed, false, 0, 0, 12},
        // holiday: the flag, or any Sunday even without it
        {"feiertag", wed, false, 0, 0, 0},
        {"feiertag", wed, true, 0, 0, 1},
        {"feiertag", sun0030, false, 0, 0, 1},
        {"feiertag", sun0030, true, 0, 1, 0},
        // registration duration in minutes; none gives 0 whatever c is
        {"anmeldungsdauer", second0100, false, 0, 0, 0},
        {"anmeldungsdauer", second0100, false, 0, 777, 0},
        {"anmeldungsdauer", second0100, false, reg, 0, 1500},
        {"anmeldungsdauer", second0100, false, reg, 1000, 500},
        {"anmeldungsdauer", reg + 30.0 / 86400, false, reg, 0, 0},
        {"anmeldungsdauer", reg + 59.8 / 86400, false, reg, 0, 1},
        // registration date: days from the date c to it, truncated, not minus c
        {"anmeldungsdatum", wed, false, MakeDate(2005, 3, 15, 12, 0, 0), 20050310, 5},
        {"anmeldungsdatum", wed, false, MakeDate(2005, 3, 15), 20050401, -17},
        {"anmeldungsdatum", wed, false, reg, 20051345, 0},
        // days from c to today on the clock, not to the moment
        {"datum.iso", MakeDate(2000, 1, 1), false, 0, 20051201, 9},
        {"datum.iso", wed, false, 0, 20051210, 0},
        {"datum.iso", wed, false, 0, 20051211, -1},
        {"datum.iso", wed, false, 0, 2005121, 0},
        // unknown names and wrong case are 0 whatever c is
        {"Stunde.tag", mon0815, false, 0, 5, 0},
        {"preis", mon0815, false, 0, -3, 0},
        // an extreme constant keeps its sign
        {"stunde.tag", mon0815, false, 0, INT_MIN, INT_MAX},
        {"minute.tag", mon0815, false, 0, INT_MAX, 495 - INT_MAX},
    };
    for (const auto& r : rows)
    {
        CTarifProvider p;
        p.SetRegistrationDate(r.registration);
        const CConditionCompare cmp(CConditionCompare::KindEq, r.variable, r.c);
        EXPECT_EQ(cmp.GetVariableDifference(p, CTarifMoment(r.holiday, r.moment), r.c), r.expected)
            << r.variable << " c=" << r.c << " at " << r.moment;
    }
}

TEST(RuleVariables, UsageCountersReadTheProvider)
{
    CTarifProvider p;
    p.SetCalls(7);
    p.SetOnlineMinutes(90);
    const CTarifMoment m(false, MakeDate(2005, 12, 7, 10, 0, 0));
    // All four periods read the one call counter: 7 - 5 = 2.
    for (const char* v : {"anrufe.gesamt", "anrufe.monat", "anrufe.woche", "anrufe.tag"})
        EXPECT_EQ(CConditionCompare(1, v, 5).GetVariableDifference(p, m, 5), 2) << v;
    // The comparison is built with 0 but asked with 100: the argument counts here, not the stored
    // value, so 90 - 100 = -10.
    for (const char* v : {"online.gesamt", "online.monat", "online.woche", "online.tag"})
        EXPECT_EQ(CConditionCompare(1, v, 0).GetVariableDifference(p, m, 100), -10) << v;
}

TEST(RuleComparisons, KindsAroundTheValue)
{
    CTarifProvider p;
    const CTarifMoment at10(false, MakeDate(2005, 12, 7, 10, 30, 0));
    const struct
    {
        // 7 and -1 are no known kind and do not hold, even though their value 10 equals the hour.
        int kind;
        int value;
        bool holds;
    } rows[] = {
        {CConditionCompare::KindEq, 10, true},
        {CConditionCompare::KindEq, 9, false},
        {CConditionCompare::KindNe, 10, false},
        {CConditionCompare::KindNe, 11, true},
        {CConditionCompare::KindGt, 9, true},
        {CConditionCompare::KindGt, 10, false},
        {CConditionCompare::KindLt, 11, true},
        {CConditionCompare::KindLt, 10, false},
        {CConditionCompare::KindGe, 10, true},
        {CConditionCompare::KindGe, 11, false},
        {CConditionCompare::KindLe, 10, true},
        {CConditionCompare::KindLe, 9, false},
        {7, 10, false},
        {-1, 10, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CConditionCompare(r.kind, "stunde.tag", r.value).Evaluate(p, at10), r.holds)
            << "kind " << r.kind << " value " << r.value;
}

TEST(RuleComparisons, InRangeIncludesBothEndsAndNeverHoldsReversed)
{
    CTarifProvider p;
    // Whole hours are compared, so the upper end 17 covers everything up to 17:59, and 18:00 is
    // the first time outside.
    const CConditionCompare range(CConditionCompare::KindInRange, "stunde.tag", 9, 17);
    // 17 to 9 does not wrap round midnight. A span over night needs an "or" of two comparisons, as
    // in the nested tree further down.
    const CConditionCompare reversed(CConditionCompare::KindInRange, "stunde.tag", 17, 9);
    const struct
    {
        int hour;
        int minute;
        bool holds;
    } rows[] = {{8, 59, false}, {9, 0, true}, {12, 0, true}, {17, 59, true}, {18, 0, false}};
    for (const auto& r : rows)
    {
        const CTarifMoment m(false, MakeDate(2005, 12, 7, r.hour, r.minute, 0));
        EXPECT_EQ(range.Evaluate(p, m), r.holds) << r.hour << ":" << r.minute;
        EXPECT_FALSE(reversed.Evaluate(p, m));
    }
}

TEST(RuleComparisons, NoRegistrationFailsEveryDateComparisonButDurationIsZero)
{
    CTarifProvider p;
    const CTarifMoment m(false, MakeDate(2005, 12, 7, 10, 0, 0));
    const int date = 20051201;
    for (int kind = 0; kind <= 6; ++kind)
    {
        // Without a registration date even "not equal" and "less" fail, so none of these
        // comparisons can serve as a test for a missing date.
        EXPECT_FALSE(CConditionCompare(kind, "anmeldungsdatum", date, date).Evaluate(p, m))
            << "kind " << kind;
        // The duration gives a difference of 0 against any bound, so it looks equal to both 30 and
        // 60: the range and the kinds that include equality hold, while "not equal", "greater" and
        // "less" fail.
        const bool zeroHolds =
            kind == CConditionCompare::KindInRange || kind == CConditionCompare::KindEq ||
            kind == CConditionCompare::KindGe || kind == CConditionCompare::KindLe;
        EXPECT_EQ(CConditionCompare(kind, "anmeldungsdauer", 30, 60).Evaluate(p, m), zeroHolds)
            << "kind " << kind;
        // An unknown variable name acts the same way, so a misspelt name can make a condition hold
        // rather than fail.
        EXPECT_EQ(CConditionCompare(kind, "gibtesnicht", 30, 60).Evaluate(p, m), zeroHolds)
            << "kind " << kind;
    }

    // Set only after the loop, which needs a provider without registration. From 1 to 3 December
    // the difference is 2 days, so "at least" holds and "less" fails.
    p.SetRegistrationDate(MakeDate(2005, 12, 3, 9, 0, 0));
    EXPECT_TRUE(
        CConditionCompare(CConditionCompare::KindGe, "anmeldungsdatum", date).Evaluate(p, m));
    EXPECT_FALSE(
        CConditionCompare(CConditionCompare::KindLt, "anmeldungsdatum", date).Evaluate(p, m));
}

TEST(ConditionGroups, EmptyGroupsAndShortCircuitModes)
{
    CTarifProvider p;
    const CTarifMoment m(false, MakeDate(2005, 12, 7, 10, 0, 0));
    // An empty "and" has no child that fails, and an empty "or" none that holds. An empty "not"
    // does not hold either: it needs a child that fails.
    EXPECT_TRUE(CConditionGroup(CConditionGroup::ModeAnd).Evaluate(p, m));
    EXPECT_FALSE(CConditionGroup(CConditionGroup::ModeOr).Evaluate(p, m));
    EXPECT_FALSE(CConditionGroup(CConditionGroup::ModeNot).Evaluate(p, m));

    // children: true, false
    const auto mixed = [](int mode)
    {
        auto g = Group(mode);
        g->AddCondition(Compare(CConditionCompare::KindEq, "stunde.tag", 10));
        g->AddCondition(Compare(CConditionCompare::KindEq, "stunde.tag", 11));
        return g;
    };
    // At 10:00 the first child holds and the second fails. "not" holds over this pair, so it is
    // the opposite of "and", not of "or".
    EXPECT_FALSE(mixed(CConditionGroup::ModeAnd)->Evaluate(p, m));
    EXPECT_TRUE(mixed(CConditionGroup::ModeOr)->Evaluate(p, m));
    EXPECT_TRUE(mixed(CConditionGroup::ModeNot)->Evaluate(p, m));

    // "not" over one child is its negation
    auto notTrue = Group(CConditionGroup::ModeNot);
    notTrue->AddCondition(Compare(CConditionCompare::KindEq, "stunde.tag", 10));
    EXPECT_FALSE(notTrue->Evaluate(p, m));
    auto notFalse = Group(CConditionGroup::ModeNot);
    notFalse->AddCondition(Compare(CConditionCompare::KindEq, "stunde.tag", 11));
    EXPECT_TRUE(notFalse->Evaluate(p, m));
}

TEST(ConditionGroups, NotOverSundayAndSaturdayHoldsEveryDay)
{
    CTarifProvider p;
    auto g = Group(CConditionGroup::ModeNot);
    // No day is Sunday and Saturday at once, so at least one child fails each day and the group
    // holds even at weekends. Keeping weekends out takes a "not" over a single "or" of the two.
    g->AddCondition(Compare(CConditionCompare::KindEq, "tag.woche", 0));
    g->AddCondition(Compare(CConditionCompare::KindEq, "tag.woche", 6));
    for (int day = 4; day <= 11; ++day)
        EXPECT_TRUE(g->Evaluate(p, CTarifMoment(false, MakeDate(2005, 12, day, 12, 0, 0)))) << day;
}

TEST(ConditionGroups, NestedTreeKeepsParentAndOrder)
{
    // weekday evenings and nights:
    // and( or(ge stunde.tag 18, lt stunde.tag 8), or(in-range tag.woche 1-5) )
    CTarifProvider p;
    auto root = Group(CConditionGroup::ModeAnd);
    // The parent is a plain pointer given at construction; the root it points to takes ownership
    // of this group below.
    auto orGroup = std::make_unique<CConditionGroup>(CConditionGroup::ModeOr, root.get());
    orGroup->AddCondition(Compare(CConditionCompare::KindGe, "stunde.tag", 18));
    orGroup->AddCondition(Compare(CConditionCompare::KindLt, "stunde.tag", 8));
    EXPECT_EQ(orGroup->GetParent(), root.get());
    root->AddCondition(std::move(orGroup));
    auto weekday = Group(CConditionGroup::ModeOr);
    weekday->AddCondition(Compare(CConditionCompare::KindInRange, "tag.woche", 1, 5));
    root->AddCondition(std::move(weekday));
    EXPECT_EQ(root->GetCount(), 2u);

    const struct
    {
        // 7 December is a Wednesday. The 10th and 11th fail on the weekday part although 20:00 and
        // 03:00 pass the hour part. 08:00 is already outside, 00:00 on Monday the 5th is inside.
        int day;
        int hour;
        bool holds;
    } rows[] = {{7, 19, true},   {7, 7, true},   {7, 8, false}, {7, 17, false},
                {10, 20, false}, {11, 3, false}, {5, 0, true}};
    for (const auto& r : rows)
        EXPECT_EQ(root->Evaluate(p, CTarifMoment(false, MakeDate(2005, 12, r.day, r.hour, 0, 0))),
                  r.holds)
            << r.day << " " << r.hour;
}

TEST(TarifRules, BaseSetResetsAllThenLaterMatchingRuleWins)
{
    CTarifProvider p;
    auto base = std::make_unique<CTarifValues>();
    base->SetPrice(1.49f);
    base->SetTakt(60);
    p.SetValues(std::move(base));

    auto rules = std::make_unique<CTarifRuleList>();
    // 09..17: 0.99, then 0.89 (later, wins); Sundays/holidays: takt 1 only;
    // an empty "or" never matches, though it sets everything
    rules->AddRule(
        Rule(Compare(CConditionCompare::KindInRange, "stunde.tag", 9, 17), Price(0.99f)));
    rules->AddRule(
        Rule(Compare(CConditionCompare::KindInRange, "stunde.tag", 9, 17), Price(0.89f)));
    auto takt = std::make_unique<CTarifValues>();
    takt->SetTakt(1);
    rules->AddRule(Rule(Compare(CConditionCompare::KindEq, "feiertag", 1), std::move(takt)));
    auto never = std::make_unique<CTarifValues>();
    never->SetPrice(9.0f);
    never->SetBaseFee(9.0f);
    never->SetFreeMinutes(9);
    never->SetDialInFee(9.0f);
    rules->AddRule(Rule(Group(CConditionGroup::ModeOr), std::move(never)));
    ASSERT_EQ(rules->GetCount(), 4u);
    p.SetRuleList(std::move(rules));

    // stale values from an earlier evaluation are all replaced by the base set
    p.SetBaseFee(5.0f);
    p.SetFreeMinutes(10);
    p.SetDialInFee(3.0f);
    // Wednesday 20:00 matches no rule, so the result is the base set alone.
    p.EvaluateNow(CTarifMoment(false, MakeDate(2005, 12, 7, 20, 0, 0)));
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_EQ(p.GetTakt(), 60);
    // In the base set an unset field means 0, so the stale 5.0 goes; in a rule an unset field
    // means "leave as it is".
    EXPECT_FLOAT_EQ(p.GetBaseFee(), 0.0f);
    EXPECT_EQ(p.GetFreeMinutes(), 0);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 0.0f);

    // Both hour rules match and the later one in the list has the last word: 0.89, not 0.99.
    // Neither sets the takt, so the base 60 stays.
    p.EvaluateNow(CTarifMoment(false, MakeDate(2005, 12, 7, 10, 0, 0)));
    EXPECT_FLOAT_EQ(p.GetPrice(), 0.89f);
    EXPECT_EQ(p.GetTakt(), 60);

    // Sunday without holiday flag: takt rule applies, price stays the base one
    p.EvaluateNow(CTarifMoment(false, MakeDate(2005, 12, 11, 20, 0, 0)));
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.49f);
    EXPECT_EQ(p.GetTakt(), 1);

    // and back: the base set undoes the rule's takt
    p.EvaluateNow(CTarifMoment(false, MakeDate(2005, 12, 12, 20, 0, 0)));
    EXPECT_EQ(p.GetTakt(), 60);
    p.EvaluateNow(CTarifMoment(true, MakeDate(2005, 12, 12, 20, 0, 0)));
    EXPECT_EQ(p.GetTakt(), 1);
}

TEST(TarifRules, RuleWithEmptyRootAppliesAndFreeMinutesRuleReadsUsage)
{
    // free minutes used up: "freimin" 0 and a higher price once online.monat > 100
    CTarifProvider p;
    auto base = std::make_unique<CTarifValues>();
    base->SetPrice(0.0f);
    base->SetFreeMinutes(100);
    p.SetValues(std::move(base));
    auto rules = std::make_unique<CTarifRuleList>();
    auto used = std::make_unique<CTarifValues>();
    // A set 0 is not the same as unset: it has to replace the base 100, so whether a field was set
    // must be kept apart from what it holds.
    used->SetFreeMinutes(0);
    used->SetPrice(1.2f);
    // Strictly greater: at 100 minutes the free ones still apply, at 101 this rule takes over.
    rules->AddRule(Rule(Compare(CConditionCompare::KindGt, "online.monat", 100), std::move(used)));
    auto fee = std::make_unique<CTarifValues>();
    fee->SetDialInFee(6.0f);
    rules->AddRule(Rule(nullptr, std::move(fee)));
    p.SetRuleList(std::move(rules));

    const CTarifMoment m(false, MakeDate(2005, 12, 7, 10, 0, 0));
    p.SetOnlineMinutes(100);
    p.EvaluateNow(m);
    EXPECT_EQ(p.GetFreeMinutes(), 100);
    EXPECT_FLOAT_EQ(p.GetPrice(), 0.0f);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 6.0f);
    // The counter is read while evaluating, so EvaluateNow has to run again after it changes.
    p.SetOnlineMinutes(101);
    p.EvaluateNow(m);
    EXPECT_EQ(p.GetFreeMinutes(), 0);
    EXPECT_FLOAT_EQ(p.GetPrice(), 1.2f);
    EXPECT_FLOAT_EQ(p.GetDialInFee(), 6.0f);
}
