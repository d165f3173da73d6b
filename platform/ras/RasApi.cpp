// The exported functions of the dial-up service. Each call takes the file
// lock, works on the shared state and writes it back.
#include "platform/ras/RasApi.h"

#include "platform/base/Text.h"
#include "platform/base/WindowsVersion.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/RasEntryLibrary.h"
#include "platform/ras/RasJournal.h"
#include "platform/ras/RasNameRules.h"
#include "platform/ras/RasNotifier.h"
#include "platform/ras/RasState.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

using platform::RasConnectionRecord;
using platform::RasEntryRecord;
using platform::RasJournal;
using platform::RasLineStatus;
using platform::RasNowMs;
using platform::RasState;
using platform::RasStateStore;

namespace
{
// The entry option "dial with country and area code".
constexpr uint32_t kUseAreaCode = 1;

// Cuts the text to N - 1 characters and zeroes the rest, so the field always ends in a zero and
// keeps no old bytes. In a field of 8, "Deutschland" becomes "Deutsch".
template <size_t N> void Put(char (&field)[N], const std::string& text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

template <size_t N> std::string Take(const char (&field)[N])
{
    return platform::RasFieldText(field);
}

// A null pointer gives an empty string, and no more than 4096 characters are looked at.
std::string Take(const char* text)
{
    return text ? std::string(text, strnlen(text, 4096)) : std::string();
}

// Lists: 603 with the needed size when the buffer is missing or too small.
template <typename Record, typename Fill>
uint32_t FillList(Record* list, uint32_t* bytes, uint32_t* count, uint32_t recordSize, size_t n,
                  Fill fill)
{
    // The first record's size field is read only when the buffer can hold a whole record. This
    // check comes first, so a wrong size is reported even when the buffer is also too small.
    if (list && *bytes >= recordSize && list[0].size != recordSize)
        return DVRAS_ERROR_INVALID_SIZE;
    // Multiplied in 64 bits so that a large count can't wrap around and look as if it fitted.
    const uint64_t needed = uint64_t(recordSize) * n;
    *count = static_cast<uint32_t>(n);
    // With three records of 100 bytes and a buffer of 250, the caller gets 300 in bytes, 3 in
    // count and an untouched list. With no records at all, even a missing list succeeds with 0
    // bytes.
    if (needed > *bytes || (!list && n > 0))
    {
        *bytes = static_cast<uint32_t>(needed);
        return DVRAS_ERROR_BUFFER_TOO_SMALL;
    }
    for (size_t i = 0; i < n; ++i)
    {
        // Clearing the record also wipes its size field, so that is set again before the fields
        // are filled.
        std::memset(&list[i], 0, sizeof(Record));
        list[i].size = recordSize;
        fill(list[i], i);
    }
    *bytes = static_cast<uint32_t>(needed);
    return DVRAS_SUCCESS;
}

// The result points into the state's own connection list. It is valid only while the store lives
// and that list is not changed.
std::vector<const RasConnectionRecord*> LiveConnections(const RasState& s, uint64_t now)
{
    std::vector<const RasConnectionRecord*> live;
    for (const RasConnectionRecord& c : s.connections)
        if (c.StatusAt(now, s.settings.disconnectDelayMs).live)
            live.push_back(&c);
    return live;
}

// What every call on a record checks first: the record, the service, the size field.
template <typename Record>
uint32_t CheckCall(const RasStateStore& store, const Record* record, uint32_t size)
{
    // The order decides which error a caller sees: a missing record first, then a refusing
    // service, and the size field last.
    if (!record)
        return DVRAS_ERROR_INVALID_PARAMETER;
    if (const uint32_t rc = store.Refusal())
        return rc;
    return record->size == size ? DVRAS_SUCCESS : DVRAS_ERROR_INVALID_SIZE;
}

// The connection behind a handle while its handle is valid.
template <typename State>
auto FindLine(State& s, DvRasConn conn, uint64_t now, RasLineStatus& st)
    -> decltype(s.FindConnection(conn))
{
    // Handle 0 is never looked up. The return type follows the state's constness, so readers get a
    // const record and hang-up gets one it can change.
    auto* c = conn ? s.FindConnection(conn) : nullptr;
    if (!c)
        return nullptr;
    st = c->StatusAt(now, s.settings.disconnectDelayMs);
    // A record can still be in the list after its handle has expired; callers then see it as
    // unknown. They may use st only when the result is not null.
    return st.gone ? nullptr : c;
}

// The number as it goes to the line: the dial's own, else the entry's, with
// its area code (and the trunk "0" before one without it) only when the
// entry says so.
std::string DialledNumber(const DvRasDialParams& p, const RasEntryRecord* e)
{
    // With the option set, area code "30" and local number "123456" give "030123456", and so does
    // area code "030". Without the option the result is "123456". With neither a number nor an
    // entry it is empty.
    std::string number = Take(p.phoneNumber);
    if (!number.empty() || !e)
        return number;
    if (!(e->options & kUseAreaCode) || e->areaCode.empty())
        return e->localNumber;
    return (e->areaCode[0] == '0' ? "" : "0") + e->areaCode + e->localNumber;
}

// The function and its context belong together and are read and written as a pair under the mutex.
struct Editor
{
    std::mutex mutex;
    DvRasEntryEditor editor = nullptr;
    void* context = nullptr;
};

Editor& TheEditor()
{
    // Created on first use and never deleted, so it stays usable while other static objects are
    // being destroyed at exit.
    static Editor* editor = new Editor;
    return *editor;
}

int RunEditor(const char* entry, void* owner)
{
    DvRasEntryEditor fn;
    void* context;
    {
        // The pair is copied under the lock and called after it is released, so an editor may
        // itself call dvras_SetEntryEditor without a deadlock.
        Editor& e = TheEditor();
        std::lock_guard<std::mutex> lock(e.mutex);
        fn = e.editor;
        context = e.context;
    }
    // Without an editor the result is 0, the same as when the user cancels.
    return fn ? (fn(context, entry, owner) ? 1 : 0) : 0;
}

// The table's order is also the order in which callers walk through the countries.
struct Country
{
    uint32_t id;
    const char* name;
};
// Windows-1252 names.
constexpr Country kCountries[] = {{49, "Deutschland"}, {43, "\xd6sterreich"}, {41, "Schweiz"}};
} // namespace

// C linkage comes from the declarations in RasApi.h.
uint32_t dvras_Dial(const DvRasDialParams* params, DvRasDialNotify notify, void* context,
                    DvRasConn* conn)
{
    if (!conn)
        return DVRAS_ERROR_INVALID_PARAMETER;
    // Declared outside the block because the journal and the notifier need the data after the lock
    // is gone.
    RasConnectionRecord dial;
    {
        RasStateStore store(RasStateStore::Mode::Write);
        if (const uint32_t rc = CheckCall(store, params, DVRAS_SIZE_DIAL_PARAMS))
            return rc;
        RasState& s = store.State();
        const std::string entryName = Take(params->entryName);
        // An empty entry name is allowed and means dialling by number alone; a name that is given
        // must exist.
        RasEntryRecord* entry = entryName.empty() ? nullptr : s.FindEntry(entryName);
        if (!entryName.empty() && !entry)
            return DVRAS_ERROR_CANNOT_FIND_ENTRY;
        const uint64_t now = RasNowMs();
        store.Purge(now);

        // The counter is part of the shared state, so its new value is written back together with
        // the connection by Commit.
        dial.handle = s.nextHandle++;
        dial.entry = entryName;
        dial.number = DialledNumber(*params, entry);
        dial.user = Take(params->userName);
        dial.ownerPid = static_cast<int>(::getpid());
        dial.startMs = now;
        const platform::RasDeviceRecord* device = nullptr;
        // An entry naming an unknown device leaves this null and the dial fails below on the port.
        // Without an entry the first configured device is taken.
        if (entry)
            device = s.FindDevice(entry->deviceName);
        else if (!s.settings.devices.empty())
            device = &s.settings.devices.front();
        bool inUse = false;
        if (device)
        {
            dial.deviceType = device->type;
            dial.deviceName = device->name;
            dial.bitsPerSecond = device->bitsPerSecond;
            // The connections are shared state, so a live line on the same device blocks this dial
            // whoever opened it. This must run before the new record is added, or the dial would
            // find itself.
            for (const RasConnectionRecord* c : LiveConnections(s, now))
                inUse = inUse || c->deviceName == device->name;
        }
        platform::RasScenario sc = s.ScenarioFor(dial.number);
        // A step time of 0 in the scenario means that the general setting applies.
        if (sc.stepMs == 0)
            sc.stepMs = s.settings.stepMs;
        // A missing or busy device doesn't fail the call. It replaces the scenario's outcome, so
        // the caller learns of it through the line's status, as with a real dial. It also takes
        // precedence over wrong credentials.
        if (!device || inUse)
        {
            sc.finalState = DVRAS_STATE_OPEN_PORT;
            sc.error = DVRAS_ERROR_PORT_NOT_AVAILABLE;
            sc.dropAfterMs = 0;
        }
        else if (!sc.user.empty() &&
                 (sc.user != dial.user ||
                  (!sc.passwordSha256.empty() &&
                   !platform::EqualsNoCase(sc.passwordSha256, platform::RasControl::PasswordHash(
                                                                  Take(params->password))))))
        {
            // Reached when the scenario names a user and either the name differs or a stored hash
            // doesn't match the given password. A scenario without a hash accepts any password,
            // and one without a user checks nothing.
            sc.finalState = DVRAS_STATE_AUTHENTICATE;
            sc.error = DVRAS_ERROR_AUTHENTICATION_FAILURE;
            sc.dropAfterMs = 0;
        }
        // The expected credentials have served their purpose and are blanked before the scenario
        // is stored with the connection.
        sc.user.clear();
        sc.passwordSha256.clear();
        dial.scenario = sc;
        s.connections.push_back(dial);
        // The handle is handed out only after the state has been written, so on failure the
        // caller's variable stays as it was.
        if (!store.Commit())
            return DVRAS_ERROR_SERVICE_UNAVAILABLE;
        *conn = dial.handle;
    }
    RasJournal::Append("dial", dial.entry, dial.number, dial.user, 0);
    // The lock is free again, so the notice thread can read the state.
    platform::RasNotifier::Start(dial, notify, context);
    // Success only means that the dial has begun; how it ends shows in the notices and in
    // dvras_GetConnectStatus.
    return DVRAS_SUCCESS;
}

uint32_t dvras_HangUp(DvRasConn conn)
{
    RasConnectionRecord line;
    {
        RasStateStore store(RasStateStore::Mode::Write);
        if (const uint32_t rc = store.Refusal())
            return rc;
        RasState& s = store.State();
        const uint64_t now = RasNowMs();
        RasLineStatus st;
        // Also null for a line whose handle has expired, so a late second hang-up gets the invalid
        // handle error.
        RasConnectionRecord* c = FindLine(s, conn, now, st);
        if (!c)
            return DVRAS_ERROR_INVALID_HANDLE;
        // Before the line is marked down, so that no notice of this dial
        // begins once the hang-up has returned.
        platform::RasNotifier::Cancel(conn);
        // A repeated hang-up while the handle is still valid succeeds but keeps the first time, so
        // it doesn't prolong the disconnect.
        if (c->hangUpMs == 0)
            c->hangUpMs = now;
        // Copied before Purge, which works on the same state; c should not be used after that
        // call.
        line = *c;
        store.Purge(now);
        if (!store.Commit())
            return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    }
    RasJournal::Append("hangup", line.entry, line.number, line.user, 0);
    return DVRAS_SUCCESS;
}

uint32_t dvras_GetConnectStatus(DvRasConn conn, DvRasConnStatus* status)
{
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = CheckCall(store, status, DVRAS_SIZE_CONN_STATUS))
        return rc;
    const RasState& s = store.View();
    RasLineStatus st;
    const RasConnectionRecord* c = FindLine(s, conn, RasNowMs(), st);
    if (!c)
        return DVRAS_ERROR_INVALID_HANDLE;
    // A failed dial still returns success here, with its error in the record. The return value
    // only speaks about the query itself.
    status->state = st.state;
    status->error = st.error;
    Put(status->deviceType, c->deviceType);
    Put(status->deviceName, c->deviceName);
    Put(status->phoneNumber, c->number);
    return DVRAS_SUCCESS;
}

