#include "tariffs/TarifProvider.h"

#include "tariffs/FixUmlauts.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

namespace
{
std::string Fixed(std::string text)
{
    FixUmlauts(text);
    return text;
}
} // namespace

CTarifProvider::CTarifProvider() = default;
CTarifProvider::~CTarifProvider() = default;

void CTarifProvider::SetId(const std::string& id)
{
    SetLocked(m_strId, Fixed(id));
}

void CTarifProvider::SetName(const std::string& name)
{
    SetLocked(m_strName, Fixed(name));
}

void CTarifProvider::SetUserName(const std::string& name)
{
    m_strUserName = Fixed(name);
}

void CTarifProvider::SetPassword(const std::string& password)
{
    m_strPassword = Fixed(password);
}

void CTarifProvider::AppendInfo(const std::string& text)
{
    if (!m_strInfo.empty())
        m_strInfo += '\n';
    m_strInfo += Fixed(text);
}

void CTarifProvider::SetValues(std::unique_ptr<CTarifValues> values)
{
    m_pValues = std::move(values);
}

void CTarifProvider::SetRuleList(std::unique_ptr<CTarifRuleList> rules)
{
    m_pRules = std::move(rules);
}

void CTarifProvider::EvaluateNow(const CTarifMoment& moment)
{
    // One lock around the whole evaluation, so no reader sees the base set
    // applied without the rules.
    std::lock_guard lock(m_lock);
    if (m_pValues)
        m_pValues->ApplyNow(*this, true);
    if (m_pRules)
        m_pRules->ApplyNow(*this, moment);
}

int CTarifProvider::CompareTarif(const CTarifProvider& newProvider) const
{
    // cheapest first; then the earlier accounting period (none counts as
    // earliest), lower dial-in fee, shorter interval, lower base fee,
    // registered, without registration duty, and last the name
    const float price = GetPrice();
    const float otherPrice = newProvider.GetPrice();
    if (otherPrice != price)
        return otherPrice < price ? 1 : -1;
    const double period = GetPeriodDate();
    const double otherPeriod = newProvider.GetPeriodDate();
    if (period != otherPeriod)
        return period < otherPeriod ? -1 : 1;
    const float fee = GetDialInFee();
    const float otherFee = newProvider.GetDialInFee();
    if (otherFee != fee)
        return otherFee < fee ? 1 : -1;
    const int takt = GetTakt();
    const int otherTakt = newProvider.GetTakt();
    if (otherTakt != takt)
        return otherTakt < takt ? 1 : -1;
    const float baseFee = GetBaseFee();
    const float otherBaseFee = newProvider.GetBaseFee();
    if (otherBaseFee != baseFee)
        return otherBaseFee < baseFee ? 1 : -1;
    if (IsRegistered() != newProvider.IsRegistered())
        return IsRegistered() ? -1 : 1;
    if (IsRegistrationRequired() != newProvider.IsRegistrationRequired())
        return IsRegistrationRequired() ? 1 : -1;
    return GetName().compare(newProvider.GetName());
}
