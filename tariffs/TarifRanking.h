#pragma once
#include "tariffs/TarifProvider.h"

#include <cstdint>
#include <string>
#include <vector>

// Providers in least-cost order: every active provider the filter keeps, and
// of those the ones that can be dialled now. Points to records the tariff
// database owns. A provider's keys of order are read when it is inserted; a
// ranking is made afresh when they change.
class CTarifRanking
{
  public:
    using ProviderList = std::vector<CTarifProvider*>;

    CTarifRanking() = default;
    virtual ~CTarifRanking() = default;

    void Insert(CTarifProvider* provider);
    // The same as inserting each in turn, in one pass over the lists.
    void Insert(const ProviderList& providers);
    void RemoveAll();
    size_t GetCount() const { return m_all.size(); }
    CTarifProvider* GetAt(size_t index) const { return m_all[index]; }
    const ProviderList& GetAllList() const { return m_all; }
    const ProviderList& GetUsableList() const { return m_usable; }
    // Index in the usable list of the provider with the same id, or -1.
    int FindUsablePosition(const CTarifProvider& provider) const;

  private:
    // Index into m_keys for each entry of a list, in the list's order.
    using KeyOrder = std::vector<uint32_t>;
    void InsertSorted(ProviderList& list, KeyOrder& order, CTarifProvider* provider,
                      uint32_t key) const;
    // True when the provider of key a stands before that of key b.
    bool Precedes(uint32_t a, uint32_t b) const;
    void Merge(ProviderList& list, KeyOrder& order, const KeyOrder& added) const;
    static bool IsUsable(const CTarifProvider& provider);

    ProviderList m_all;
    ProviderList m_usable;
    std::vector<CTarifProvider::TarifKeys> m_keys; // in the order of insertion
    ProviderList m_inserted;                       // the provider of each key
    KeyOrder m_allKeys;
    KeyOrder m_usableKeys;
};