uint32_t dvras_GetConnectionStatistics(DvRasConn conn, DvRasStatistics* stats)
{
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = CheckCall(store, stats, DVRAS_SIZE_STATISTICS))
        return rc;
    const RasState& s = store.View();
    const uint64_t now = RasNowMs();
    RasLineStatus st;
    const RasConnectionRecord* c = FindLine(s, conn, now, st);
    if (!c)
        return DVRAS_ERROR_INVALID_HANDLE;
    std::memset(stats, 0, sizeof *stats);
    stats->size = DVRAS_SIZE_STATISTICS;
    // A line that has never connected reports success with all figures at zero.
    if (st.connectedAtMs == 0)
        return DVRAS_SUCCESS;
    // The simulated line carries three quarters of its speed in and one quarter out.
    const uint64_t durationMs = (st.endMs ? st.endMs : now) - st.connectedAtMs;
    // The 32000 is 8 bits times 1000 ms times 4 for the quarter. At 56000 bits per second, 10
    // seconds give 10000 * 56000 / 32000 = 17500 bytes out and 52500 in, together the full 70000.
    // After the line has ended, its end time keeps the figures from growing.
    const uint64_t bytesOut = durationMs * c->bitsPerSecond / 32000;
    const uint64_t bytesIn = bytesOut * 3;
    stats->bytesSent = static_cast<uint32_t>(bytesOut);
    stats->bytesReceived = static_cast<uint32_t>(bytesIn);
    // Rounds up to whole frames of 1500 bytes: 17500 bytes make 12 frames and 52500 make 35.
    stats->framesSent = static_cast<uint32_t>((bytesOut + 1499) / 1500);
    stats->framesReceived = static_cast<uint32_t>((bytesIn + 1499) / 1500);
    // The speed drops to 0 once the line is no longer connected, while the counters stay readable.
    stats->bitsPerSecond = st.connected ? c->bitsPerSecond : 0;
    stats->connectDurationMs = static_cast<uint32_t>(durationMs);
    return DVRAS_SUCCESS;
}

