#pragma once
#include <string>
#include <vector>

class CTarifSettings;
class CTarifProvider;

// The user's provider filter: six flags and the ids always hidden or always
// shown. Read once per ranking, since every read goes to the registry.
class CTarifFilter
{
  public:
    CTarifFilter() = default;

    void Load(CTarifSettings& settings);
    void Save(CTarifSettings& settings) const;

    // True when the filter removes the provider; the fee and interval tests
    // use its values of the last evaluation. With `btx` the provider
    // "id-10052" always stays.
    bool IsExcluded(const CTarifProvider& provider, bool btx) const;

    // Splits a stored id list ("id-1<id-2<...") into whole ids.
    static std::vector<std::string> SplitIds(const std::string& text);

    bool m_bTakt1 = false;
    bool m_bTakt60 = false;
    bool m_bWithoutRegistration = false;
    bool m_bWithRegistration = false;
    bool m_bNoDialInFee = false;
    bool m_bNoBaseFee = false;
    std::vector<std::string> m_hiddenIds;
    std::vector<std::string> m_shownIds;
};
