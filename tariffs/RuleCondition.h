#pragma once
#include <memory>
#include <vector>

class CTarifProvider;
class CTarifMoment;

// A node of a rule's condition tree.
class CRuleCondition
{
  public:
    CRuleCondition() = default;
    virtual ~CRuleCondition();
    CRuleCondition(const CRuleCondition&) = delete;
    CRuleCondition& operator=(const CRuleCondition&) = delete;

    // Conditions read only the moment and the provider's usage fields and
    // registration date.
    virtual bool Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const = 0;

    // Hands over the conditions this one owns, so that a tree can be freed
    // without recursion; none by default.
    virtual void ReleaseChildren(std::vector<std::unique_ptr<CRuleCondition>>& out);
};
