/*
 * Keeps a provider's rules in one of two forms: a chain of rule objects linked through m_pNext, or
 * one pool block of 32-bit words. A Packer collects the words and SetPacked copies them into the
 * block, where ApplyNow reads them without building objects. AddRule and GetAt need objects, so
 * they call Unpack first, and the list then stays a chain. The two forms never hold rules side by
 * side, and m_nCount is right for both.
 */
#include "tariffs/TarifRuleList.h"

#include "tariffs/ConditionCode.h"
#include "tariffs/ConditionGroup.h"
#include "tariffs/TarifRule.h"

#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace
{
// the number of values each set of given-bits stands for: no popcount
// instruction is assumed
constexpr auto kGivenCount = []
{
    // 32 entries cover the five value bits: given 9, which is price and takt, counts 2 words.
    std::array<uint8_t, 32> count{};
    for (size_t given = 0; given < count.size(); ++given)
        count[given] = static_cast<uint8_t>(std::popcount(given));
    return count;
}();
} // namespace

size_t CTarifRuleList::PackedBytes(size_t words)
{
    return sizeof(Packed) + words * sizeof(uint32_t);
}

void CTarifRuleList::Packer::Clear()
{
    m_words.clear();
    m_rules = 0;
}

bool CTarifRuleList::Packer::Add(const CTarifValues& values, std::span<const uint32_t> code)
{
    // A longer code would spill into the value bits of the head. The test comes before the first
    // push, so a refused rule leaves the packer as it was.
    if (code.size() > kCodeWordsMask || m_rules == UINT32_MAX)
        return false;
    // The head's place is kept as an index, since the pushes below may move the vector's memory.
    // Its word is filled in last, once the value bits are known.
    const size_t head = m_words.size();
    m_words.push_back(0);
    uint32_t given = 0;
    const auto put = [&](bool has, uint32_t bit, auto value)
    {
        if (!has)
            return;
        given |= bit;
        m_words.push_back(std::bit_cast<uint32_t>(value));
    };
    put(values.HasPrice(), kPackedPrice, values.GetPrice());
    put(values.HasBaseFee(), kPackedBaseFee, values.GetBaseFee());
    put(values.HasFreeMinutes(), kPackedFreeMinutes, values.GetFreeMinutes());
    put(values.HasTakt(), kPackedTakt, values.GetTakt());
    put(values.HasDialInFee(), kPackedDialInFee, values.GetDialInFee());
    // A code of 3 words with price and takt gives 3 | 9 << 27 = 0x48000003, and the rule takes 1 +
    // 2 + 3 = 6 words.
    m_words[head] = static_cast<uint32_t>(code.size()) | given << kGivenShift;
    m_words.insert(m_words.end(), code.begin(), code.end());
    ++m_rules;
    return true;
}

// Must read the values in the order in which Add puts them. Values not given are left untouched,
// so their flags stay unset in a fresh set. The code is a view into the packed words and ends with
// their block.
const uint32_t* CTarifRuleList::GetPacked(const uint32_t* at, CTarifValues& values,
                                          std::span<const uint32_t>& code)
{
    const uint32_t head = *at++;
    const uint32_t given = head >> kGivenShift;
    if (given & kPackedPrice)
        values.SetPrice(std::bit_cast<float>(*at++));
    if (given & kPackedBaseFee)
        values.SetBaseFee(std::bit_cast<float>(*at++));
    if (given & kPackedFreeMinutes)
        values.SetFreeMinutes(std::bit_cast<int>(*at++));
    if (given & kPackedTakt)
        values.SetTakt(std::bit_cast<int>(*at++));
    if (given & kPackedDialInFee)
        values.SetDialInFee(std::bit_cast<float>(*at++));
    code = std::span<const uint32_t>(at, head & kCodeWordsMask);
    return at + code.size();
}

CTarifRuleList::CTarifRuleList() = default;

