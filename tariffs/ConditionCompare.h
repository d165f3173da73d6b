#pragma once
#include "tariffs/RuleCondition.h"

#include <string>
#include <string_view>

// A comparison of one rule variable ("stunde.tag", "feiertag", "online.monat",
// ...) with constants.
class CConditionCompare : public CRuleCondition
{
  public:
    enum
    {
        KindInRange = 0, // value1 <= variable <= value2
        KindEq = 1,
        KindGt = 2,
        KindLt = 3,
        KindGe = 4,
        KindLe = 5,
        KindNe = 6
    };

    CConditionCompare(int kind, const std::string& variable, int value1, int value2 = 0);

    int GetKind() const { return m_nKind; }
    const std::string& GetVariable() const { return m_strVariable; }
    int GetValue1() const { return m_nValue1; }
    int GetValue2() const { return m_nValue2; }

    // The variable's value at the moment minus c, for most variables; see the
    // table in the source for the date variables, which differ.
    int GetVariableDifference(const CTarifProvider& provider, const CTarifMoment& moment,
                              int c) const;

    bool Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const override;

    // Which variable a name stands for; names are compared exactly.
    enum class Variable
    {
        Unknown,
        DayOfYear,
        DayOfMonth,
        DayOfWeek,
        HourOfMonth,
        HourOfWeek,
        HourOfDay,
        MinuteOfMonth,
        MinuteOfWeek,
        MinuteOfDay,
        Holiday,
        Calls,
        OnlineMinutes,
        RegistrationDuration,
        RegistrationDate,
        DateIso,
        Year,
        Month
    };
    static Variable VariableFromName(std::string_view name);
    // With the name's variable already looked up.
    CConditionCompare(int kind, const std::string& variable, Variable resolved, int value1,
                      int value2 = 0);

  private:
    int m_nKind;
    std::string m_strVariable;
    int m_nValue1;
    int m_nValue2;
    Variable m_variable; // resolved once, the name never changes
};
