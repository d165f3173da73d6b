#pragma once
#include "tariffs/NodePool.h"
#include "tariffs/TarifValues.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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
    size_t GetCount() const { return m_nCount; }
    // The rule at that place; nullptr past the end.
    CTarifRule* GetAt(size_t index) const;

    // Applies the values of every rule that matches for the provider, in
    // order, so a later one wins.
    void ApplyNow(const CTarifProvider& provider, const CTarifMoment& moment,
                  CTarifValues::Current& current) const;

  private:
    friend class CTarifListImage;

    // The packed form of rules, word by word: for each rule a head word
    // (the number of its code's words, and in the top bits which values it
    // gives), the values it gives in the order of kPackedPrice..., then the
    // words of its code. Most rules give one value.
    class Packer
    {
      public:
        void Clear();
        // False when the code has more words than a head can count.
        bool Add(const CTarifValues& values, std::span<const uint32_t> code);

      private:
        friend class CTarifRuleList;
        std::vector<uint32_t> m_words;
        uint32_t m_rules = 0;
    };
    static constexpr unsigned kGivenShift = 27;
    static constexpr uint32_t kCodeWordsMask = (1u << kGivenShift) - 1;
    enum PackedValue : uint32_t
    {
        kPackedPrice = 1,
        kPackedBaseFee = 2,
        kPackedFreeMinutes = 4,
        kPackedTakt = 8,
        kPackedDialInFee = 16
    };
    // A packed list's block: this, then the packed words.
    struct Packed
    {
        uint32_t rules = 0;
        uint32_t words = 0;
    };

    // Makes the rules of an empty list, packed into one block: a list read
    // back from its image is seldom changed, and a block for each provider
    // takes a fraction of an object for each rule and each rule's code.
    // False, with nothing changed, for a list that has rules already or for
    // more words than a block counts.
    bool SetPacked(const Packer& packer);
    static size_t PackedBytes(size_t words);
    const uint32_t* PackedWords() const;
    // The packed rule at `at`: its values and its code; returns the next one.
    static const uint32_t* GetPacked(const uint32_t* at, CTarifValues& values,
                                     std::span<const uint32_t>& code);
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
        const uint32_t* at = PackedWords();
        for (uint32_t r = 0; r < m_pPacked->rules; ++r)
        {
            CTarifValues values;
            std::span<const uint32_t> code;
            at = GetPacked(at, values, code);
            visit(values, code, static_cast<const CTarifRule*>(nullptr));
        }
        return;
    }
    for (const CTarifRule* rule = m_pFirst; rule; rule = rule->m_pNext)
        visit(rule->m_values, rule->Code(), rule);
}
