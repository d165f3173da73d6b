/*
 * Holds a rule's conditions either as packed words in a pool block or as a condition tree, and
 * tests them against a provider and a moment. Setting one form drops the other, and GetCondition
 * turns words into a tree for good.
 */
#include "tariffs/TarifRule.h"

#include "tariffs/ConditionCode.h"
#include "tariffs/ConditionGroup.h"

#include <algorithm>

CTarifRule::CTarifRule() = default;

CTarifRule::~CTarifRule()
{
    FreeCode();
}

void CTarifRule::SetValues(std::unique_ptr<CTarifValues> values)
{
    m_values = values ? *values : CTarifValues();
}

void CTarifRule::SetCondition(std::unique_ptr<CRuleCondition> root)
{
    FreeCode();
    m_pCondition = std::make_unique<CConditionGroup>(CConditionGroup::ModeAnd);
    m_pCondition->AddCondition(std::move(root));
}

void CTarifRule::SetCode(const CConditionCode& code)
{
    SetCodeWords(code.GetWords());
}

// `words` must not view this rule's own block, which is freed before the copy.
void CTarifRule::SetCodeWords(std::span<const uint32_t> words)
{
    FreeCode();
    m_pCondition.reset();
    if (words.empty())
        return;
    // The first word holds the count, so three words take 16 bytes; FreeCode works out the same
    // size from it.
    m_pCode = static_cast<uint32_t*>(tarifpool::Allocate((words.size() + 1) * sizeof(uint32_t)));
    m_pCode[0] = static_cast<uint32_t>(words.size());
    std::copy(words.begin(), words.end(), m_pCode + 1);
}

std::span<const uint32_t> CTarifRule::Code() const
{
    return m_pCode ? std::span<const uint32_t>(m_pCode + 1, m_pCode[0])
                   : std::span<const uint32_t>();
}

void CTarifRule::FreeCode()
{
    if (m_pCode)
        tarifpool::Release(m_pCode, (m_pCode[0] + size_t{1}) * sizeof(uint32_t));
    m_pCode = nullptr;
}

CConditionGroup* CTarifRule::GetCondition()
{
    if (!m_pCondition)
    {
        m_pCondition = std::make_unique<CConditionGroup>(CConditionGroup::ModeAnd);
        // Unpack before freeing, as Code() only views the block.
        CConditionCode::AddTo(*m_pCondition, Code());
        FreeCode();
    }
    return m_pCondition.get();
}

bool CTarifRule::IsMatch(const CTarifProvider& provider, const CTarifMoment& moment) const
{
    if (m_pCode)
        return CConditionCode::Evaluate(CConditionGroup::ModeAnd, Code(), provider, moment);
    // A rule with neither form matches at every moment.
    return !m_pCondition || m_pCondition->Evaluate(provider, moment);
}