uint32_t dvras_EnumConnections(DvRasConnection* list, uint32_t* bytes, uint32_t* count)
{
    if (!bytes || !count)
        return DVRAS_ERROR_INVALID_PARAMETER;
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = store.Refusal())
        return rc;
    // The pointers lead into the store's state, so the store has to live until FillList is done.
    const auto live = LiveConnections(store.View(), RasNowMs());
    return FillList(list, bytes, count, DVRAS_SIZE_CONNECTION, live.size(),
                    [&](DvRasConnection& r, size_t i)
                    {
                        r.handle = live[i]->handle;
                        r.ownerProcess = live[i]->ownerPid;
                        Put(r.entryName, live[i]->entry);
                        Put(r.deviceType, live[i]->deviceType);
                        Put(r.deviceName, live[i]->deviceName);
                    });
}

uint32_t dvras_EnumEntries(DvRasEntryName* list, uint32_t* bytes, uint32_t* count)
{
    if (!bytes || !count)
        return DVRAS_ERROR_INVALID_PARAMETER;
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = store.Refusal())
        return rc;
    // A reference into the store, not a copy, so the lock is held while the list is filled.
    const auto& entries = store.View().entries;
    return FillList(list, bytes, count, DVRAS_SIZE_ENTRY_NAME, entries.size(),
                    [&](DvRasEntryName& r, size_t i) { Put(r.name, entries[i].name); });
}

