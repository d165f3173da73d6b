/*
 * Holds the provider records read from the tariff file and derives the views that point into them:
 * the name-sorted list, the two filter lists and the ranking. m_providers alone owns the records,
 * so the views are cleared before the records go and rebuilt afterwards. Loading tries the stored
 * image first, then the XML parser, and falls back to a single default provider. Each ranking pass
 * first brings the usage counters and registration dates up to date, since rule conditions read
 * them, then evaluates, filters and sorts the active providers.
 */
#include "tariffs/TarifDatabase.h"

#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/UserMessage.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/NodePool.h"
#include "tariffs/TarifFileReader.h"
#include "tariffs/TarifFilter.h"
#include "tariffs/TarifListImage.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProtocolStore.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/TarifSessionLink.h"
#include "tariffs/TarifSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
// The umlauts are single bytes written as hex escapes. Such an escape takes in every hex digit
// that follows, so a letter from a to f directly after one would need a new literal.
constexpr const char* kBrokenTarifText =
    "Die Tarifinformationen konnten nicht korrekt gelesen werden.\n"
    "Bitte starten Sie die Reparaturroutine der Installation und\n"
    "starten danach den Download f\xFCr eine aktuelle Tarifliste.";
constexpr const char* kDefaultInfo =
    "Dies ist ein Default-Anbieter, Verbindungspreise ohne Gew\xE4hr! ";
} // namespace

// Defined here because the header only forward-declares CTarifProvider, and destroying the map's
// unique_ptrs needs the complete type.
CTarifDatabase::CTarifDatabase() = default;
CTarifDatabase::~CTarifDatabase() = default;

void CTarifDatabase::ReportBrokenFile()
{
    platform::ShowUserMessage(kBrokenTarifText, CTarifModel::kProgramTitle,
                              platform::MessageIcon::Error);
}

// The pointers are kept and must outlive their use here. They are set first because ReadTarifFile
// gives false without settings.
void CTarifDatabase::Load(CTarifSettings* settings, CTarifProtocolStore* counters,
                          CTarifSessionLink* session)
{
    m_pSettings = settings;
    m_pCounters = counters;
    m_pSession = session;
    if (!ReadTarifFile())
    {
        DeleteAll();
        AddDefaultProvider();
        ReportBrokenFile();
    }
    // Runs after success and failure alike, so the list also names the default provider.
    BuildProviderList();
}

// The ranking stays empty afterwards until the next BuildRanking.
bool CTarifDatabase::Reload()
{
    // nothing may point into the records once they are gone
    m_providerList.clear();
    m_keptList.clear();
    m_excludedList.clear();
    m_ranking.RemoveAll();
    std::string currentId;
    bool hadCurrent = false;
    if (m_pSession && m_pSession->GetProvider())
    {
        // Copied as a string, because the record and its id are destroyed by DeleteAll below.
        currentId = m_pSession->GetProvider()->GetId();
        hadCurrent = true;
        m_pSession->SetProvider(nullptr);
    }
    // The old records go before the read, so after a failure only the default provider is left,
    // not the previous list.
    DeleteAll();
    const bool ok = ReadTarifFile();
    if (!ok)
    {
        AddDefaultProvider();
        ReportBrokenFile();
    }
    if (hadCurrent && m_pSession)
    {
        CTarifProvider* provider = nullptr;
        // The session ends up with no provider when the new list lacks the old id.
        m_pSession->SetProvider(Lookup(currentId, provider) ? provider : nullptr);
    }
    BuildProviderList();
    return ok;
}

bool CTarifDatabase::ReadTarifFile()
{
    if (!m_pSettings)
        return false;
    const std::string folder = m_pSettings->GetPATH();
    if (folder.empty())
        return false;
    const std::string file = platform::JoinPath(folder, "tarif.dat");
    const std::string image = platform::JoinPath(folder, CTarifListImage::kFileName);
    CTarifListImage::List list;
    if (!CTarifListImage::Load(image, file, list))
    {
        CTarifFileReader reader;
        CTarifListImage::Source source;
        // read to its end: a file that breaks off is broken, not a shorter list
        if (!reader.ParseStoredFile(file, &source))
            return false;
        // Moved into the list so that both sources, image and parser, continue on the same path
        // below.
        list.providers = std::move(reader.GetProviders());
        list.hasDate = reader.HasDate();
        list.date = reader.GetDate();
        // a folder that cannot take the image only costs the next start the parse
        CTarifListImage::Store(image, source, list.providers, list.hasDate, list.date);
    }
    // every start reads the list: a date that stays is not written again
    if (list.hasDate && m_pSettings->GetCurrentTarif() != list.date)
        m_pSettings->SetCurrentTarif(list.date);
    // The old records are destroyed here, and no earlier step touches them. A caller must rebuild
    // whatever still points into them; Reload clears its views beforehand for this reason.
    m_providers = std::move(list.providers);
    m_placed.clear();
    // the list is whole: what it left of the pool's newest region goes back
    tarifpool::Trim();
    return true;
}

