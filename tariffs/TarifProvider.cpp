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
    return CompareTarifKeys(GetTarifKeys(), newProvider.GetTarifKeys());
}

CTarifProvider::TarifKeys CTarifProvider::GetTarifKeys() const
{
    std::lock_guard lock(m_lock);
    TarifKeys keys;
    keys.price = m_fPrice;
    keys.period = m_datePeriod;
    keys.dialInFee = m_fDialInFee;
    keys.takt = m_nTakt;
    keys.baseFee = m_fBaseFee;
    keys.registered = m_bRegistered;
    keys.registrationRequired = m_bRegistrationRequired;
    keys.name = m_strName;
    return keys;
}

int CTarifProvider::CompareTarifKeys(const TarifKeys& listed, const TarifKeys& added)
{
    // cheapest first; then the earlier accounting period (none counts as
    // earliest), lower dial-in fee, shorter interval, lower base fee,
    // registered, without registration duty, and last the name
    if (added.price != listed.price)
        return added.price < listed.price ? 1 : -1;
    if (listed.period != added.period)
        return listed.period < added.period ? -1 : 1;
    if (added.dialInFee != listed.dialInFee)
        return added.dialInFee < listed.dialInFee ? 1 : -1;
    if (added.takt != listed.takt)
        return added.takt < listed.takt ? 1 : -1;
    if (added.baseFee != listed.baseFee)
        return added.baseFee < listed.baseFee ? 1 : -1;
    if (listed.registered != added.registered)
        return listed.registered ? -1 : 1;
    if (listed.registrationRequired != added.registrationRequired)
        return listed.registrationRequired ? 1 : -1;
    return listed.name.compare(added.name);
}
