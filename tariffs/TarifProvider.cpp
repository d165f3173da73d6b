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
