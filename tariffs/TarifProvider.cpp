#include "tariffs/TarifProvider.h"

#include "tariffs/FixUmlauts.h"
#include "tariffs/TarifRuleList.h"
#include "tariffs/TarifValues.h"

using Lock = std::lock_guard<std::recursive_mutex>;

CTarifProvider::CTarifProvider() = default;
CTarifProvider::~CTarifProvider() = default;

std::string CTarifProvider::GetId() const
{
    Lock lock(m_lock);
    return m_strId;
}

void CTarifProvider::SetId(const std::string& id)
{
    Lock lock(m_lock);
    m_strId = id;
    FixUmlauts(m_strId);
}

std::string CTarifProvider::GetName() const
{
    Lock lock(m_lock);
    return m_strName;
}

void CTarifProvider::SetName(const std::string& name)
{
    Lock lock(m_lock);
    m_strName = name;
    FixUmlauts(m_strName);
}

void CTarifProvider::SetUserName(const std::string& name)
{
    m_strUserName = name;
    FixUmlauts(m_strUserName);
}

void CTarifProvider::SetPassword(const std::string& password)
{
    m_strPassword = password;
    FixUmlauts(m_strPassword);
}

void CTarifProvider::AppendInfo(const std::string& text)
{
    std::string line = text;
    FixUmlauts(line);
    if (m_strInfo.empty())
        m_strInfo = line;
    else
        m_strInfo += '\n' + line;
}

void CTarifProvider::SetValues(std::unique_ptr<CTarifValues> values)
{
    m_pValues = std::move(values);
}

void CTarifProvider::SetRuleList(std::unique_ptr<CTarifRuleList> rules)
{
    m_pRules = std::move(rules);
}

float CTarifProvider::GetPrice() const
{
    Lock lock(m_lock);
    return m_fPrice;
}

void CTarifProvider::SetPrice(float price)
{
    Lock lock(m_lock);
    m_fPrice = price;
}

float CTarifProvider::GetBaseFee() const
{
    Lock lock(m_lock);
    return m_fBaseFee;
}

void CTarifProvider::SetBaseFee(float fee)
{
    Lock lock(m_lock);
    m_fBaseFee = fee;
}

int CTarifProvider::GetFreeMinutes() const
{
    Lock lock(m_lock);
    return m_nFreeMinutes;
}

void CTarifProvider::SetFreeMinutes(int minutes)
{
    Lock lock(m_lock);
    m_nFreeMinutes = minutes;
}

int CTarifProvider::GetTakt() const
{
    Lock lock(m_lock);
    return m_nTakt;
}

void CTarifProvider::SetTakt(int seconds)
{
    Lock lock(m_lock);
    m_nTakt = seconds;
}

float CTarifProvider::GetDialInFee() const
{
    Lock lock(m_lock);
    return m_fDialInFee;
}

void CTarifProvider::SetDialInFee(float fee)
{
    Lock lock(m_lock);
    m_fDialInFee = fee;
}

void CTarifProvider::EvaluateNow(const CTarifMoment& moment)
{
    // One lock around the whole evaluation, so no reader sees the base set
    // applied without the rules.
    Lock lock(m_lock);
    if (m_pValues)
        m_pValues->ApplyNow(*this, true);
    if (m_pRules)
        m_pRules->ApplyNow(*this, moment);
}
