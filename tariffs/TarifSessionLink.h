#pragma once

class CTarifProvider;

// What the tariff engine needs of the running connection's meter: the
// provider it bills. A tariff reload deletes every provider record, so the
// engine hands the meter the new record with the same id (or none).
class CTarifSessionLink
{
  public:
    virtual ~CTarifSessionLink() = default;
    virtual CTarifProvider* GetProvider() const = 0;
    virtual void SetProvider(CTarifProvider* provider) = 0;
};