uint32_t dvras_EnumDevices(DvRasDevice* list, uint32_t* bytes, uint32_t* count)
{
    if (!bytes || !count)
        return DVRAS_ERROR_INVALID_PARAMETER;
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = store.Refusal())
        return rc;
    const auto& devices = store.View().settings.devices;
    return FillList(list, bytes, count, DVRAS_SIZE_DEVICE, devices.size(),
                    [&](DvRasDevice& r, size_t i)
                    {
                        Put(r.deviceType, devices[i].type);
                        Put(r.deviceName, devices[i].name);
                    });
}

uint32_t dvras_CreatePhonebookEntry(void* owner)
{
    {
        // Opened only to ask whether the service refuses. The block ends before the editor runs,
        // so the lock isn't held during the dialog and the editor can call this API to save its
        // entry.
        RasStateStore store(RasStateStore::Mode::Read);
        if (const uint32_t rc = store.Refusal())
            return rc;
    }
    // The editor's result is dropped: a cancelled dialog, or no editor at all, also returns
    // success.
    RunEditor(nullptr, owner);
    return DVRAS_SUCCESS;
}

uint32_t dvras_CreatePhonebookEntryFunc(void* owner)
{
    return dvras_CreatePhonebookEntry(owner);
}

uint32_t dvras_EditPhonebookEntry(void* owner, const char* entry)
{
    if (!entry)
        return DVRAS_ERROR_INVALID_PARAMETER;
    {
        RasStateStore store(RasStateStore::Mode::Read);
        if (const uint32_t rc = store.Refusal())
            return rc;
        // The entry is known to exist only at this moment, as the lock is released before editing.
        // The editor therefore gets the name and not the record.
        if (!store.View().FindEntry(Take(entry)))
            return DVRAS_ERROR_CANNOT_FIND_ENTRY;
    }
    RunEditor(entry, owner);
    return DVRAS_SUCCESS;
}

