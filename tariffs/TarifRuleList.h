#pragma once
#include "tariffs/NodePool.h"

#include <memory>
#include <vector>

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
    size_t GetCount() const { return m_rules.size(); }
    CTarifRule* GetAt(size_t index) const { return m_rules[index].get(); }

    // Applies every matching rule in order, so a later one wins.
    void ApplyNow(CTarifProvider& provider, const CTarifMoment& moment) const;

  private:
    std::vector<std::unique_ptr<CTarifRule>, tarifpool::Allocator<std::unique_ptr<CTarifRule>>>
        m_rules;
};
