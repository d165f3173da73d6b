#pragma once
#include "tariffs/NodePool.h"
#include "tariffs/TarifValues.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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

    // A rule of a packed list: its values, and where its code ends among the
    // list's words (it begins where the one before it ends).
    struct PackedRule
    {
        CTarifValues values;
        uint32_t codeEnd = 0;
    };
    // A packed list's block: this, its rules, then their code's words.
    struct Packed
    {
        uint32_t rules = 0;
        uint32_t words = 0;
    };

    // Makes the rules of an empty list, packed into one block: a list read
    // back from its image is seldom changed, and a block for each provider
    // takes a fraction of an object for each rule and each rule's code.
    void SetPacked(std::span<const PackedRule> rules, std::span<const uint32_t> words);
    static size_t PackedBytes(size_t rules, size_t words);
    const PackedRule* PackedRules() const;
    const uint32_t* PackedWords() const;
    // Makes the packed rules objects of the chain, for a caller that asks
    // for one or adds to them.
    void Unpack() const;
    // Calls `visit(values, code words, rule)` for each rule in order; `rule`
    // is nullptr for a packed one, whose conditions are always code.
    template <typename Visit> void ForEach(Visit visit) const;

    // the list owns the chain of its rules, in file order: a list of a
    // thousand providers needs no array of its own for each; a packed list
    // has its block instead, until a rule is asked for
    mutable CTarifRule* m_pFirst = nullptr;
    mutable CTarifRule* m_pLast = nullptr;
    mutable Packed* m_pPacked = nullptr;
    size_t m_nCount = 0;
};

#include "tariffs/TarifRule.h"

template <typename Visit> void CTarifRuleList::ForEach(Visit visit) const
{
    if (m_pPacked)
    {
        const PackedRule* rules = PackedRules();
        const uint32_t* words = PackedWords();
        uint32_t begin = 0;
        for (uint32_t r = 0; r < m_pPacked->rules; ++r)
        {
            visit(rules[r].values,
                  std::span<const uint32_t>(words + begin, rules[r].codeEnd - begin),
                  static_cast<const CTarifRule*>(nullptr));
            begin = rules[r].codeEnd;
        }
        return;
    }
    for (const CTarifRule* rule = m_pFirst; rule; rule = rule->m_pNext)
        visit(rule->m_values, rule->Code(), rule);
}
