#include "tariffs/ConditionGroup.h"

CConditionGroup::~CConditionGroup()
{
    std::vector<std::unique_ptr<CRuleCondition>> pending = std::move(m_children);
    while (!pending.empty())
    {
        std::unique_ptr<CRuleCondition> node = std::move(pending.back());
        pending.pop_back();
        node->ReleaseChildren(pending);
    }
}

void CConditionGroup::ReleaseChildren(std::vector<std::unique_ptr<CRuleCondition>>& out)
{
    for (auto& child : m_children)
        out.push_back(std::move(child));
    m_children.clear();
}

void CConditionGroup::AddCondition(std::unique_ptr<CRuleCondition> child)
{
    if (!child)
        return;
    // groups hold a few conditions; one allocation for the first four
    if (m_children.empty())
        m_children.reserve(4);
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
