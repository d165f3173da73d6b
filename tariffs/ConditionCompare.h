#pragma once
#include "tariffs/RuleCondition.h"

#include <cstdint>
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

    CConditionCompare(int kind, std::string_view variable, int value1, int value2 = 0);

    int GetKind() const { return m_nKind; }
    // The variable's name; empty for a name outside the table, which is not
    // kept: any such name stands for 0.
    std::string_view GetVariable() const;
    int GetValue1() const { return m_nValue1; }
    int GetValue2() const { return m_nValue2; }

    // The variable's value at the moment minus c, for most variables; see the
    // table in the source for the date variables, which differ.
    int GetVariableDifference(const CTarifProvider& provider, const CTarifMoment& moment,
                              int c) const;

    bool Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const override;

    // Which variable a name stands for; names are compared exactly.
    enum class Variable : uint8_t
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
    // A comparison of that kind, variable and values, as Evaluate and the
    // code of loaded rules (ConditionCode.h) work it out.
    static bool Holds(int kind, Variable variable, int value1, int value2,
                      const CTarifProvider& provider, const CTarifMoment& moment);
    // The name's place in the table of names, looked up once for every
    // condition made of it; kUnknownName for a name outside it.
    static constexpr uint8_t kUnknownName = 0xFF;
    static uint8_t NameIndex(std::string_view name);
    static Variable VariableOf(uint8_t nameIndex);
    // The name at that place of the table; empty past its end.
    static std::string_view NameAt(uint8_t nameIndex);
    CConditionCompare(int kind, uint8_t nameIndex, int value1, int value2 = 0);

  private:
    static int VariableDifference(int kind, Variable variable, const CTarifProvider& provider,
                                  const CTarifMoment& moment, int c);

    // Small, as a big tariff list holds a great many: the name as its place
    // in the table, which also gives the variable.
    int m_nKind;
    int m_nValue1;
    int m_nValue2;
    Variable m_variable;
    uint8_t m_nameIndex;
};
