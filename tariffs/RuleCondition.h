#pragma once
#include "tariffs/NodePool.h"

class CTarifProvider;
class CTarifMoment;

// A node of a rule's condition tree.
class CRuleCondition
{
  public:
    TARIF_POOLED_OBJECT

    CRuleCondition() = default;
    virtual ~CRuleCondition();
    CRuleCondition(const CRuleCondition&) = delete;
    CRuleCondition& operator=(const CRuleCondition&) = delete;

    // Conditions read only the moment and the provider's usage fields and
    // registration date.
    virtual bool Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const = 0;

  private:
    friend class CConditionGroup;
    // Hands over the first of the conditions this one owns (linked through
    // m_pNext), so that a tree can be freed without recursion; none by default.
    virtual CRuleCondition* TakeChildren();

    // The next condition of the group that owns this one: a group's
    // conditions need no list of their own.
    CRuleCondition* m_pNext = nullptr;
};
