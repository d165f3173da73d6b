#pragma once
#include <memory>

class CTarifValues;
class CRuleCondition;
class CTarifProvider;
class CTarifMoment;

// One rule of a provider: values that apply while its condition holds.
class CTarifRule
{
  public:
    CTarifRule();
    virtual ~CTarifRule();
    CTarifRule(const CTarifRule&) = delete;
    CTarifRule& operator=(const CTarifRule&) = delete;

    void SetValues(std::unique_ptr<CTarifValues> values);
    void SetCondition(std::unique_ptr<CRuleCondition> root);
    CTarifValues* GetValues() const { return m_pValues.get(); }
    CRuleCondition* GetCondition() const { return m_pCondition.get(); }

    // A rule without a condition applies always, as one with an empty "and".
    bool IsMatch(const CTarifProvider& provider, const CTarifMoment& moment) const;
    // Replaces only the values the rule names.
    void ApplyNow(CTarifProvider& provider) const;

  private:
    std::unique_ptr<CTarifValues> m_pValues;
    std::unique_ptr<CRuleCondition> m_pCondition;
};