void CTarifDatabase::AddDefaultProvider()
{
    if (!m_pSettings)
        return;
    const CTarifProvider* fallback = m_pSettings->GetDefaultProvider();
    auto provider = std::make_unique<CTarifProvider>();
    provider->SetId(fallback->GetId());
    provider->SetPhoneNumber(fallback->GetPhoneNumber());
    provider->SetUserName(fallback->GetUserName());
    provider->SetPassword(fallback->GetPassword());
    provider->AppendInfo(kDefaultInfo);
    provider->SetPrice(fallback->GetPrice());
    provider->SetName(fallback->GetName());
    provider->SetActive(true);
    provider->SetTakt(1);
    provider->SetDialInFee(0.0f);
    provider->SetBaseFee(0.0f);
    const std::string id = provider->GetId();
    // A record already stored under this id is replaced and destroyed.
    m_providers[id] = std::move(provider);
    // Replacing a record leaves the map's size as it was, so the size check in BuildRanking could
    // not tell that m_placed is out of date.
    m_placed.clear();
}

// Clears the views that point into the records along with the records. The session's pointer is
// not touched; Reload resets it itself.
void CTarifDatabase::DeleteAll()
{
    m_providerList.clear();
    m_keptList.clear();
    m_excludedList.clear();
    m_ranking.RemoveAll();
    m_providers.clear();
    m_placed.clear();
}

// Leaves provider unchanged when the id is unknown, so callers set it to null first. The pointer
// is borrowed and ends with the record.
bool CTarifDatabase::Lookup(const std::string& id, CTarifProvider*& provider) const
{
    auto it = m_providers.find(id);
    if (it == m_providers.end())
        return false;
    provider = it->second.get();
    return true;
}

void CTarifDatabase::SortByName(const std::vector<NamedProvider>& named, ProviderList& list,
                                std::vector<uint32_t>* records)
{
    // The order of inserting each provider in id order before the first
    // listed one whose name is not less than its own: by name in byte order,
    // and of equal names the one later in id order first. Sorted by the
    // names' first 16 bytes as two numbers, the whole names only where those
    // are equal: a big list's names mostly differ there.
    struct Key
    {
        uint64_t high, low;
        uint32_t at;
    };
    const auto word = [](const std::string& name, size_t from)
    {
        // The first byte becomes the highest, so comparing the numbers compares the bytes in
        // order; a short name is filled up with zeros. "Abc" gives 0x4162630000000000. The
        // unsigned cast keeps bytes from 0x80 up from turning negative.
        uint64_t value = 0;
        for (size_t i = from; i < from + 8; ++i)
            value = value << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
        return value;
    };
    std::vector<Key> keys(named.size());
    for (size_t i = 0; i < named.size(); ++i)
    {
        // the last in id order first
        const size_t at = named.size() - 1 - i;
        keys[i] = {word(named[at].name, 0), word(named[at].name, 8), static_cast<uint32_t>(at)};
    }
    // Stability matters: the keys start in reverse id order, so equal names stay that way. Records
    // 0, 1, 2 named B, A, B come out as 1, 2, 0.
    std::stable_sort(keys.begin(), keys.end(),
                     [&named](const Key& a, const Key& b)
                     {
                         if (a.high != b.high)
                             return a.high < b.high;
                         if (a.low != b.low)
                             return a.low < b.low;
                         return named[a.at].name < named[b.at].name;
                     });
    list.clear();
    list.reserve(named.size());
    for (const Key& key : keys)
        list.push_back(named[key.at].provider);
    if (records)
    {
        records->clear();
        records->reserve(named.size());
        for (const Key& key : keys)
            records->push_back(named[key.at].record);
    }
}