uint32_t dvras_SetEntryDialParams(const DvRasDialParams* params, int removePassword)
{
    std::string name, user;
    {
        RasStateStore store(RasStateStore::Mode::Write);
        if (const uint32_t rc = CheckCall(store, params, DVRAS_SIZE_DIAL_PARAMS))
            return rc;
        RasState& s = store.State();
        name = Take(params->entryName);
        RasEntryRecord* e = s.FindEntry(name);
        if (!e)
            return DVRAS_ERROR_CANNOT_FIND_ENTRY;
        e->userName = user = Take(params->userName);
        e->domain = Take(params->domain);
        // The flag and the password map have to change together, because dvras_GetEntryDialParams
        // consults both. An empty password with removePassword at 0 is stored and counts as saved.
        e->passwordSaved = !removePassword;
        if (removePassword)
            s.passwords.erase(name);
        else
            s.passwords[name] = Take(params->password);
        if (!store.Commit())
            return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    }
    // The journal gets the entry and the user name, but not the password.
    RasJournal::Append("setdialparams", name, "", user, 0);
    return DVRAS_SUCCESS;
}

uint32_t dvras_GetEntryDialParams(DvRasDialParams* params, int* hasPassword)
{
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = CheckCall(store, params, DVRAS_SIZE_DIAL_PARAMS))
        return rc;
    const RasState& s = store.View();
    // The record is input and output at once: the caller fills in the entry name, and user, domain
    // and password are written back.
    const std::string name = Take(params->entryName);
    const RasEntryRecord* e = s.FindEntry(name);
    if (!e)
        return DVRAS_ERROR_CANNOT_FIND_ENTRY;
    Put(params->userName, e->userName);
    Put(params->domain, e->domain);
    auto pw = s.passwords.find(name);
    // Left blank unless the entry is marked as having a saved password and one is found under this
    // name.
    Put(params->password, e->passwordSaved && pw != s.passwords.end() ? pw->second : "");
    if (hasPassword)
        *hasPassword = e->passwordSaved ? 1 : 0;
    return DVRAS_SUCCESS;
}

uint32_t dvras_GetCountryInfo(DvRasCountry* info, uint32_t* bytes)
{
    if (!bytes)
        return DVRAS_ERROR_INVALID_PARAMETER;
    {
        // Needed only for the service check; the country table is constant, so the rest runs
        // without the lock.
        RasStateStore store(RasStateStore::Mode::Read);
        if (const uint32_t rc = store.Refusal())
            return rc;
    }
    // Checked before info->size is read. A caller can pass null to learn the size it needs.
    if (!info || *bytes < DVRAS_SIZE_COUNTRY)
    {
        *bytes = DVRAS_SIZE_COUNTRY;
        return DVRAS_ERROR_BUFFER_TOO_SMALL;
    }
    if (info->size != DVRAS_SIZE_COUNTRY)
        return DVRAS_ERROR_INVALID_SIZE;
    const size_t n = sizeof kCountries / sizeof kCountries[0];
    for (size_t i = 0; i < n; ++i)
    {
        if (kCountries[i].id != info->countryId)
            continue;
        info->countryCode = kCountries[i].id;
        // Links the table into a chain that a caller can follow: 49 leads to 43, 43 to 41, and 41
        // to 0 as the end.
        info->nextCountryId = i + 1 < n ? kCountries[i + 1].id : 0;
        Put(info->name, kCountries[i].name);
        *bytes = DVRAS_SIZE_COUNTRY;
        return DVRAS_SUCCESS;
    }
    // An id that isn't in the table ends here, including the 0 that closes the chain, so a caller
    // has to stop there.
    return DVRAS_ERROR_INVALID_PARAMETER;
}