CTarifRuleList::~CTarifRuleList()
{
    while (CTarifRule* rule = m_pFirst)
    {
        // The link has to be read before its rule is deleted.
        m_pFirst = rule->m_pNext;
        delete rule;
    }
    if (m_pPacked)
        tarifpool::Release(m_pPacked, PackedBytes(m_pPacked->words));
}

void CTarifRuleList::AddRule(std::unique_ptr<CTarifRule> rule)
{
    if (!rule)
        return;
    // Packed rules go into the chain first, so the added one comes last and its values win.
    Unpack();
    CTarifRule* added = rule.release();
    // An empty list has no last rule; the new one then becomes the first as well.
    added->m_pNext = nullptr;
    (m_pLast ? m_pLast->m_pNext : m_pFirst) = added;
    m_pLast = added;
    ++m_nCount;
}

// Walks the chain from the front, so asking for every index in turn takes quadratic time. Although
// const, it changes a packed list into objects, which is why the chain and block pointers are
// mutable.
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
        const uint32_t* at = PackedWords();
        for (uint32_t r = 0; r < m_pPacked->rules; ++r)
        {
            const uint32_t head = *at++;
            const uint32_t given = head >> kGivenShift;
            // `value` stays at this rule's first value while `at` moves past values and code to
            // the next head. Both skips must be done before the `continue` below, or a rule that
            // fails would leave `at` in the middle of its words.
            const uint32_t* value = at;
            at += kGivenCount[given];
            const std::span<const uint32_t> code(at, head & kCodeWordsMask);
            at += code.size();
            // a rule without a condition applies always
            if (!code.empty() &&
                !CConditionCode::Evaluate(CConditionGroup::ModeAnd, code, provider, moment))
                continue;
            if (given & kPackedPrice)
                current.price = std::bit_cast<float>(*value++);
            if (given & kPackedBaseFee)
                current.baseFee = std::bit_cast<float>(*value++);
            if (given & kPackedFreeMinutes)
                current.freeMinutes = std::bit_cast<int>(*value++);
            if (given & kPackedTakt)
                current.takt = std::bit_cast<int>(*value++);
            if (given & kPackedDialInFee)
                current.dialInFee = std::bit_cast<float>(*value++);
        }
        return;
    }
    for (const CTarifRule* rule = m_pFirst; rule; rule = rule->m_pNext)
        if (rule->IsMatch(provider, moment))
            rule->GetValues()->ApplyTo(current, false);
}

bool CTarifRuleList::SetPacked(const Packer& packer)
{
    if (m_pFirst || m_pPacked || packer.m_words.size() > UINT32_MAX)
        return false;
    // No rules means no block, so a block present has at least one rule.
    if (packer.m_rules == 0)
        return true;
    void* block = tarifpool::Allocate(PackedBytes(packer.m_words.size()));
    // The words start right behind this header; its two 32-bit members leave them aligned.
    m_pPacked = new (block) Packed{packer.m_rules, static_cast<uint32_t>(packer.m_words.size())};
    std::memcpy(static_cast<void*>(m_pPacked + 1), packer.m_words.data(),
                packer.m_words.size() * sizeof(uint32_t));
    m_nCount = packer.m_rules;
    return true;
}

const uint32_t* CTarifRuleList::PackedWords() const
{
    return reinterpret_cast<const uint32_t*>(m_pPacked + 1);
}

void CTarifRuleList::Unpack() const
{
    if (!m_pPacked)
        return;
    Packed* packed = m_pPacked;
    m_pPacked = nullptr;
    const uint32_t* at = reinterpret_cast<const uint32_t*>(packed + 1);
    for (uint32_t r = 0; r < packed->rules; ++r)
    {
        // m_nCount already includes these rules and stays as it is.
        auto* rule = new CTarifRule;
        std::span<const uint32_t> code;
        at = GetPacked(at, rule->m_values, code);
        rule->SetCodeWords(code);
        (m_pLast ? m_pLast->m_pNext : m_pFirst) = rule;
        m_pLast = rule;
    }
    // Released only after the loop, because each code view points into the block.
    tarifpool::Release(packed, PackedBytes(packed->words));
}
