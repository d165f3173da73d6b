/*
 * Ties the provider database, the holidays, the usage counters and an optional assignment store
 * together, and serves the two stores as their source of providers. Load hands out the settings,
 * from which the counter store takes its default path. A connection is counted by StartOnlineTime,
 * by AccountFreeMinutes at each ranking and by StopOnlineTime, which share the last accounting
 * time and a carry of seconds. The minutes go into the provider's record in m_protocols.
 */
#include "tariffs/TarifModel.h"

#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifFilter.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"
#include "tariffs/TarifSettings.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr const char* kHolidaysMissingText =
    "Die Feiertagsliste konnte nicht gelesen werden.\n"
    "Bitte starten Sie die Reparaturroutine der Installation.";

// Counters read from a file may stand anywhere; a sum never wraps around.
int AddCount(int count, int64_t add)
{
    // Added in 64 bits and then clamped: 2147483647 plus 1 stays 2147483647, where a plain int sum
    // would overflow.
    const int64_t sum = static_cast<int64_t>(count) + add;
    return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int>(sum));
}
} // namespace

CTarifModel::CTarifModel()
{
    m_protocols.SetProviderSource(this);
}

CTarifModel::~CTarifModel() = default;

void CTarifModel::SetAssignmentStore(CAssignmentStore* store)
{
    m_pAssignments = store;
    // Null detaches the store: nothing is wired, and the database gets the null too.
    if (store)
        ConnectStore(*store);
    m_database.SetAssignmentStore(store);
}

void CTarifModel::ConnectStore(CAssignmentStore& store)
{
    // Before Load there are no settings to pass on; Load gives them to the store later, so both
    // orders of the calls work.
    if (m_pSettings)
        store.SetSettings(m_pSettings);
    store.SetProviderSource(this);
    store.SetCounters(&m_protocols);
}

void CTarifModel::SetBtx(bool btx)
{
    m_bBtx = btx;
    m_database.SetBtx(btx);
}

void CTarifModel::Load(CTarifSettings* settings, CTarifSessionLink* session)
{
    m_pSettings = settings;
    m_pSession = session;
    // Needed before the load below, because an empty folder makes the store take its path from the
    // settings. A failed load is not reported; the counters then start empty.
    m_protocols.SetSettings(settings);
    m_protocols.Load(this, std::string());
    if (!settings || !m_holidays.Load(*settings))
        platform::ShowUserMessage(kHolidaysMissingText, kProgramTitle,
                                  platform::MessageIcon::Error);
    if (m_pAssignments)
        m_pAssignments->SetSettings(settings);
    m_database.Load(settings, &m_protocols, session);
}

CTarifRanking* CTarifModel::RankProviders(int& flags, CTarifProvider* current)
{
    // Books the running connection's minutes first, so the counters are current when the ranking
    // is built.
    AccountFreeMinutes(current);
    const CTarifMoment moment(m_holidays.IsHoliday(GetToday()), platform::Now());
    return m_database.BuildRanking(moment, flags, current);
}

int CTarifModel::CheckTarifFile(const std::string& path)
{
    std::string wanted;
    // Without a running provider there is nothing to look for, so a readable file with providers
    // gives 0.
    bool found = true;
    if (m_pSession && m_pSession->GetProvider())
    {
        wanted = m_pSession->GetProvider()->GetId();
        found = false;
    }
    CTarifFileReader reader;
    // to its end, and with at least one provider: anything less would
    // replace good tariff data by a broken or empty download
    if (!reader.ParseStoredFile(path) || reader.GetProviders().empty())
        return 2;
    if (!found)
        found = reader.GetProviders().count(wanted) > 0;
    return found ? 0 : 1;
}

bool CTarifModel::ReloadTarif()
{
    const bool ok = m_database.Reload();
    int flags = 0;
    // Ranked again even after a failed reload; null means that no minutes are booked here.
    RankProviders(flags, nullptr);
    return ok;
}

CTarifProvider* CTarifModel::FindProvider(const std::string& id) const
{
    CTarifProvider* provider = nullptr;
    return m_database.Lookup(id, provider) ? provider : nullptr;
}

bool CTarifModel::IsExcludedByFilter(const CTarifProvider& provider)
{
    CTarifFilter filter;
    if (m_pSettings)
        filter.Load(*m_pSettings);
    return filter.IsExcluded(provider, m_bBtx);
}

