#include "tariffs/TarifRuleList.h"

#include "tariffs/TarifRule.h"

CTarifRuleList::CTarifRuleList() = default;
CTarifRuleList::~CTarifRuleList() = default;

void CTarifRuleList::AddRule(std::unique_ptr<CTarifRule> rule)
{
    if (rule)
        m_rules.push_back(std::move(rule));
}

void CTarifRuleList::ApplyNow(CTarifProvider& provider, const CTarifMoment& moment) const
{
    for (const auto& rule : m_rules)
        if (rule->IsMatch(provider, moment))
            rule->ApplyNow(provider);
}
