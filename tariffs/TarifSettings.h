#pragma once
#include <array>
#include <string>

class CTarifProvider;

// The few stored values the tariff engine reads and writes: the installation
// folder, the fallback provider, the user's filter and the date of the
// tariff list in use. The settings object of the program implements it.
class CTarifSettings
{
  public:
    // The provider filter as stored: six flags in this order.
    enum FilterFlag
    {
        kFilterWithRegistration,    // only providers with registration
        kFilterWithoutRegistration, // only providers without registration
        kFilterNoDialInFee,
        kFilterNoBaseFee,
        kFilterTakt1,  // billing interval 1 second
        kFilterTakt60, // billing interval 60 seconds
        kFilterFlagCount
    };
    using FilterFlags = std::array<bool, kFilterFlagCount>;

    virtual ~CTarifSettings() = default;

    // The installation folder without one trailing backslash; empty when missing.
    virtual std::string GetPATH() const = 0;
    virtual CTarifProvider* GetDefaultProvider() = 0;
    virtual FilterFlags GetFilter() = 0;
    virtual void SetFilter(const FilterFlags& flags) = 0;
    // Ids the user took out of the ranking, and ids kept in whatever the filter says.
    virtual std::string GetFilterProvider() = 0;
    virtual std::string GetNotInFilterProvider() = 0;
    virtual std::string GetCurrentTarif() = 0;
    virtual void SetCurrentTarif(const std::string& date) = 0;
};
