#pragma once
#include "tariffs/NodePool.h"
#include "tariffs/TarifValues.h"

#include <cstdint>
#include <memory>
#include <span>

class CConditionCode;
class CConditionGroup;
class CRuleCondition;
class CTarifProvider;
class CTarifMoment;

// One rule of a provider: values that apply while its conditions all hold.
// The values are part of the rule. The conditions are a group of objects,
// or, as the tariff reader stores them, code (ConditionCode.h): a big list
// holds tens of thousands of rules.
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
    // Makes the members of the code the rule's conditions, in place of any
    // it had.
    void SetCode(const CConditionCode& code);
    CTarifValues* GetValues() { return &m_values; }
    const CTarifValues* GetValues() const { return &m_values; }
    // The conditions that must all hold, as objects to look at or add to: a
    // rule whose conditions are code has them turned into objects first.
    CConditionGroup* GetCondition();

    // A rule without a condition applies always, as one with an empty "and".
    bool IsMatch(const CTarifProvider& provider, const CTarifMoment& moment) const;

  private:
    friend class CTarifRuleList;
    friend class CTarifListImage;

    std::span<const uint32_t> Code() const;
    void SetCodeWords(std::span<const uint32_t> words);
    void FreeCode();

    CTarifValues m_values;
    CTarifRule* m_pNext = nullptr; // the next rule of the list that owns this one
    // the code's number of words, then the words, in a block of the pool
    uint32_t* m_pCode = nullptr;
    std::unique_ptr<CConditionGroup> m_pCondition; // none while there is code
};
