#include "tariffs/RuleCondition.h"

// out of line, so the class has one home for its virtual table
CRuleCondition::~CRuleCondition() = default;

void CRuleCondition::ReleaseChildren(std::vector<std::unique_ptr<CRuleCondition>>&) {}
