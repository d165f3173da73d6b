#pragma once
#include "tariffs/AssignmentEntry.h"
#include "tariffs/LogFile.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTarifProtocolStore;
class CTarifProviderSource;
class CTarifSettings;

// The user's registrations in "Pelko.dat": provider id, the phonebook entry
// that dials it and the registration day, as "id=name|d/m/yyyy 0:0:0;".
class CAssignmentStore : public CLogFile
{
  public:
    // the longest key and value other readers of the file accept
    static constexpr size_t kMaxKey = 31;
    static constexpr size_t kMaxValue = 131;
    // the value less "|" and the longest date, "dd/mm/yyyy 0:0:0"
    static constexpr size_t kMaxEntryName = kMaxValue - 17;

    explicit CAssignmentStore(CTarifSettings* settings = nullptr) : m_pSettings(settings) {}

    void SetSettings(CTarifSettings* settings) { m_pSettings = settings; }
    // The providers whose registration flag a reload sets, and the counters
    // a removal resets; both borrowed (the model wires them).
    void SetProviderSource(CTarifProviderSource* providers) { m_pProviders = providers; }
    void SetCounters(CTarifProtocolStore* counters) { m_pCounters = counters; }

    // Keeps the entry and appends its record. Refuses ids and names that
    // hold ";", "=" or "|", or that the file cannot hold.
    bool Add(const std::string& providerId, const std::string& entryName, double date);
    bool AppendRecord(const std::string& key, const std::string& value);
    // True and the entry name and date of the first entry with the id;
    // false (date untouched) when there is none.
    bool Lookup(const std::string& providerId, std::string& entryName, double& date) const;
    // Reads the file again; records of providers the tariff data lacks stay
    // in the file but not in memory. A file that is there but cannot be read
    // (no plain file, too large) is reported to the user and gives false; the
    // entries in memory then stay.
    bool Reload();
    // Drops every record of the provider (atomically, under the file's lock)
    // and resets its counters unless told not to (an assignment undone at
    // once was never a registration). When the file cannot be read or
    // written the user is told, nothing changes and the result is false.
    bool Remove(const std::string& providerId, bool resetCounters = true);
    // Gives the provider's records the registration day, in place: entry
    // name, usage counters and the order of the file stay; the provider's
    // registration date follows. False as Remove, or when it has no record.
    bool SetDate(const std::string& providerId, double date);

    const std::vector<CAssignmentEntry>& GetEntries() const { return m_entries; }

    using Record = std::pair<std::string, std::string>;
    // Splits a file into key/value records; a cut-off last record is left out.
    static std::vector<Record> ParseRecords(std::string_view text);

  private:
    std::string FolderPath();
    void UpdatePath();
    static void ReportFileFault();

    CTarifProviderSource* m_pProviders = nullptr;
    CTarifProtocolStore* m_pCounters = nullptr;
    CTarifSettings* m_pSettings = nullptr;
    std::vector<CAssignmentEntry> m_entries;
};
