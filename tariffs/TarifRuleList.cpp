#include "tariffs/TarifRuleList.h"

#include "tariffs/TarifRule.h"

CTarifRuleList::CTarifRuleList() = default;

CTarifRuleList::~CTarifRuleList()
{
    while (CTarifRule* rule = m_pFirst)
    {
        m_pFirst = rule->m_pNext;
        delete rule;
    }
}

void CTarifRuleList::AddRule(std::unique_ptr<CTarifRule> rule)
{
    if (!rule)
        return;
    CTarifRule* added = rule.release();
    added->m_pNext = nullptr;
    (m_pLast ? m_pLast->m_pNext : m_pFirst) = added;
    m_pLast = added;
    ++m_nCount;
}

CTarifRule* CTarifRuleList::GetAt(size_t index) const
{
    CTarifRule* rule = m_pFirst;
    for (; rule && index > 0; --index)
        rule = rule->m_pNext;
    return rule;
}

void CTarifRuleList::ApplyNow(const CTarifProvider& provider, const CTarifMoment& moment,
                              CTarifValues::Current& current) const
{
    for (const CTarifRule* rule = m_pFirst; rule; rule = rule->m_pNext)
        if (rule->IsMatch(provider, moment))
            rule->GetValues()->ApplyTo(current, false);
}
