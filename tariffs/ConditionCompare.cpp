#include "tariffs/ConditionCompare.h"

#include "platform/base/DateTime.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace
{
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
    if (!std::isfinite(value))
        return 0;
    const double bounded = std::fmax(std::fmin(value, 1e15), -1e15);
    return static_cast<int64_t>(std::trunc(bounded));
}

// A date written as the number YYYYMMDD; false when it names no calendar day.
bool DateFromNumber(int number, double& date)
{
    if (number < 0)
        return false;
    return MakeValidDate(number / 10000, number % 10000 / 100, number % 100, date);
}
} // namespace

CConditionCompare::CConditionCompare(int kind, const std::string& variable, int value1, int value2)
    : m_nKind(kind), m_strVariable(variable), m_nValue1(value1), m_nValue2(value2),
      m_variable(VariableFromName(variable))
{
}

CConditionCompare::CConditionCompare(int kind, const std::string& variable, Variable resolved,
                                     int value1, int value2)
    : m_nKind(kind), m_strVariable(variable), m_nValue1(value1), m_nValue2(value2),
      m_variable(resolved)
{
}

CConditionCompare::Variable CConditionCompare::VariableFromName(std::string_view name)
{
    // string views, so that most names are told apart by their length
    static constexpr struct
    {
        std::string_view name;
        Variable variable;
    } names[] = {
        {"tag.jahr", Variable::DayOfYear},
        {"tag.monat", Variable::DayOfMonth},
        {"datum.tag", Variable::DayOfMonth},
        {"tag.woche", Variable::DayOfWeek},
        {"stunde.monat", Variable::HourOfMonth},
        {"stunde.woche", Variable::HourOfWeek},
        {"stunde.tag", Variable::HourOfDay},
        {"minute.monat", Variable::MinuteOfMonth},
        {"minute.woche", Variable::MinuteOfWeek},
        {"minute.tag", Variable::MinuteOfDay},
        {"feiertag", Variable::Holiday},
        {"anrufe.gesamt", Variable::Calls},
        {"anrufe.monat", Variable::Calls},
        {"anrufe.woche", Variable::Calls},
        {"anrufe.tag", Variable::Calls},
        {"online.gesamt", Variable::OnlineMinutes},
        {"online.monat", Variable::OnlineMinutes},
        {"online.woche", Variable::OnlineMinutes},
        {"online.tag", Variable::OnlineMinutes},
        {"anmeldungsdauer", Variable::RegistrationDuration},
        {"anmeldungsdatum", Variable::RegistrationDate},
        {"datum.iso", Variable::DateIso},
        {"datum.jahr", Variable::Year},
        {"datum.monat", Variable::Month},
    };
    for (const auto& entry : names)
        if (name == entry.name)
            return entry.variable;
    return Variable::Unknown;
}

int CConditionCompare::GetVariableDifference(const CTarifProvider& provider,
                                             const CTarifMoment& moment, int c) const
{
    // Every variable but the three date differences is "value - c"; int64
    // keeps an extreme constant from wrapping the sign.
    int64_t value = 0;
    switch (m_variable)
    {
    case Variable::Unknown:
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
        const int64_t hourOfMonth = (p.day - 1) * 24 + p.hour;
        const int64_t hourOfWeek = p.weekday * 24 + p.hour;
        switch (m_variable)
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
        default:
            value = p.month;
            break;
        }
        break;
    }
    case Variable::Holiday:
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
        if (registered == 0.0)
            return 0;
        // half a second keeps a value a rounding error below a whole minute
        const double minutes = (moment.GetDateTime() - registered) * 1440.0 + 0.5 / 60.0;
        value = TruncateDays(minutes);
        break;
    }
    case Variable::RegistrationDate:
    {
        const double registered = provider.GetRegistrationDate();
        if (registered == 0.0)
        {
            // no registration: the comparison must not hold, whatever its kind
            if (m_nKind == KindLt || m_nKind == KindLe)
                return 1;
            return m_nKind == KindNe ? 0 : -1;
        }
        double date = 0.0;
        if (!DateFromNumber(c, date))
            return 0;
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
    return ClampToInt(value - c);
}

bool CConditionCompare::Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    switch (m_nKind)
    {
    case KindInRange:
        return GetVariableDifference(provider, moment, m_nValue1) >= 0 &&
               GetVariableDifference(provider, moment, m_nValue2) <= 0;
    case KindEq:
        return GetVariableDifference(provider, moment, m_nValue1) == 0;
    case KindGt:
        return GetVariableDifference(provider, moment, m_nValue1) > 0;
    case KindLt:
        return GetVariableDifference(provider, moment, m_nValue1) < 0;
    case KindGe:
        return GetVariableDifference(provider, moment, m_nValue1) >= 0;
    case KindLe:
        return GetVariableDifference(provider, moment, m_nValue1) <= 0;
    case KindNe:
        return GetVariableDifference(provider, moment, m_nValue1) != 0;
    default:
        return false;
    }
}
