/*
 * Stores tariff values together with a mark for each one given, so that a fee set to 0 differs
 * from a fee never set. ApplyTo follows these marks when it copies into a set of current values,
 * while ApplyNow leaves the copying to the provider.
 */
#include "tariffs/TarifValues.h"

#include "tariffs/TarifProvider.h"

void CTarifValues::SetPrice(float price)
{
    m_fPrice = price;
    m_bHasPrice = true;
}

void CTarifValues::SetBaseFee(float fee)
{
    m_fBaseFee = fee;
    m_bHasBaseFee = true;
}

void CTarifValues::SetFreeMinutes(int minutes)
{
    m_nFreeMinutes = minutes;
    m_bHasFreeMinutes = true;
}

void CTarifValues::SetTakt(int seconds)
{
    m_nTakt = seconds;
    m_bHasTakt = true;
}

void CTarifValues::SetDialInFee(float fee)
{
    m_fDialInFee = fee;
    m_bHasDialInFee = true;
}

void CTarifValues::ApplyNow(CTarifProvider& provider, bool all) const
{
    provider.ApplyValues(*this, all);
}

// Without `all`, values not given keep what `current` had, so sets can be layered. With `all` and
// only a price given, takt becomes 1 and the fees and free minutes 0.
void CTarifValues::ApplyTo(Current& current, bool all) const
{
    // a value never given is still its initial one
    if (all || m_bHasPrice)
        current.price = m_fPrice;
    if (all || m_bHasBaseFee)
        current.baseFee = m_fBaseFee;
    if (all || m_bHasFreeMinutes)
        current.freeMinutes = m_nFreeMinutes;
    if (all || m_bHasTakt)
        current.takt = m_nTakt;
    if (all || m_bHasDialInFee)
        current.dialInFee = m_fDialInFee;
}
