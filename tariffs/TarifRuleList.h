#pragma once
#include "tariffs/NodePool.h"
#include "tariffs/TarifValues.h"

#include <cstddef>
#include <memory>

class CTarifRule;
class CTarifProvider;
class CTarifMoment;

// A provider's rules in file order.
class CTarifRuleList
{
  public:
    TARIF_POOLED_OBJECT

    CTarifRuleList();
    ~CTarifRuleList();
    CTarifRuleList(const CTarifRuleList&) = delete;
    CTarifRuleList& operator=(const CTarifRuleList&) = delete;

    void AddRule(std::unique_ptr<CTarifRule> rule);
    size_t GetCount() const { return m_nCount; }
    // The rule at that place; nullptr past the end.
    CTarifRule* GetAt(size_t index) const;

    // Applies the values of every rule that matches for the provider, in
    // order, so a later one wins.
    void ApplyNow(const CTarifProvider& provider, const CTarifMoment& moment,
                  CTarifValues::Current& current) const;

  private:
    friend class CTarifListImage;

    // the list owns the chain of its rules, in file order: a list of a
    // thousand providers needs no array of its own for each
    CTarifRule* m_pFirst = nullptr;
    CTarifRule* m_pLast = nullptr;
    size_t m_nCount = 0;
};
