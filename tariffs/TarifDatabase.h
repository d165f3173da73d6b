#pragma once
#include "tariffs/TarifRanking.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAssignmentStore;
class CTarifFilter;
class CTarifMoment;
class CTarifProtocolStore;
class CTarifProvider;
class CTarifSessionLink;
class CTarifSettings;

// Every provider of "tarif.dat" under its id, the name-sorted list of active
// providers and the ranking.
class CTarifDatabase
{
  public:
    using ProviderMap = std::map<std::string, std::unique_ptr<CTarifProvider>>;
    using ProviderList = CTarifRanking::ProviderList;

    CTarifDatabase();
    virtual ~CTarifDatabase();
    CTarifDatabase(const CTarifDatabase&) = delete;
    CTarifDatabase& operator=(const CTarifDatabase&) = delete;

    // First load at start-up; a missing or broken file leaves the default
    // provider and tells the user. The settings, the counters and the
    // session are borrowed.
    void Load(CTarifSettings* settings, CTarifProtocolStore* counters, CTarifSessionLink* session);
    // The store whose registration dates every ranking copies; borrowed.
    void SetAssignmentStore(const CAssignmentStore* store) { m_pAssignments = store; }
    // Set when the program was started with the option "btx".
    void SetBtx(bool btx) { m_bBtx = btx; }
    // Reads the file again; every list and the session are re-pointed to the
    // new records by provider id. True when "tarif.dat" was read.
    bool Reload();
    // Replaces the providers by those of "tarif.dat" when the file is read
    // whole; a broken file leaves the providers as they were and gives false.
    bool ReadTarifFile();
    void AddDefaultProvider();
    void DeleteAll();
    bool Lookup(const std::string& id, CTarifProvider*& provider) const;
    void BuildProviderList();
    const ProviderList& GetProviderList() const { return m_providerList; }
    // The providers the filter keeps and removes, as BuildFilterLists left them.
    const ProviderList& GetExcludedList() const { return m_excludedList; }
    const ProviderMap& GetProviders() const { return m_providers; }
    CTarifRanking& GetRanking() { return m_ranking; }
    const CTarifRanking& GetRanking() const { return m_ranking; }

    // The least-cost ranking at the moment; flags: 2 when the current
    // provider lost its place, 1 when its free minutes ran out.
    CTarifRanking* BuildRanking(const CTarifMoment& moment, int& flags, CTarifProvider* current);
    // The name-sorted active providers the filter keeps, returned, and those
    // it removes (GetExcludedList); the provider list stays whole.
    const ProviderList& BuildFilterLists();

    // Accounting periods of the providers' counter records.
    void UpdatePeriods();
    static void ClampDayToMonth(int& year, int& month, int& day, bool advance);
    void UpdateRegistrationDates(const CAssignmentStore& store);

  private:
    void ReportBrokenFile();
    // Reads the user's filter; true when the program runs with "btx".
    bool LoadFilter(CTarifFilter& filter) const;
    struct NamedProvider
    {
        std::string name;
        CTarifProvider* provider;
        uint32_t record; // its place in the records, in id order
    };
    // Fills the list from the providers, given in id order, sorted by name,
    // and `records` (when given) with their records in that order.
    static void SortByName(const std::vector<NamedProvider>& named, ProviderList& list,
                           std::vector<uint32_t>* records = nullptr);

    CTarifSessionLink* m_pSession = nullptr;
    ProviderMap m_providers;
    CTarifRanking m_ranking;
    ProviderList m_providerList;
    // Each record, in id order, with its place in m_providerList, while that
    // list is of these records: the ranking takes the place as a help and
    // walks this array faster than the map.
    struct PlacedRecord
    {
        CTarifProvider* provider;
        uint32_t place;
    };
    std::vector<PlacedRecord> m_placed;
    ProviderList m_keptList;
    ProviderList m_excludedList;
    CTarifSettings* m_pSettings = nullptr;
    CTarifProtocolStore* m_pCounters = nullptr;
    const CAssignmentStore* m_pAssignments = nullptr;
    bool m_bBtx = false;
};
