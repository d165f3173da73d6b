#include "tariffs/TarifRule.h"

#include "tariffs/RuleCondition.h"

CTarifRule::CTarifRule() = default;
CTarifRule::~CTarifRule() = default;

void CTarifRule::SetValues(std::unique_ptr<CTarifValues> values)
{
    m_values = values ? *values : CTarifValues();
}

void CTarifRule::SetCondition(std::unique_ptr<CRuleCondition> root)
{
    m_condition.Clear();
    m_condition.AddCondition(std::move(root));
}

bool CTarifRule::IsMatch(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    return m_condition.Evaluate(provider, moment);
}

void CTarifRule::ApplyNow(CTarifProvider& provider) const
{
    m_values.ApplyNow(provider, false);
}
