/*
 * Dials, hangs up and auto-dials a phonebook entry for a caller outside the service. Each
 * operation looks at the entry's record first: if it names a library, a function loaded from there
 * does the work and the outcome goes to the journal, otherwise Dial and HangUp call the service
 * directly. A direct dial is asynchronous: the service reports to OnNotice on a Waiter, while Dial
 * blocks on the same Waiter until an end state or the timeout. Whichever side finishes first sets
 * the finished flag, and this settles the result.
 */
#include "platform/ras/RasSystemDialer.h"

#include "platform/ras/RasControl.h"
#include "platform/ras/RasEntryLibrary.h"
#include "platform/ras/RasJournal.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform
{
namespace
{
// Shared by the dialling thread and the notices of one dial. The mutex guards the result fields;
// progress is set once, before the dial starts.
struct Waiter
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    uint32_t state = 0;
    uint32_t error = 0;
    RasSystemDialer::Progress progress;
};

// A notice that began before the hang-up may still reach its waiter
// afterwards, so waiters live as long as the process.
Waiter* NewWaiter()
{
    static std::mutex mutex;
    // Held through a pointer that is not deleted, so no destructor frees the waiters at exit. The
    // unique_ptr keeps each address stable when the vector grows.
    static auto* all = new std::vector<std::unique_ptr<Waiter>>;
    std::lock_guard<std::mutex> lock(mutex);
    all->push_back(std::make_unique<Waiter>());
    return all->back().get();
}

void OnNotice(void* context, DvRasConn, uint32_t state, uint32_t error)
{
    auto* w = static_cast<Waiter*>(context);
    std::lock_guard<std::mutex> lock(w->mutex);
    // Set by an end state or by Dial giving up; from then on a notice neither reaches progress nor
    // changes the result.
    if (w->finished)
        return;
    // Runs with the waiter's mutex held, so Dial cannot leave its wait while the caller's function
    // is still busy.
    if (w->progress)
        w->progress(state, error);
    w->state = state;
    w->error = error;
    // An error ends the dial in whatever state it comes: state 2 with error 676 finishes here just
    // as the connected state with error 0 does.
    if (error != 0 || state == DVRAS_STATE_CONNECTED || state == DVRAS_STATE_DISCONNECTED)
    {
        w->finished = true;
        w->done.notify_all();
    }
}

bool ReadEntry(const std::string& entry, DvRasEntry& record, uint32_t& rc)
{
    std::memset(&record, 0, sizeof record);
    record.size = DVRAS_SIZE_ENTRY;
    uint32_t bytes = sizeof record;
    rc = dvras_GetEntryProperties(entry.c_str(), &record, &bytes);
    return rc == DVRAS_SUCCESS;
}

// Gives an empty name when the handle is not listed; HangUp then goes straight to the service.
std::string EntryOf(DvRasConn conn)
{
    for (const DvRasConnection& c : RasControl::Connections())
        if (c.handle == conn)
            return c.entryName;
    return {};
}

// Relies on handles growing with each dial, so the highest one is the newest. 0 means the entry
// has no listed line.
DvRasConn NewestConnectionOf(const std::string& entry)
{
    DvRasConn newest = 0;
    for (const DvRasConnection& c : RasControl::Connections())
        if (entry == c.entryName && c.handle > newest)
            newest = c.handle;
    return newest;
}
} // namespace

