/*
 * Decides whether one comparison of a tariff rule holds for a provider at a moment. A table turns
 * the variable's name into an index and a Variable; VariableDifference then measures how far the
 * current value lies from a constant, and Holds judges only the sign of that difference. The work
 * sits in static functions, so a comparison object and the packed words of CConditionCode get the
 * same answer.
 */
#include "tariffs/ConditionCompare.h"

#include "platform/base/DateTime.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace
{
// Keeps the sign, which is what the comparisons go by: 3,000,000,000 becomes INT_MAX, where a
// plain cast to a 32-bit int would give -1,294,967,296.
int ClampToInt(int64_t value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Truncated toward zero, kept inside the range where int64 arithmetic is safe.
int64_t TruncateDays(double value)
{
    // Has to come before the cast, as converting NaN to an integer is undefined.
    if (!std::isfinite(value))
        return 0;
    const double bounded = std::fmax(std::fmin(value, 1e15), -1e15);
    return static_cast<int64_t>(std::trunc(bounded));
}

// A date written as the number YYYYMMDD; false when it names no calendar day.
bool DateFromNumber(int number, double& date)
{
    // The remainders below would be negative for a negative number.
    if (number < 0)
        return false;
    // 20240315 splits into 2024, 315 / 100 = 3 and 15.
    return MakeValidDate(number / 10000, number % 10000 / 100, number % 100, date);
}
} // namespace

namespace
{
// string views, so that most names are told apart by their length
constexpr struct
{
    // A name is referred to by its position in this table, also inside packed conditions, so
    // moving or inserting rows gives words built earlier another name.
    std::string_view name;
    // Several names can share a variable, as the four that begin with "anrufe." do. That is why a
    // comparison keeps the index as well: the variable alone could not give the name back.
    CConditionCompare::Variable variable;
} kNames[] = {
    {"tag.jahr", CConditionCompare::Variable::DayOfYear},
    {"tag.monat", CConditionCompare::Variable::DayOfMonth},
    {"datum.tag", CConditionCompare::Variable::DayOfMonth},
    {"tag.woche", CConditionCompare::Variable::DayOfWeek},
    {"stunde.monat", CConditionCompare::Variable::HourOfMonth},
    {"stunde.woche", CConditionCompare::Variable::HourOfWeek},
    {"stunde.tag", CConditionCompare::Variable::HourOfDay},
    {"minute.monat", CConditionCompare::Variable::MinuteOfMonth},
    {"minute.woche", CConditionCompare::Variable::MinuteOfWeek},
    {"minute.tag", CConditionCompare::Variable::MinuteOfDay},
    {"feiertag", CConditionCompare::Variable::Holiday},
    {"anrufe.gesamt", CConditionCompare::Variable::Calls},
    {"anrufe.monat", CConditionCompare::Variable::Calls},
    {"anrufe.woche", CConditionCompare::Variable::Calls},
    {"anrufe.tag", CConditionCompare::Variable::Calls},
    {"online.gesamt", CConditionCompare::Variable::OnlineMinutes},
    {"online.monat", CConditionCompare::Variable::OnlineMinutes},
    {"online.woche", CConditionCompare::Variable::OnlineMinutes},
    {"online.tag", CConditionCompare::Variable::OnlineMinutes},
    {"anmeldungsdauer", CConditionCompare::Variable::RegistrationDuration},
    {"anmeldungsdatum", CConditionCompare::Variable::RegistrationDate},
    {"datum.iso", CConditionCompare::Variable::DateIso},
    {"datum.jahr", CConditionCompare::Variable::Year},
    {"datum.monat", CConditionCompare::Variable::Month},
};
// Keeps each real index below the marker for an unknown name, so the two cannot be confused.
static_assert(std::size(kNames) < CConditionCompare::kUnknownName);
} // namespace

CConditionCompare::CConditionCompare(int kind, std::string_view variable, int value1, int value2)
    : CConditionCompare(kind, NameIndex(variable), value1, value2)
{
}

// An index beyond the table is stored as kUnknownName, and VariableOf gives Unknown for it, so the
// two members agree.
CConditionCompare::CConditionCompare(int kind, uint8_t nameIndex, int value1, int value2)
    : m_nKind(kind), m_nValue1(value1), m_nValue2(value2), m_variable(VariableOf(nameIndex)),
      m_nameIndex(nameIndex < std::size(kNames) ? nameIndex : kUnknownName)
{
}

// Only an exact match counts, upper and lower case included; any other text becomes kUnknownName
// and is not kept.
uint8_t CConditionCompare::NameIndex(std::string_view name)
{
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i].name)
            return static_cast<uint8_t>(i);
    return kUnknownName;
}

CConditionCompare::Variable CConditionCompare::VariableOf(uint8_t nameIndex)
{
    return nameIndex < std::size(kNames) ? kNames[nameIndex].variable : Variable::Unknown;
}

CConditionCompare::Variable CConditionCompare::VariableFromName(std::string_view name)
{
    return VariableOf(NameIndex(name));
}

std::string_view CConditionCompare::NameAt(uint8_t nameIndex)
{
    return nameIndex < std::size(kNames) ? kNames[nameIndex].name : std::string_view();
}

std::string_view CConditionCompare::GetVariable() const
{
    return NameAt(m_nameIndex);
}

int CConditionCompare::GetVariableDifference(const CTarifProvider& provider,
                                             const CTarifMoment& moment, int c) const
{
    return VariableDifference(m_nKind, m_variable, provider, moment, c);
}

