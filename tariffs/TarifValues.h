#pragma once
#include "tariffs/NodePool.h"

class CTarifProvider;

// A set of optional tariff values: a provider's base set or the values a rule
// imposes. Each value has a flag that says whether it was given.
class CTarifValues
{
  public:
    TARIF_POOLED_OBJECT

    CTarifValues() = default;

    void SetPrice(float price);
    void SetBaseFee(float fee);
    void SetFreeMinutes(int minutes);
    void SetTakt(int seconds);
    void SetDialInFee(float fee);

    float GetPrice() const { return m_fPrice; }
    bool HasPrice() const { return m_bHasPrice; }
    float GetBaseFee() const { return m_fBaseFee; }
    bool HasBaseFee() const { return m_bHasBaseFee; }
    int GetFreeMinutes() const { return m_nFreeMinutes; }
    bool HasFreeMinutes() const { return m_bHasFreeMinutes; }
    int GetTakt() const { return m_nTakt; }
    bool HasTakt() const { return m_bHasTakt; }
    float GetDialInFee() const { return m_fDialInFee; }
    bool HasDialInFee() const { return m_bHasDialInFee; }

    // A provider's current values, as an evaluation works them out.
    struct Current
    {
        float price = 0.0f;
        float baseFee = 0.0f;
        int freeMinutes = 0;
        int takt = 1;
        float dialInFee = 0.0f;
    };

    // Copies the values into the provider's current values: with `all` every
    // one (missing ones as their initial values), else only those given.
    void ApplyNow(CTarifProvider& provider, bool all) const;
    // The same into a set of current values.
    void ApplyTo(Current& current, bool all) const;

  private:
    // the values first and their flags in one byte behind them: every rule
    // holds a set
    float m_fPrice = 0.0f;
    float m_fBaseFee = 0.0f;
    int m_nFreeMinutes = 0;
    int m_nTakt = 1;
    float m_fDialInFee = 0.0f;
    bool m_bHasPrice : 1 = false;
    bool m_bHasBaseFee : 1 = false;
    bool m_bHasFreeMinutes : 1 = false;
    bool m_bHasTakt : 1 = false;
    bool m_bHasDialInFee : 1 = false;
};
