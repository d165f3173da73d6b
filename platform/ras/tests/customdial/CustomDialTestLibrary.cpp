// A custom-dial and AutoDial library for the tests: it writes each call into
// $DALVANO_ROOT/customdial.log and makes the connection itself, as a product's
// dialer would.
#include "platform/base/Files.h"
#include "platform/ras/RasApi.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// Carries the outcome of a dial from the notice callback to the thread waiting in DialEntry. The
// mutex guards finished and error. There is one instance for the process, so it can follow only
// one dial at a time.
struct Waiter
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    uint32_t error = 0;
};

// Lives as long as the process: the service may still deliver a notice.
Waiter& TheWaiter()
{
    // Allocated and not deleted, so no static destructor takes the mutex away from a late callback
    // during process exit.
    static Waiter* waiter = new Waiter;
    return *waiter;
}

// Appends one line of three tab-separated fields; a null argument becomes an empty field. Hanging
// up connection 7 gives the call name, an empty entry and 7.
void Record(const char* call, const char* entry, const char* number)
{
    platform::AppendAndFlush(platform::JoinPath(platform::RootDir(), "customdial.log"),
                             std::string(call) + "\t" + (entry ? entry : "") + "\t" +
                                 (number ? number : "") + "\n");
}

void OnNotice(void*, DvRasConn, uint32_t state, uint32_t error)
{
    Waiter& w = TheWaiter();
    std::lock_guard<std::mutex> lock(w.mutex);
    // Intermediate states without an error are ignored; only a failure or the connected state ends
    // the wait.
    if (error != 0 || state == DVRAS_STATE_CONNECTED)
    {
        w.finished = true;
        w.error = error;
        w.done.notify_all();
    }
}

// Turns the asynchronous dial into a blocking call: loads the stored parameters, dials, and waits
// for OnNotice to report the end. Returns 0 or an error number.
uint32_t DialEntry(const char* entry)
{
    DvRasDialParams p{};
    p.size = DVRAS_SIZE_DIAL_PARAMS;
    std::strncpy(p.entryName, entry, DVRAS_MAX_ENTRY_NAME);
    uint32_t rc = dvras_GetEntryDialParams(&p, nullptr);
    if (rc != 0)
        return rc;
    Waiter& w = TheWaiter();
    {
        // Must be cleared before dvras_Dial, since a notice may arrive before that call returns;
        // clearing it later could erase the result.
        std::lock_guard<std::mutex> lock(w.mutex);
        w.finished = false;
    }
    DvRasConn conn = 0;
    if ((rc = dvras_Dial(&p, OnNotice, nullptr, &conn)) != 0)
        return rc;
    std::unique_lock<std::mutex> lock(w.mutex);
    // The predicate is tested before sleeping, so a result that is already there is not missed.
    if (!w.done.wait_for(lock, std::chrono::seconds(10), [&] { return w.finished; }))
        rc = DVRAS_ERROR_TIMEOUT;
    else
        rc = w.error;
    // OnNotice takes the same mutex, so it is released before the hang-up, which may bring further
    // notices.
    lock.unlock();
    if (rc != 0)
        dvras_HangUp(conn);
    return rc;
}
} // namespace

// Success is a nonzero return, the reverse of DialEntry; the error number itself travels in info,
// which may be null.
extern "C" DVRAS_EXPORT int RasCustomDialDlg(void*, uint32_t, const char*, const char* entry,
                                             const char* phoneNumber, DvRasDialDlgInfo* info, void*)
{
    Record("RasCustomDialDlg", entry, phoneNumber);
    const uint32_t rc = DialEntry(entry);
    if (info)
        info->error = rc;
    return rc == 0;
}

extern "C" DVRAS_EXPORT uint32_t RasCustomHangUp(DvRasConn conn)
{
    Record("RasCustomHangUp", nullptr, std::to_string(conn).c_str());
    return dvras_HangUp(conn);
}

extern "C" DVRAS_EXPORT int RasCustomEntryDlg(const char*, const char* entry, DvRasEntryDlgInfo*,
                                              uint32_t)
{
    Record("RasCustomEntryDlg", entry, nullptr);
    return 1;
}

// Returns 1 even when the dial failed; the caller has to read the outcome from *result.
extern "C" DVRAS_EXPORT int AutoDialFunc(const char*, const char* entry, DvRasAutoDialParams*,
                                         uint32_t* result)
{
    Record("AutoDialFunc", entry, nullptr);
    *result = DialEntry(entry);
    return 1;
}
