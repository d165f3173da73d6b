#pragma once
#include <string>

class CTarifProvider;

// How the stores find the provider record of an id (the model's providers).
class CTarifProviderSource
{
  public:
    virtual ~CTarifProviderSource() = default;
    // The record of the id, or null; valid until the next tariff reload.
    virtual CTarifProvider* FindProvider(const std::string& id) const = 0;
};
