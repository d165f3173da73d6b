#include "tariffs/ConditionGroup.h"

void CConditionGroup::AddCondition(std::unique_ptr<CRuleCondition> child)
{
    if (child)
        m_children.push_back(std::move(child));
}

bool CConditionGroup::Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    switch (m_nMode)
    {
    case ModeAnd:
        for (const auto& child : m_children)
            if (!child->Evaluate(provider, moment))
                return false;
        return true;
    case ModeOr:
        for (const auto& child : m_children)
            if (child->Evaluate(provider, moment))
                return true;
        return false;
    case ModeNot:
        for (const auto& child : m_children)
            if (!child->Evaluate(provider, moment))
                return true;
        return false;
    default:
        return false;
    }
}
