/*
 * Changes and reads the shared state of the dial-up service. The setters hand a lambda to Update,
 * which opens a write store, lets the lambda edit the state in memory and commits it if the lambda
 * reports success, so a refused change leaves the files as they were. Readers open a read store,
 * and the three list calls go through the C enumerations. CreateEntry and Drop write to the
 * journal after Update has returned, when the store's lock is already released.
 */
#include "platform/ras/RasControl.h"

#include "platform/base/Crypto.h"
#include "platform/ras/RasJournal.h"

#include <cstring>

namespace platform
{
namespace
{
// The store lives for the whole call, so loading, changing and committing happen under one
// exclusive lock. An error from the change returns before Commit, and the edited copy is discarded
// with the store.
template <typename Change> uint32_t Update(Change change)
{
    RasStateStore store(RasStateStore::Mode::Write);
    if (!store.Ok())
        return DVRAS_ERROR_SERVICE_UNAVAILABLE;
    if (store.LoadError())
        return store.LoadError();
    const uint32_t rc = change(store.State());
    if (rc != DVRAS_SUCCESS)
        return rc;
    return store.Commit() ? DVRAS_SUCCESS : DVRAS_ERROR_SERVICE_UNAVAILABLE;
}
} // namespace

uint32_t RasControl::SetScenario(const std::string& number, const RasScenario& scenario)
{
    const std::string digits = RasDigitsOf(number);
    // A scenario that ends in a state outside the dial sequence is refused here, because
    // RasScenario::FromText would reject its text at the next load.
    if (digits.empty() || scenario.FinalIndex() < 0)
        return DVRAS_ERROR_INVALID_PARAMETER;
    return Update(
        [&](RasState& s)
        {
            s.scenarios[digits] = scenario;
            return uint32_t(DVRAS_SUCCESS);
        });
}

uint32_t RasControl::ClearScenario(const std::string& number)
{
    return Update(
        [&](RasState& s)
        {
            // Erasing an unknown number changes nothing and still counts as success.
            s.scenarios.erase(RasDigitsOf(number));
            return uint32_t(DVRAS_SUCCESS);
        });
}

std::map<std::string, RasScenario> RasControl::Scenarios()
{
    RasStateStore store(RasStateStore::Mode::Read);
    return store.View().scenarios;
}

uint32_t RasControl::SetEnabled(bool enabled)
{
    return Update(
        [&](RasState& s)
        {
            s.settings.enabled = enabled;
            return uint32_t(DVRAS_SUCCESS);
        });
}

bool RasControl::IsEnabled()
{
    RasStateStore store(RasStateStore::Mode::Read);
    return store.Serving();
}

uint32_t RasControl::SetTiming(uint32_t stepMs, uint32_t disconnectDelayMs)
{
    return Update(
        [&](RasState& s)
        {
            // The disconnect delay is not copied into connections: a new value also decides when
            // lines already hung up count as gone.
            s.settings.stepMs = stepMs;
            s.settings.disconnectDelayMs = disconnectDelayMs;
            return uint32_t(DVRAS_SUCCESS);
        });
}

uint32_t RasControl::SetDevices(const std::vector<RasDeviceRecord>& devices)
{
    return Update(
        [&](RasState& s)
        {
            // Replaces the whole list. An empty list stays empty after a reload, since the default
            // devices come back only when the settings file is missing.
            s.settings.devices = devices;
            return uint32_t(DVRAS_SUCCESS);
        });
}

uint32_t RasControl::CreateEntry(const std::string& name, const DvRasEntry& record,
                                 const std::string& user, const std::string* password)
{
    const uint32_t rc = Update(
        [&](RasState& s)
        {
            if (!s.settings.enabled)
                return uint32_t(DVRAS_ERROR_SERVICE_UNAVAILABLE);
            // RasPutEntry overwrites an entry that exists, so a taken name has to be caught before
            // it.
            if (s.FindEntry(name))
                return uint32_t(DVRAS_ERROR_ALREADY_EXISTS);
            if (const uint32_t put = RasPutEntry(s, name, record))
                return put;
            // RasPutEntry does not touch the user name or the password flag, so they are set on
            // the stored entry afterwards.
            RasEntryRecord* e = s.FindEntry(name);
            e->userName = user;
            // An empty password still counts as saved; only a null pointer means none.
            e->passwordSaved = password != nullptr;
            if (password)
                s.passwords[name] = *password;
            return uint32_t(DVRAS_SUCCESS);
        });
    if (rc == DVRAS_SUCCESS)
    {
        // The number may fill its array without a terminating zero, hence the bounded length.
        RasJournal::Append(
            "setentry", name,
            std::string(record.localNumber, strnlen(record.localNumber, sizeof record.localNumber)),
            "", 0);
        RasJournal::Append("setdialparams", name, "", user, 0);
    }
    return rc;
}

uint32_t RasControl::Drop(DvRasConn conn)
{
    RasConnectionRecord line;
    const uint32_t rc = Update(
        [&](RasState& s)
        {
            if (!s.settings.enabled)
                return uint32_t(DVRAS_ERROR_SERVICE_UNAVAILABLE);
            RasConnectionRecord* c = s.FindConnection(conn);
            const uint64_t now = RasNowMs();
            // A line that has failed, dropped or been hung up is not live and gives the same error
            // as an unknown handle.
            if (!c || !c->StatusAt(now, s.settings.disconnectDelayMs).live)
                return uint32_t(DVRAS_ERROR_INVALID_HANDLE);
            c->dropMs = now;
            line = *c;
            return uint32_t(DVRAS_SUCCESS);
        });
    if (rc == DVRAS_SUCCESS)
        RasJournal::Append("drop", line.entry, line.number, line.user, 0);
    return rc;
}

uint32_t RasControl::Backdate(DvRasConn conn, uint32_t ms)
{
    return Update(
        [&](RasState& s)
        {
            RasConnectionRecord* c = s.FindConnection(conn);
            if (!c || !c->StatusAt(RasNowMs(), s.settings.disconnectDelayMs).live)
                return uint32_t(DVRAS_ERROR_INVALID_HANDLE);
            // The times are unsigned: moving a start of 5000 back by 6000 would wrap round to a
            // huge value.
            if (c->startMs < ms)
                return uint32_t(DVRAS_ERROR_INVALID_PARAMETER);
            // Connect time and timed drop are derived from the start, so they move along with it.
            c->startMs -= ms;
            return uint32_t(DVRAS_SUCCESS);
        });
}

namespace
{
// A whole list: a size query, then a buffer of the size it gave.
template <typename Record, typename EnumFn>
std::vector<Record> List(EnumFn fn, uint32_t recordSize, uint32_t* rc)
{
    uint32_t bytes = 0, count = 0;
    uint32_t result = fn(nullptr, &bytes, &count);
    // One record more than counted, so that list[0] exists for its size field even when the count
    // is 0.
    std::vector<Record> list(count + 1);
    list[0].size = recordSize;
    bytes = static_cast<uint32_t>(list.size() * sizeof(Record));
    if (result == DVRAS_SUCCESS || result == DVRAS_ERROR_BUFFER_TOO_SMALL)
        result = fn(list.data(), &bytes, &count);
    // Cuts off the spare record; a failed call gives an empty list, not a partial one.
    list.resize(result == DVRAS_SUCCESS ? count : 0);
    if (rc)
        *rc = result;
    return list;
}
} // namespace

std::vector<DvRasConnection> RasControl::Connections(uint32_t* rc)
{
    return List<DvRasConnection>(dvras_EnumConnections, DVRAS_SIZE_CONNECTION, rc);
}

std::vector<DvRasEntryName> RasControl::Entries(uint32_t* rc)
{
    return List<DvRasEntryName>(dvras_EnumEntries, DVRAS_SIZE_ENTRY_NAME, rc);
}

std::vector<DvRasDevice> RasControl::Devices(uint32_t* rc)
{
    return List<DvRasDevice>(dvras_EnumDevices, DVRAS_SIZE_DEVICE, rc);
}

std::string RasControl::PasswordHash(const std::string& password)
{
    return HexLower(Sha256Of(password));
}
} // namespace platform
