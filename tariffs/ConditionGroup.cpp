/*
 * Keeps child conditions in a singly linked chain threaded through their own m_pNext, so adding
 * one allocates nothing. Evaluation walks the chain in order, and clearing flattens nested groups
 * into one pending chain.
 */
#include "tariffs/ConditionGroup.h"

CConditionGroup::~CConditionGroup()
{
    Clear();
}

void CConditionGroup::Clear()
{
    // one chain of everything still to free: the children of a node join it
    // before the node goes
    CRuleCondition* pending = TakeChildren();
    while (pending)
    {
        CRuleCondition* node = pending;
        pending = node->m_pNext;
        if (CRuleCondition* children = node->TakeChildren())
        {
            // Finds the last child so the pending nodes can hang behind it. The node is then
            // empty, so its own destructor finds nothing to descend into.
            CRuleCondition* last = children;
            while (last->m_pNext)
                last = last->m_pNext;
            last->m_pNext = pending;
            pending = children;
        }
        delete node;
    }
}

CRuleCondition* CConditionGroup::TakeChildren()
{
    // The group forgets its chain here, so the caller alone must free it.
    CRuleCondition* first = m_pFirst;
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_nCount = 0;
    return first;
}

void CConditionGroup::AddCondition(std::unique_ptr<CRuleCondition> child)
{
    if (!child)
        return;
    CRuleCondition* node = child.release();
    node->m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
    ++m_nCount;
}

bool CConditionGroup::Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    const CRuleCondition* child = m_pFirst;
    return Combine(m_nMode,
                   [&](bool& holds)
                   {
                       // Combine stops asking once a child settles the result, so later children
                       // are not evaluated.
                       if (!child)
                           return false;
                       holds = child->Evaluate(provider, moment);
                       child = child->m_pNext;
                       return true;
                   });
}
