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
    if (all || m_bHasPrice)
        provider.SetPrice(m_fPrice);
    if (all || m_bHasBaseFee)
        provider.SetBaseFee(m_fBaseFee);
    if (all || m_bHasFreeMinutes)
        provider.SetFreeMinutes(m_nFreeMinutes);
    if (all || m_bHasTakt)
        provider.SetTakt(m_nTakt);
    if (all || m_bHasDialInFee)
        provider.SetDialInFee(m_fDialInFee);
}
