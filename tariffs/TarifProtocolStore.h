#pragma once
#include "tariffs/TarifProtocol.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class CTarifProviderSource;
class CTarifSettings;

// The usage counters of every provider the user set up, in "free.log".
class CTarifProtocolStore
{
  public:
    using RecordMap = std::map<std::string, std::unique_ptr<CTarifProtocol>>;

    CTarifProtocolStore() = default;
    virtual ~CTarifProtocolStore() = default;

    void SetSettings(CTarifSettings* settings) { m_pSettings = settings; }
    // Where RemoveProvider finds the record whose counters it resets.
    void SetProviderSource(CTarifProviderSource* providers) { m_pProviders = providers; }

    // Replaces the records by those of "free.log" in the folder (empty: the
    // installation folder). True when a non-empty file was read whole; a
    // damaged file leaves the store empty.
    bool Load(CTarifProviderSource* providers, const std::string& folder);
    // Writes "free.log" in the installation folder, atomically.
    bool Save() const;
    bool Export(const std::string& folder) const;

    // Stores a copy under the id, replacing one stored there, and saves.
    void Add(const std::string& id, const CTarifProtocol& record);
    bool Lookup(const std::string& id, CTarifProtocol*& record) const;
    // Resets the provider's counters and drops its record; true when one was dropped.
    bool RemoveProvider(const std::string& id);
    const RecordMap& GetRecords() const { return m_records; }
    void RemoveAll() { m_records.clear(); }

    // The file form of the records, and back; Parse leaves `records` empty on damage.
    static std::string Serialize(const RecordMap& records);
    static bool Parse(std::string_view data, RecordMap& records);

    // "free.log" in the folder: the folder as it is when it ends in "\",
    // else with "\" added; the installation folder when empty.
    std::string FilePath(const std::string& folder) const;

  private:
    CTarifProviderSource* m_pProviders = nullptr;
    CTarifSettings* m_pSettings = nullptr;
    RecordMap m_records;
};