void CTarifDatabase::BuildProviderList()
{
    // one walk of the map: a big list's nodes lie all over the heap
    std::vector<NamedProvider> named;
    named.reserve(m_providers.size());
    m_placed.clear();
    m_placed.reserve(m_providers.size());
    for (const auto& [id, provider] : m_providers)
    {
        // The index in m_placed equals the position in id order, which is how SortByName hands the
        // records back.
        const auto record = static_cast<uint32_t>(m_placed.size());
        // a record inactive now has no place
        m_placed.push_back({provider.get(), CTarifRanking::kNoPlace});
        if (provider->IsActive())
            named.push_back({provider->GetName(), provider.get(), record});
    }
    std::vector<uint32_t> records;
    SortByName(named, m_providerList, &records);
    // Turns the sorted order round into a place per record: records 1, 2, 0 give record 0 place 2,
    // record 1 place 0 and record 2 place 1.
    for (size_t place = 0; place < records.size(); ++place)
        m_placed[records[place]].place = static_cast<uint32_t>(place);
}

CTarifRanking* CTarifDatabase::BuildRanking(const CTarifMoment& moment, int& flags,
                                            CTarifProvider* current)
{
    flags = 0;
    bool hadFreeMinutes = false;
    int positionBefore = -1;
    if (current)
    {
        // Both values must be taken before the ranking is emptied and the providers are evaluated
        // again, as the flags compare before with after.
        hadFreeMinutes = current->GetFreeMinutes() > 0;
        positionBefore = m_ranking.FindUsablePosition(*current);
    }
    UpdatePeriods();
    if (m_pAssignments)
        UpdateRegistrationDates(*m_pAssignments);

    m_ranking.RemoveAll();
    CTarifFilter filter;
    const bool btx = LoadFilter(filter);
    const auto rank = [&](CTarifProvider* provider, uint32_t place)
    {
        if (!provider->IsActive())
            return;
        provider->EvaluateNow(moment);
        if (!filter.IsExcluded(*provider, btx))
            m_ranking.Add(provider, place);
    };
    m_ranking.ReserveAdded(m_providers.size());
    // Equal sizes mean m_placed covers the present records. Otherwise it was cleared, and the map
    // is walked without places to help the sorting.
    if (m_placed.size() == m_providers.size())
        for (const PlacedRecord& record : m_placed)
            rank(record.provider, record.place);
    else
        for (const auto& [id, provider] : m_providers)
            rank(provider.get(), CTarifRanking::kNoPlace);
    m_ranking.InsertAdded();

    if (current)
    {
        if (positionBefore >= 0)
        {
            const int positionNow = m_ranking.FindUsablePosition(*current);
            // Moving from position 0 to 2 sets this flag, but not while the current provider's
            // price is zero. With the flag below the sum can be 3.
            if (positionBefore < positionNow && current->GetPrice() > 0.0f)
                flags += 2;
        }
        if (current->GetFreeMinutes() == 0 && hadFreeMinutes)
            flags += 1;
    }
    return &m_ranking;
}

// The result is the "btx" flag, not a sign of success; without settings the filter stays as
// constructed.
bool CTarifDatabase::LoadFilter(CTarifFilter& filter) const
{
    // read once per pass: every flag and list is a registry read
    if (m_pSettings)
        filter.Load(*m_pSettings);
    return m_bBtx;
}

const CTarifDatabase::ProviderList& CTarifDatabase::BuildFilterLists()
{
    // Lists of their own: the provider list keeps every active provider, as
    // the pages and dialogs that name providers by it need them whatever the
    // filter says.
    CTarifFilter filter;
    const bool btx = LoadFilter(filter);
    std::vector<NamedProvider> kept, excluded;
    // The record number is a dummy 0, because SortByName is not asked for records here.
    for (const auto& [id, provider] : m_providers)
        if (provider->IsActive())
            (filter.IsExcluded(*provider, btx) ? excluded : kept)
                .push_back({provider->GetName(), provider.get(), 0});
    SortByName(kept, m_keptList);
    SortByName(excluded, m_excludedList);
    return m_keptList;
}

