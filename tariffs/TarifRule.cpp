#include "tariffs/TarifRule.h"

#include "tariffs/RuleCondition.h"
#include "tariffs/TarifValues.h"

CTarifRule::CTarifRule() = default;
CTarifRule::~CTarifRule() = default;

void CTarifRule::SetValues(std::unique_ptr<CTarifValues> values)
{
    m_pValues = std::move(values);
}

void CTarifRule::SetCondition(std::unique_ptr<CRuleCondition> root)
{
    m_pCondition = std::move(root);
}

bool CTarifRule::IsMatch(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    return !m_pCondition || m_pCondition->Evaluate(provider, moment);
}

void CTarifRule::ApplyNow(CTarifProvider& provider) const
{
    if (m_pValues)
        m_pValues->ApplyNow(provider, false);
}