// Negative, zero or positive as the current value lies below, at or above `c`. The kind matters in
// one case only, a registration date that is not set.
int CConditionCompare::VariableDifference(int kind, Variable variable,
                                          const CTarifProvider& provider,
                                          const CTarifMoment& moment, int c)
{
    // Every variable but the three date differences is "value - c"; int64
    // keeps an extreme constant from wrapping the sign.
    int64_t value = 0;
    switch (variable)
    {
    case Variable::Unknown:
        // A difference of 0 reads as equal: with an unknown variable the kinds Eq, Ge, Le and
        // InRange hold, while Gt, Lt and Ne do not.
        return 0;
    case Variable::DayOfYear:
    case Variable::DayOfMonth:
    case Variable::DayOfWeek:
    case Variable::HourOfMonth:
    case Variable::HourOfWeek:
    case Variable::HourOfDay:
    case Variable::MinuteOfMonth:
    case Variable::MinuteOfWeek:
    case Variable::MinuteOfDay:
    case Variable::Year:
    case Variable::Month:
    {
        const platform::DateParts& p = moment.GetParts();
        // Counts from 0 at the start of the month: on the 3rd at 05:30 the hour is 2 * 24 + 5 = 53
        // and the minute of the month 53 * 60 + 30 = 3210.
        const int64_t hourOfMonth = (p.day - 1) * 24 + p.hour;
        const int64_t hourOfWeek = p.weekday * 24 + p.hour;
        switch (variable)
        {
        case Variable::DayOfYear:
            value = p.dayOfYear;
            break;
        case Variable::DayOfMonth:
            value = p.day;
            break;
        case Variable::DayOfWeek:
            value = p.weekday;
            break;
        case Variable::HourOfMonth:
            value = hourOfMonth;
            break;
        case Variable::HourOfWeek:
            value = hourOfWeek;
            break;
        case Variable::HourOfDay:
            value = p.hour;
            break;
        case Variable::MinuteOfMonth:
            value = hourOfMonth * 60 + p.minute;
            break;
        case Variable::MinuteOfWeek:
            value = hourOfWeek * 60 + p.minute;
            break;
        case Variable::MinuteOfDay:
            value = p.hour * 60 + p.minute;
            break;
        case Variable::Year:
            value = p.year;
            break;
        // Month is the only variable of the outer group without a case of its own here.
        default:
            value = p.month;
            break;
        }
        break;
    }
    case Variable::Holiday:
        // Weekday 0 counts as a holiday too; rules compare the result with 1 or 0.
        value = moment.IsHoliday() || moment.GetParts().weekday == 0 ? 1 : 0;
        break;
    case Variable::Calls:
        value = provider.GetCalls();
        break;
    case Variable::OnlineMinutes:
        value = provider.GetOnlineMinutes();
        break;
    case Variable::RegistrationDuration:
    {
        const double registered = provider.GetRegistrationDate();
        // A date of 0.0 means not registered; the duration then counts as equal to any constant.
        if (registered == 0.0)
            return 0;
        // half a second keeps a value a rounding error below a whole minute
        const double minutes = (moment.GetDateTime() - registered) * 1440.0 + 0.5 / 60.0;
        // One and a half days give 2160 minutes plus the half second, about 2160.008, which is cut
        // to 2160.
        value = TruncateDays(minutes);
        break;
    }
    case Variable::RegistrationDate:
    {
        const double registered = provider.GetRegistrationDate();
        if (registered == 0.0)
        {
            // no registration: the comparison must not hold, whatever its kind
            if (kind == KindLt || kind == KindLe)
                return 1;
            // 0 defeats Ne, and -1 defeats Eq, Gt, Ge and the lower bound of a range.
            return kind == KindNe ? 0 : -1;
        }
        double date = 0.0;
        // A constant that names no calendar day leaves nothing to subtract, so the two count as
        // equal.
        if (!DateFromNumber(c, date))
            return 0;
        // Whole days: a registration on 17 March 2024 against 20240315 gives 2, and a part of a
        // day is cut off toward zero.
        return ClampToInt(TruncateDays(registered - date));
    }
    case Variable::DateIso:
    {
        double date = 0.0;
        if (!DateFromNumber(c, date))
            return 0;
        return ClampToInt(TruncateDays(GetToday() - date));
    }
    }
    // Minus a constant of INT_MIN the difference passes INT_MAX, so it is formed in 64 bits and
    // clamped only then.
    return ClampToInt(value - c);
}

bool CConditionCompare::Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    return Holds(m_nKind, m_variable, m_nValue1, m_nValue2, provider, moment);
}

bool CConditionCompare::Holds(int kind, Variable variable, int value1, int value2,
                              const CTarifProvider& provider, const CTarifMoment& moment)
{
    // Asks afresh for each constant, because a date constant must first be turned into a day and
    // cannot just be subtracted from a shared value.
    const auto difference = [&](int c)
    { return VariableDifference(kind, variable, provider, moment, c); };
    switch (kind)
    {
    case KindInRange:
        // Both ends belong to the range: hour 18 in 8 to 18 gives 10 and 0 and holds. A range does
        // not wrap around: hour 23 in 22 to 6 gives 1 and 17, so it fails at the upper end.
        return difference(value1) >= 0 && difference(value2) <= 0;
    case KindEq:
        return difference(value1) == 0;
    case KindGt:
        return difference(value1) > 0;
    case KindLt:
        return difference(value1) < 0;
    case KindGe:
        return difference(value1) >= 0;
    case KindLe:
        return difference(value1) <= 0;
    case KindNe:
        return difference(value1) != 0;
    default:
        // A kind outside the list makes the comparison fail, whatever the values are.
        return false;
    }
}
