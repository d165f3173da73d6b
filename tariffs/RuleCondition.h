#pragma once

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
};