CTarifProtocol* CTarifModel::RecordOf(const CTarifProvider* provider) const
{
    CTarifProtocol* record = nullptr;
    if (!provider || !m_protocols.Lookup(provider->GetId(), record))
        return nullptr;
    return record;
}

int CTarifModel::SecondsSinceAccounting() const
{
    if (!m_bLastAccountingSet)
        return 0;
    // through whole milliseconds, so 61 s never come out as 60.999
    const double ms =
        std::round((platform::Now() - m_dateLastAccounting) * platform::kSecondsPerDay * 1000.0);
    const double seconds = std::trunc(ms / 1000.0);
    // Bounded before the cast, since a double outside the int range has no defined conversion. The
    // room left above also takes the carry added by the callers.
    if (seconds > 2e9)
        return 2000000000;
    if (seconds < -2e9)
        return -2000000000;
    return static_cast<int>(seconds);
}

void CTarifModel::AccountFreeMinutes(CTarifProvider* current)
{
    if (!current || !current->HasFreeMinutes())
        return;
    CTarifProtocol* record = RecordOf(current);
    if (!record)
        return;
    // Gives 0 when no accounting is running; the call then only sets the starting point.
    int seconds = SecondsSinceAccounting();
    // a jump of the clock (sleep, or set back) counts as one minute
    if (seconds < 0 || seconds > 600)
        seconds = 60;
    // With 20 s carried, 130 s make 150 s: 2 minutes are booked and 30 s wait for the next call.
    seconds += m_nSecondsCarry;
    m_nSecondsCarry = seconds % 60;
    const int minutes = seconds / 60;
    m_dateLastAccounting = platform::Now();
    m_bLastAccountingSet = true;
    record->SetOnlineMinutes(AddCount(record->GetOnlineMinutes(), minutes));
    m_protocols.Save();
}

void CTarifModel::CountCall(CTarifProvider* provider)
{
    if (CTarifProtocol* record = RecordOf(provider))
        record->SetCalls(AddCount(record->GetCalls(), 1));
    m_protocols.Save();
}

void CTarifModel::StartOnlineTime(CTarifProvider* provider)
{
    if (!provider || !provider->HasFreeMinutes())
        return;
    m_dateLastAccounting = platform::Now();
    m_bLastAccountingSet = true;
    // Seconds left from an earlier connection must not count for this one.
    m_nSecondsCarry = 0;
}

void CTarifModel::StopOnlineTime(CTarifProvider* provider)
{
    if (!provider || !provider->HasFreeMinutes())
        return;
    // Takes the carry along, as AccountFreeMinutes booked whole minutes only: 30 s carried and 45
    // s since then make 75 s, counted as 2 minutes.
    CountOnlineTime(provider, SecondsSinceAccounting() + m_nSecondsCarry);
    m_nSecondsCarry = 0;
    m_bLastAccountingSet = false;
}

void CTarifModel::CountOnlineTime(CTarifProvider* provider, int seconds)
{
    if (!provider || !provider->HasFreeMinutes() || seconds < 0)
        return;
    if (CTarifProtocol* record = RecordOf(provider))
    {
        int minutes = seconds / 60;
        if (seconds % 60 > 0)
            ++minutes; // a started minute counts
        record->SetOnlineMinutes(AddCount(record->GetOnlineMinutes(), minutes));
        m_protocols.Save();
    }
}

bool CTarifModel::ExportProtocol(const std::string& folder)
{
    return m_protocols.Export(folder);
}

bool CTarifModel::ImportProtocol(const std::string& folder)
{
    // Read into a separate store, so a damaged file leaves the present counters untouched. An
    // empty folder is refused because it would mean the installation folder.
    CTarifProtocolStore imported;
    imported.SetSettings(m_pSettings);
    if (folder.empty() || !imported.Load(this, folder))
        return false;
    for (const auto& [id, record] : imported.GetRecords())
    {
        CTarifProtocol* own = nullptr;
        // Imported values overwrite a record and are not added to it; records the import lacks
        // stay.
        if (m_protocols.Lookup(id, own))
            *own = *record;
        else
            m_protocols.Add(id, *record);
    }
    // Add saves by itself, but records overwritten in place still have to be written.
    return m_protocols.Save();
}