uint32_t dvras_GetEntryProperties(const char* entry, DvRasEntry* record, uint32_t* bytes)
{
    if (!entry || !bytes)
        return DVRAS_ERROR_INVALID_PARAMETER;
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = store.Refusal())
        return rc;
    // The entry is looked up before the buffer is checked, so an unknown name is reported even to
    // a caller that only asks for the size.
    const RasEntryRecord* e = store.View().FindEntry(Take(entry));
    if (!e)
        return DVRAS_ERROR_CANNOT_FIND_ENTRY;
    if (!record || *bytes < DVRAS_SIZE_ENTRY)
    {
        *bytes = DVRAS_SIZE_ENTRY;
        return DVRAS_ERROR_BUFFER_TOO_SMALL;
    }
    if (record->size != DVRAS_SIZE_ENTRY)
        return DVRAS_ERROR_INVALID_SIZE;
    // Clears the caller's record so that anything not set below reads as zero; the size field has
    // to be restored after it.
    std::memset(record, 0, sizeof *record);
    record->size = DVRAS_SIZE_ENTRY;
    record->options = e->options;
    record->countryId = e->countryId;
    record->countryCode = e->countryCode;
    Put(record->areaCode, e->areaCode);
    Put(record->localNumber, e->localNumber);
    record->ipAddress = e->ipAddress;
    record->dnsAddress = e->dnsAddress;
    record->dnsAddressAlt = e->dnsAddressAlt;
    record->winsAddress = e->winsAddress;
    record->winsAddressAlt = e->winsAddressAlt;
    record->netProtocols = e->netProtocols;
    record->framingProtocol = e->framingProtocol;
    Put(record->script, e->script);
    Put(record->autoDialDll, e->autoDialDll);
    Put(record->autoDialFunction, e->autoDialFunction);
    Put(record->deviceType, e->deviceType);
    Put(record->deviceName, e->deviceName);
    Put(record->customDialDll, e->customDialDll);
    *bytes = DVRAS_SIZE_ENTRY;
    return DVRAS_SUCCESS;
}

uint32_t dvras_SetEntryProperties(const char* entry, const DvRasEntry* record, uint32_t bytes)
{
    if (!entry || !record)
        return DVRAS_ERROR_INVALID_PARAMETER;
    const std::string name = Take(entry);
    {
        RasStateStore store(RasStateStore::Mode::Write);
        if (const uint32_t rc = store.Refusal())
            return rc;
        // The byte count is tested first, so the size field is read only from a record that is
        // declared large enough.
        if (bytes < DVRAS_SIZE_ENTRY || record->size != DVRAS_SIZE_ENTRY)
            return DVRAS_ERROR_INVALID_SIZE;
        // A refusal returns before Commit, so nothing is written back and no journal line appears.
        if (const uint32_t rc = platform::RasPutEntry(store.State(), name, *record))
            return rc;
        if (!store.Commit())
            return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    }
    RasJournal::Append("setentry", name, Take(record->localNumber), "", 0);
    return DVRAS_SUCCESS;
}

uint32_t dvras_RenameEntry(const char* oldName, const char* newName)
{
    if (!oldName || !newName)
        return DVRAS_ERROR_INVALID_PARAMETER;
    const std::string from = Take(oldName), to = Take(newName);
    {
        RasStateStore store(RasStateStore::Mode::Write);
        if (const uint32_t rc = store.Refusal())
            return rc;
        RasState& s = store.State();
        RasEntryRecord* e = s.FindEntry(from);
        if (!e)
            return DVRAS_ERROR_CANNOT_FIND_ENTRY;
        if (!platform::RasNameRules::IsValid(to))
            return DVRAS_ERROR_INVALID_NAME;
        // Must come before the next check, which would find the entry itself and report a clash.
        // Nothing is written or journalled in this case.
        if (from == to)
            return DVRAS_SUCCESS;
        if (s.FindEntry(to))
            return DVRAS_ERROR_ALREADY_EXISTS;
        e->name = to;
        auto pw = s.passwords.find(from);
        if (pw != s.passwords.end())
        {
            // Passwords are filed under the entry's name, so the password has to move along or it
            // would no longer be found. The names differ here; with equal ones the erase would
            // delete what was just stored.
            s.passwords[to] = pw->second;
            s.passwords.erase(from);
        }
        if (!store.Commit())
            return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    }
    RasJournal::Append("renameentry", from, "", "", 0);
    return DVRAS_SUCCESS;
}

