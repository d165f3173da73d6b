#pragma once
#include "tariffs/TarifProvider.h"

#include <cstdint>
#include <memory>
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

    CTarifRanking();
    virtual ~CTarifRanking();

    void Insert(CTarifProvider* provider);
    // The same as inserting each in turn, in one pass over the lists.
    void Insert(const ProviderList& providers);
    // That insert in two steps: Add reads a provider's keys of order while
    // the caller has the record at hand, InsertAdded inserts every provider
    // added since. With each provider's place in a list of them by name
    // (their names in byte order, of equal names the later added first),
    // they are sorted by their numbers alone; the places are only a help:
    // wrong ones cost the time they would have spared.
    static constexpr uint32_t kNoPlace = UINT32_MAX;
    void Add(CTarifProvider* provider, uint32_t namePlace = kNoPlace);
    // Room for that many more to be added, grown once.
    void ReserveAdded(size_t count);
    void InsertAdded();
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
    // Sorts the keys into the ranking's order by their places by name;
    // false, with nothing changed, when the names belie those places.
    bool SortByNumbers(KeyOrder& added, const std::vector<uint32_t>& namePlaces) const;
    static bool IsUsable(const CTarifProvider& provider);

    ProviderList m_all;
    ProviderList m_usable;
    std::vector<CTarifProvider::TarifKeys> m_keys; // in the order of insertion
    ProviderList m_inserted;                       // the provider of each key
    KeyOrder m_allKeys;
    KeyOrder m_usableKeys;
    // what Add gathered for InsertAdded
    KeyOrder m_added;
    std::vector<char> m_addedUsable;
    std::vector<uint32_t> m_addedPlaces;
    // Room the sorts work in, kept from one ranking to the next: a big
    // list's would be new pages each time.
    struct Scratch;
    std::unique_ptr<Scratch> m_scratch;
};
