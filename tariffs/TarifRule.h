#pragma once
#include "tariffs/ConditionGroup.h"
#include "tariffs/NodePool.h"
#include "tariffs/TarifValues.h"

#include <memory>

class CRuleCondition;
class CTarifProvider;
class CTarifMoment;

// One rule of a provider: values that apply while its condition holds. The
// values and the "and" over the rule's conditions are part of the rule, so a
// rule is one object.
class CTarifRule
{
  public:
    TARIF_POOLED_OBJECT

    CTarifRule();
    ~CTarifRule();
    CTarifRule(const CTarifRule&) = delete;
    CTarifRule& operator=(const CTarifRule&) = delete;

    // Takes a copy of the values; none given leaves none set.
    void SetValues(std::unique_ptr<CTarifValues> values);
    // Makes root the rule's only condition.
    void SetCondition(std::unique_ptr<CRuleCondition> root);
    CTarifValues* GetValues() { return &m_values; }
    const CTarifValues* GetValues() const { return &m_values; }
    // The conditions that must all hold.
    CConditionGroup* GetCondition() { return &m_condition; }
    const CConditionGroup* GetCondition() const { return &m_condition; }

    // A rule without a condition applies always, as one with an empty "and".
    bool IsMatch(const CTarifProvider& provider, const CTarifMoment& moment) const;
    // Replaces only the values the rule names.
    void ApplyNow(CTarifProvider& provider) const;

  private:
    friend class CTarifRuleList;

    CTarifValues m_values;
    CConditionGroup m_condition{CConditionGroup::ModeAnd};
    CTarifRule* m_pNext = nullptr; // the next rule of the list that owns this one
};
