#pragma once
#include "tariffs/RuleCondition.h"

#include <memory>
#include <vector>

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
    size_t GetCount() const { return m_children.size(); }

    void AddCondition(std::unique_ptr<CRuleCondition> child);

    // "and" holds unless a child fails, "or" holds once a child holds, "not"
    // holds once a child fails; so an empty "and" holds and an empty "or" or
    // "not" does not. Recursive: the tariff reader bounds the depth of the
    // trees it builds (CTarifFileReader::kMaxNesting).
    bool Evaluate(const CTarifProvider& provider, const CTarifMoment& moment) const override;
    void ReleaseChildren(std::vector<std::unique_ptr<CRuleCondition>>& out) override;

  private:
    CConditionGroup* m_pParent;
    int m_nMode;
    std::vector<std::unique_ptr<CRuleCondition>> m_children;
};
