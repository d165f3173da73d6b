#include "tariffs/RuleCondition.h"

// out of line, so the class has one home for its virtual table
CRuleCondition::~CRuleCondition() = default;

CRuleCondition* CRuleCondition::TakeChildren()
{
    return nullptr;
}
