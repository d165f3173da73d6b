#pragma once
#include "tariffs/RuleCondition.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// "not", "and" or "or" over child conditions, evaluated in insertion order.
class CConditionGroup : public CRuleCondition
{
  public:
    enum
    {
        ModeNot = 0,
        ModeAnd = 1,
        ModeOr = 2
    };

    explicit CConditionGroup(int mode, CConditionGroup* parent = nullptr)
        : m_pParent(parent), m_nMode(mode)
    {
    }
    // Frees nested groups one level at a time, so that no depth of nesting
    // can exhaust the stack.
    ~CConditionGroup() override;

    // The enclosing group while the tree is built; none for the root.
    CConditionGroup* GetParent() const { return m_pParent; }
    void SetParent(CConditionGroup* parent) { m_pParent = parent; }
    int GetMode() const { return m_nMode; }
    size_t GetCount() const { return m_nCount; }

    void AddCondition(std::unique_ptr<CRuleCondition> child);
    // Frees every condition of the group.
    void Clear();

    // "and" holds unless a child fails, "or" holds once a child holds, "not"
    // holds once a child fails; so an empty "and" holds and an empty "or" or
    // "not" does not. Recursive: the tariff reader bounds the depth of the
    // trees it builds (CTarifFileReader::kMaxNesting).
    bool Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const override;

    // The result of a group of that mode over conditions that `next`
    // evaluates one after the other: it sets `holds` for the next one and
    // gives false past the last. A mode outside the three holds never.
    template <class Next> static bool Combine(int mode, Next next)
    {
        if (mode != ModeAnd && mode != ModeOr && mode != ModeNot)
            return false;
        // a failing condition settles "and" and "not", a holding one "or"
        bool holds = false;
        while (next(holds))
            if (holds == (mode == ModeOr))
                return mode != ModeAnd;
        return mode == ModeAnd;
    }

  private:
    CRuleCondition* TakeChildren() override;

    CConditionGroup* m_pParent;
    int m_nMode;
    uint32_t m_nCount = 0; // a file of at most 64 MiB holds fewer conditions
    // the group owns the chain of its conditions, in insertion order
    CRuleCondition* m_pFirst = nullptr;
    CRuleCondition* m_pLast = nullptr;
};