uint32_t RasSystemDialer::Dial(const std::string& entry, uint32_t timeoutMs,
                               const Progress& progress, DvRasConn* conn, const std::string& number)
{
    DvRasEntry record;
    uint32_t rc;
    if (!ReadEntry(entry, record, rc))
        return rc;
    if (record.customDialDll[0] != '\0')
    {
        auto fn = reinterpret_cast<DvRasCustomDialDlgFn>(
            RasEntryLibrary::Function(record.customDialDll, "RasCustomDialDlg"));
        DvRasDialDlgInfo info{};
        info.size = DVRAS_SIZE_DIAL_DLG;
        const int ok = fn ? fn(nullptr, 0, nullptr, entry.c_str(),
                               number.empty() ? record.localNumber : number.c_str(), &info, nullptr)
                          : 0;
        // A missing function counts as a bad parameter. A zero return with info.error 676 gives
        // 676, and with info.error 0 it counts as ended by the user.
        rc = !fn  ? DVRAS_ERROR_INVALID_PARAMETER
             : ok ? DVRAS_SUCCESS
                  : (info.error ? info.error : DVRAS_ERROR_USER_DISCONNECTION);
        RasJournal::Append("customdial", entry, number.empty() ? record.localNumber : number, "",
                           rc);
        // The handle is looked up among the listed lines, so *conn becomes 0 if the library
        // reports success but no line of the entry is listed.
        if (rc == DVRAS_SUCCESS)
            *conn = NewestConnectionOf(entry);
        return rc;
    }

    DvRasDialParams params{};
    params.size = DVRAS_SIZE_DIAL_PARAMS;
    std::strncpy(params.entryName, entry.c_str(), DVRAS_MAX_ENTRY_NAME);
    if ((rc = dvras_GetEntryDialParams(&params, nullptr)) != DVRAS_SUCCESS)
        return rc;
    // Must follow the fetch of the saved parameters, which would otherwise overwrite it. An empty
    // number clears the field and the entry's own number is dialled.
    std::strncpy(params.phoneNumber, number.c_str(), DVRAS_MAX_PHONE_NUMBER);
    Waiter* w = NewWaiter();
    w->progress = progress;
    DvRasConn line = 0;
    rc = dvras_Dial(&params, OnNotice, w, &line);
    std::memset(params.password, 0, sizeof params.password);
    if (rc != DVRAS_SUCCESS)
        return rc;
    std::unique_lock<std::mutex> lock(w->mutex);
    // The predicate covers a notice that came before the wait began as well as spurious wake-ups;
    // false means the time ran out without an end state.
    const bool finished =
        w->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return w->finished; });
    w->finished = true; // later notices are not reported
    const uint32_t state = w->state, error = w->error;
    lock.unlock();
    if (finished && error == 0 && state == DVRAS_STATE_CONNECTED)
    {
        *conn = line;
        return DVRAS_SUCCESS;
    }
    // A dial that ended with an error still holds its handle, so it is hung up too, not only one
    // that timed out.
    dvras_HangUp(line);
    return !finished ? DVRAS_ERROR_TIMEOUT : (error ? error : DVRAS_ERROR_USER_DISCONNECTION);
}

uint32_t RasSystemDialer::HangUp(DvRasConn conn)
{
    const std::string entry = EntryOf(conn);
    DvRasEntry record;
    uint32_t rc;
    // An unknown handle, an unreadable entry or one without a custom library all fall back to the
    // service.
    if (entry.empty() || !ReadEntry(entry, record, rc) || record.customDialDll[0] == '\0')
        return dvras_HangUp(conn);
    auto fn = reinterpret_cast<DvRasCustomHangUpFn>(
        RasEntryLibrary::Function(record.customDialDll, "RasCustomHangUp"));
    // Without the function the line stays as it is and the caller gets the error; there is no fall
    // back to the service here.
    rc = fn ? fn(conn) : DVRAS_ERROR_INVALID_PARAMETER;
    RasJournal::Append("customhangup", entry, record.localNumber, "", rc);
    return rc;
}

uint32_t RasSystemDialer::AutoDial(const std::string& entry)
{
    DvRasEntry record;
    uint32_t rc;
    if (!ReadEntry(entry, record, rc))
        return rc;
    // Both the library and the function name must be filled in; either one alone counts as no
    // function.
    auto fn = reinterpret_cast<DvRasAutoDialFn>(
        record.autoDialDll[0] && record.autoDialFunction[0]
            ? RasEntryLibrary::Function(record.autoDialDll, record.autoDialFunction)
            : nullptr);
    uint32_t result = 0;
    if (!fn)
        rc = DVRAS_ERROR_INVALID_PARAMETER;
    else
    {
        DvRasAutoDialParams params{};
        params.size = DVRAS_SIZE_AUTODIAL_PARAMS;
        const int ok = fn(nullptr, entry.c_str(), &params, &result);
        // A nonzero return passes result on even if it is an error. A zero return never becomes
        // success: with result 0 it counts as ended by the user.
        rc = ok ? result : (result ? result : DVRAS_ERROR_USER_DISCONNECTION);
    }
    RasJournal::Append("autodial", entry, record.localNumber, "", rc);
    return rc;
}
} // namespace platform