uint32_t dvras_DeleteEntry(const char* entry)
{
    if (!entry)
        return DVRAS_ERROR_INVALID_PARAMETER;
    const std::string name = Take(entry);
    {
        RasStateStore store(RasStateStore::Mode::Write);
        if (const uint32_t rc = store.Refusal())
            return rc;
        RasState& s = store.State();
        RasEntryRecord* e = s.FindEntry(name);
        if (!e)
            return DVRAS_ERROR_CANNOT_FIND_ENTRY;
        // The distance from the start of the array turns the pointer into an iterator. After the
        // erase e must not be used any more.
        s.entries.erase(s.entries.begin() + (e - s.entries.data()));
        // Otherwise a new entry of the same name would find the old password. Connections are left
        // alone, as they carry their own copy of the entry name.
        s.passwords.erase(name);
        if (!store.Commit())
            return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    }
    RasJournal::Append("deleteentry", name, "", "", 0);
    return DVRAS_SUCCESS;
}

uint32_t dvras_ValidateEntryName(const char* name)
{
    RasStateStore store(RasStateStore::Mode::Read);
    if (const uint32_t rc = store.Refusal())
        return rc;
    // Copes with a null name, which is turned down in the next step, after the service check.
    const std::string text = Take(name);
    if (!name || !platform::RasNameRules::IsValid(text))
        return DVRAS_ERROR_INVALID_NAME;
    // Success means that the name is both well formed and free, as needed for a new entry.
    return store.View().FindEntry(text) ? DVRAS_ERROR_ALREADY_EXISTS : DVRAS_SUCCESS;
}

// Returns 1 when the user confirmed and 0 otherwise. With 0, info->error tells a failure from a
// cancelled dialog, where it stays 0.
int dvras_EntryDlg(const char* entry, DvRasEntryDlgInfo* info, void* owner)
{
    if (!info)
        return 0;
    if (info->size != DVRAS_SIZE_ENTRY_DLG)
    {
        info->error = DVRAS_ERROR_INVALID_SIZE;
        return 0;
    }
    info->error = 0;
    const bool isNew = (info->flags & DVRAS_ENTRYDLG_NEW_ENTRY) != 0;
    std::string customDial;
    {
        RasStateStore store(RasStateStore::Mode::Read);
        if (const uint32_t rc = store.Refusal())
        {
            info->error = rc;
            return 0;
        }
        // A new entry may come without a name or with an unknown one. If the name does exist, its
        // custom dialer counts even with the new-entry flag set.
        const RasEntryRecord* e = entry ? store.View().FindEntry(Take(entry)) : nullptr;
        if (!e && !isNew)
        {
            info->error = entry ? DVRAS_ERROR_CANNOT_FIND_ENTRY : DVRAS_ERROR_INVALID_PARAMETER;
            return 0;
        }
        if (e)
            customDial = e->customDialDll;
    }
    // Written before the dialog runs, so cancelled dialogs are in the journal too.
    RasJournal::Append("entrydlg", Take(entry), "", "", 0);
    int confirmed;
    if (!customDial.empty() && platform::GetWindowsVersion().major >= 5)
    {
        // As the system does since version 5: an entry with a custom dialer is edited by it.
        auto fn = reinterpret_cast<DvRasCustomEntryDlgFn>(
            platform::RasEntryLibrary::Function(customDial, "RasCustomEntryDlg"));
        // A custom dialer whose function isn't found is an error; the registered editor does not
        // step in for it.
        if (!fn)
        {
            info->error = DVRAS_ERROR_INVALID_PARAMETER;
            return 0;
        }
        confirmed = fn(nullptr, entry, info, info->flags) ? 1 : 0;
    }
    else
    {
        // For a new entry the editor gets null instead of the name, just as in
        // dvras_CreatePhonebookEntry.
        confirmed = RunEditor(isNew ? nullptr : entry, owner);
    }
    // Returns the name the caller passed in, not one chosen in the dialog; without a name the
    // field stays untouched.
    if (confirmed && entry)
        Put(info->entryName, Take(entry));
    return confirmed;
}

void dvras_SetEntryEditor(DvRasEntryEditor editor, void* context)
{
    Editor& e = TheEditor();
    std::lock_guard<std::mutex> lock(e.mutex);
    // Null removes the editor. RunEditor calls its copied pair outside the lock, so an old context
    // may still be in use for a while after it has been replaced.
    e.editor = editor;
    e.context = context;
}