// Changes its arguments in place. The month moves on before the day is cut, so 31 January with
// advance becomes 28 or 29 February, and 31 December becomes 31 January of the next year.
void CTarifDatabase::ClampDayToMonth(int& year, int& month, int& day, bool advance)
{
    if (advance)
    {
        if (month == 12)
        {
            month = 1;
            ++year;
        }
        else
            ++month;
    }
    if (day > 30 && (month == 4 || month == 6 || month == 9 || month == 11))
        day = 30;
    else if (month == 2 && day > 28)
        day = platform::IsLeapYear(year) ? 29 : 28;
}

namespace
{
// The first monthly reset moment after now: the reset day of this month
// when it is still to come, else that of the next month.
double NextMonthlyReset(const platform::DateParts& now, int resetDay)
{
    int year = now.year;
    int month = now.month;
    int day = resetDay;
    CTarifDatabase::ClampDayToMonth(year, month, day, false);
    // A reset day that falls on today counts as past.
    if (day <= now.day)
    {
        // Starts again from the uncut reset day: with day 31 on 30 April the first try was cut to
        // 30, yet the next reset is 31 May.
        year = now.year;
        month = now.month;
        day = resetDay;
        CTarifDatabase::ClampDayToMonth(year, month, day, true);
    }
    return platform::MakeDate(year, month, day);
}
} // namespace

void CTarifDatabase::UpdatePeriods()
{
    if (!m_pCounters)
        return;
    CTarifProtocolStore& store = *m_pCounters;
    const double now = platform::Now();
    const platform::DateParts parts = platform::SplitDate(now);
    const double today = platform::MakeDate(parts.year, parts.month, parts.day);
    bool changed = false;
    for (const auto& [id, record] : store.GetRecords())
    {
        CTarifProvider* provider = nullptr;
        if (!Lookup(id, provider))
            continue;
        const double period = record->GetPeriodDate();
        // The file reader sets the kind from the conditions: 1 for "monat", 2 for "woche", 3 for
        // "tag".
        switch (provider->GetPeriodKind())
        {
        case 1:
            // A period date of 0 means none was set yet: the date is filled in but the counts so
            // far are kept. Only a period that has run out clears them.
            if (period == 0.0 || period < now)
            {
                record->SetPeriodDate(NextMonthlyReset(parts, record->GetResetDay()));
                if (period != 0.0)
                {
                    record->SetCalls(0);
                    record->SetOnlineMinutes(0);
                }
                changed = true;
            }
            break;
        case 2:
            if (period == 0.0)
            {
                // k = 1 for Monday up to 7 for Sunday
                const int k = parts.weekday == 0 ? 7 : parts.weekday;
                // Gives the coming Monday at midnight: on a Wednesday k is 3 and five days are
                // added, on a Monday seven.
                record->SetPeriodDate(today + 8 - k);
                changed = true;
            }
            else if (period < now)
            {
                // to the first weekly reset after now, however long the pause
                const double weeks = std::floor((now - period) / 7.0) + 1.0;
                // Whole weeks keep the weekday. A reset due ten days ago gives floor(10 / 7) + 1 =
                // 2 weeks, which lies four days ahead.
                double next = period + 7.0 * weeks;
                // Catches a result that rounding left at or before now.
                while (next <= now)
                    next += 7.0;
                record->SetPeriodDate(next);
                record->SetCalls(0);
                record->SetOnlineMinutes(0);
                changed = true;
            }
            break;
        case 3:
            if (period == 0.0 || period < now)
            {
                record->SetPeriodDate(today + 1);
                if (period != 0.0)
                {
                    record->SetCalls(0);
                    record->SetOnlineMinutes(0);
                }
                changed = true;
            }
            break;
        default:
            break;
        }
        // Done for every kind, also those without a period, since conditions read the usage from
        // the provider and not from the counter record.
        provider->SetOnlineMinutes(record->GetOnlineMinutes());
        provider->SetCalls(record->GetCalls());
        provider->SetResetDay(record->GetResetDay());
        provider->SetPeriodDate(record->GetPeriodDate());
    }
    // One save after the loop covers all changed records; a pass without changes writes nothing.
    if (changed)
        store.Save();
}

// Entries for unknown ids are skipped, a later entry for the same provider wins, and a provider
// without an entry keeps its date.
void CTarifDatabase::UpdateRegistrationDates(const CAssignmentStore& store)
{
    for (const CAssignmentEntry& entry : store.GetEntries())
    {
        CTarifProvider* provider = nullptr;
        if (Lookup(entry.m_strProviderId, provider))
            provider->SetRegistrationDate(entry.m_dateRegistration);
    }
}
