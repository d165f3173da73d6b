#pragma once
#include "tariffs/HolidayList.h"
#include "tariffs/TarifDatabase.h"
#include "tariffs/TarifProtocolStore.h"
#include "tariffs/TarifProviderSource.h"

#include <string>

class CAssignmentStore;
class CTarifSettings;
class CTarifProvider;
class CTarifRanking;
class CTarifSessionLink;

// The tariff engine as the rest of the program sees it: providers, holidays,
// usage counters, the rankings and the free-minute accounting.
class CTarifModel : public CTarifProviderSource
{
  public:
    static constexpr const char* kProgramTitle = "Korvex Dalvano 3.0";

    CTarifModel();
    ~CTarifModel() override;
    CTarifModel(const CTarifModel&) = delete;
    CTarifModel& operator=(const CTarifModel&) = delete;

    // Start-up load: counters, holidays (the user is told when they are
    // missing), tariff data. The settings and the session are borrowed.
    void Load(CTarifSettings* settings, CTarifSessionLink* session);
    // The controller's assignment store, whose registration dates every
    // ranking copies into the providers; borrowed, and wired as ConnectStore does.
    void SetAssignmentStore(CAssignmentStore* store);
    CAssignmentStore* GetAssignmentStore() const { return m_pAssignments; }
    // Lets an assignment store reach the settings, the providers and the
    // counters of this model.
    void ConnectStore(CAssignmentStore& store);
    // Set when the program was started with the option "btx".
    void SetBtx(bool btx);
    bool IsBtx() const { return m_bBtx; }

    // The ranking at this moment; flags get 0..3 (see CTarifDatabase::BuildRanking).
    CTarifRanking* RankProviders(int& flags, CTarifProvider* current);

    // 0: the file may replace "tarif.dat"; 1: it lacks the provider of the
    // running connection; 2: missing, broken, cut off or without providers.
    int CheckTarifFile(const std::string& path);
    bool ReloadTarif();
    CTarifProvider* FindProvider(const std::string& id) const override;

    bool IsExcludedByFilter(const CTarifProvider& provider);
    const CTarifDatabase::ProviderList& BuildFilterLists() { return m_database.BuildFilterLists(); }
    const CTarifDatabase::ProviderList& GetProviderList() const
    {
        return m_database.GetProviderList();
    }
    const CTarifDatabase::ProviderList& GetUsableList() const
    {
        return m_database.GetRanking().GetUsableList();
    }

    CTarifDatabase& GetDatabase() { return m_database; }
    const CTarifDatabase& GetDatabase() const { return m_database; }
    CTarifProtocolStore& GetProtocolStore() { return m_protocols; }
    CHolidayList& GetHolidays() { return m_holidays; }
    CTarifSettings* GetSettings() const { return m_pSettings; }

    // Usage counting of the running connection.
    void AccountFreeMinutes(CTarifProvider* current);
    void CountCall(CTarifProvider* provider);
    void StartOnlineTime(CTarifProvider* provider);
    void StopOnlineTime(CTarifProvider* provider);
    // Counts the online minutes of a connection that stood that many seconds
    // outside the running accounting (a started minute counts).
    void CountOnlineTime(CTarifProvider* provider, int seconds);

    // "free.log" to or from another folder.
    bool ExportProtocol(const std::string& folder);
    bool ImportProtocol(const std::string& folder);

  private:
    CTarifProtocol* RecordOf(const CTarifProvider* provider) const;
    // whole seconds since the last accounting, truncated toward zero
    int SecondsSinceAccounting() const;

    CTarifSettings* m_pSettings = nullptr;
    int m_nSecondsCarry = 0;
    CTarifSessionLink* m_pSession = nullptr;
    double m_dateLastAccounting = 0.0;
    bool m_bLastAccountingSet = false;
    CTarifDatabase m_database;
    CHolidayList m_holidays;
    CTarifProtocolStore m_protocols;
    CAssignmentStore* m_pAssignments = nullptr;
    bool m_bBtx = false;
};
