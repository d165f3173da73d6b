#pragma once
#include <string>
#include <vector>

class CTarifProvider;

// Providers in least-cost order: every active provider the filter keeps, and
// of those the ones that can be dialled now. Points to records the tariff
// database owns.
class CTarifRanking
{
  public:
    using ProviderList = std::vector<CTarifProvider*>;

    CTarifRanking() = default;
    virtual ~CTarifRanking() = default;

    void Insert(CTarifProvider* provider);
    void RemoveAll();
    size_t GetCount() const { return m_all.size(); }
    CTarifProvider* GetAt(size_t index) const { return m_all[index]; }
    const ProviderList& GetAllList() const { return m_all; }
    const ProviderList& GetUsableList() const { return m_usable; }
    // Index in the usable list of the provider with the same id, or -1.
    int FindUsablePosition(const CTarifProvider& provider) const;

  private:
    static void InsertSorted(ProviderList& list, CTarifProvider* provider);

    ProviderList m_all;
    ProviderList m_usable;
};
