#include "tariffs/TarifRuleList.h"

#include "tariffs/ConditionCode.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifRule.h"

#include <cstring>
#include <new>
#include <type_traits>

size_t CTarifRuleList::PackedBytes(size_t rules, size_t words)
{
    static_assert(std::is_trivially_copyable_v<PackedRule>);
    return sizeof(Packed) + rules * sizeof(PackedRule) + words * sizeof(uint32_t);
}

CTarifRuleList::CTarifRuleList() = default;

CTarifRuleList::~CTarifRuleList()
{
    while (CTarifRule* rule = m_pFirst)
    {
        m_pFirst = rule->m_pNext;
        delete rule;
    }
    if (m_pPacked)
        tarifpool::Release(m_pPacked, PackedBytes(m_pPacked->rules, m_pPacked->words));
}

void CTarifRuleList::AddRule(std::unique_ptr<CTarifRule> rule)
{
    if (!rule)
        return;
    Unpack();
    CTarifRule* added = rule.release();
    added->m_pNext = nullptr;
    (m_pLast ? m_pLast->m_pNext : m_pFirst) = added;
    m_pLast = added;
    ++m_nCount;
}

CTarifRule* CTarifRuleList::GetAt(size_t index) const
{
    Unpack();
    CTarifRule* rule = m_pFirst;
    for (; rule && index > 0; --index)
        rule = rule->m_pNext;
    return rule;
}

void CTarifRuleList::ApplyNow(const CTarifProvider& provider, const CTarifMoment& moment,
                              CTarifValues::Current& current) const
{
    if (m_pPacked)
    {
        const PackedRule* rules = PackedRules();
        const uint32_t* words = PackedWords();
        uint32_t begin = 0;
        for (uint32_t r = 0; r < m_pPacked->rules; ++r)
        {
            const PackedRule& rule = rules[r];
            // a rule without a condition applies always
            if (rule.codeEnd == begin ||
                CConditionCode::Evaluate(
                    CConditionGroup::ModeAnd,
                    std::span<const uint32_t>(words + begin, rule.codeEnd - begin), provider,
                    moment))
                rule.values.ApplyTo(current, false);
            begin = rule.codeEnd;
        }
        return;
    }
    for (const CTarifRule* rule = m_pFirst; rule; rule = rule->m_pNext)
        if (rule->IsMatch(provider, moment))
            rule->GetValues()->ApplyTo(current, false);
}

void CTarifRuleList::SetPacked(std::span<const PackedRule> rules, std::span<const uint32_t> words)
{
    if (m_pFirst || m_pPacked || rules.empty())
        return;
    void* block = tarifpool::Allocate(PackedBytes(rules.size(), words.size()));
    m_pPacked = new (block)
        Packed{static_cast<uint32_t>(rules.size()), static_cast<uint32_t>(words.size())};
    std::memcpy(static_cast<void*>(m_pPacked + 1), rules.data(), rules.size_bytes());
    if (!words.empty())
        std::memcpy(static_cast<void*>(reinterpret_cast<PackedRule*>(m_pPacked + 1) + rules.size()),
                    words.data(), words.size_bytes());
    m_nCount = rules.size();
}

const CTarifRuleList::PackedRule* CTarifRuleList::PackedRules() const
{
    return reinterpret_cast<const PackedRule*>(m_pPacked + 1);
}

const uint32_t* CTarifRuleList::PackedWords() const
{
    return reinterpret_cast<const uint32_t*>(PackedRules() + m_pPacked->rules);
}

void CTarifRuleList::Unpack() const
{
    if (!m_pPacked)
        return;
    Packed* packed = m_pPacked;
    m_pPacked = nullptr;
    const PackedRule* rules = reinterpret_cast<const PackedRule*>(packed + 1);
    const uint32_t* words = reinterpret_cast<const uint32_t*>(rules + packed->rules);
    uint32_t begin = 0;
    for (uint32_t r = 0; r < packed->rules; ++r)
    {
        auto* rule = new CTarifRule;
        rule->m_values = rules[r].values;
        rule->SetCodeWords(std::span<const uint32_t>(words + begin, rules[r].codeEnd - begin));
        begin = rules[r].codeEnd;
        (m_pLast ? m_pLast->m_pNext : m_pFirst) = rule;
        m_pLast = rule;
    }
    tarifpool::Release(packed, PackedBytes(packed->rules, packed->words));
}
