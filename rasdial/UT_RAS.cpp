/*
 * Drives the dial-up service through function pointers that InitRAS looks up by name; InitCheck
 * does this on first use. Dial starts a call and waits in a loop, while notices arrive through
 * Deliver and set the flags that end the wait. The callback is shared by the process, so a binding
 * under one mutex tells which object and which dial a notice belongs to. Enumerations fill lists
 * from which the index getters copy. Methods return RASR codes, and the service's last error stays
 * in m_dwLastRasError.
 */
#include "rasdial/UT_RAS.h"
#include "rasdial/NumberGuard.h"
#include "rasdial/RasSlot.h"

#include "platform/base/Clock.h"
#include "platform/base/WindowsVersion.h"
#include "platform/loop/MessageLoop.h"
#include "platform/ras/client/RasLibrary.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>

using platform::RasLibraryKind;

namespace
{
constexpr uint32_t kStateConnected = DVRAS_STATE_CONNECTED;
constexpr uint32_t kStateDisconnected = DVRAS_STATE_DISCONNECTED;
constexpr uint32_t kErrorInvalidHandle = DVRAS_ERROR_INVALID_HANDLE;
constexpr uint32_t kErrorServiceUnavailable = DVRAS_ERROR_SERVICE_UNAVAILABLE;

// With 20 idle rounds between looks at the line, this makes one look about every second (20 x 50
// ms). Rounds that dispatch a message do not count.
constexpr uint32_t kDialIdleSleepMs = 50;
// How often the dial wait looks at the line itself, in idle rounds: a line
// that went down without a last notice still ends the wait.
constexpr int kDialStatusEveryRounds = 20;
// With 20 waits between polls, a hang-up gives up after about 10 seconds.
constexpr uint32_t kHangUpPollMs = 500;
// A line that is not down after this many polls is reported, not waited for.
constexpr int kHangUpMaxPolls = 20;
// The fixed wait used when there is no status function to poll.
constexpr uint32_t kHangUpWithoutStatusMs = 4000;

// Which instance the process-wide dial callback serves, and which dial.
struct DialBinding
{
    // Guards the fields below and also the status receiver of the bound object.
    std::mutex mutex;
    // Keyed by serial number, not by address: a new object may get the address of a destroyed one,
    // but not a serial still in the map.
    std::map<uint32_t, CUT_RAS*> live;
    uint32_t nextSerial = 0;
    // 0 means that no object is bound.
    uint32_t boundSerial = 0;
    uint32_t dialToken = 0; // the running dial; late notices of older dials carry another
};

DialBinding& Binding()
{
    // Never destroyed: a notice thread may still look here while the process ends.
    static DialBinding* binding = new DialBinding;
    return *binding;
}

// The texts are literals, so the pointer sent along with a status message stays valid. States
// without a text of their own, such as 4, give the dots.
const char* StateText(uint32_t state)
{
    switch (state)
    {
    case 0:
        return "Opening Dialup Device";
    case 1:
        return "Dialup Device Opened";
    case 2:
        return "Dialing";
    case 3:
        return "Dial Complete";
    case 5:
        return "Authorizing";
    case 14:
        return "Authorized";
    case kStateConnected:
        return "Connection Complete";
    default:
        return ".....";
    }
}

// The service library stays mapped for the rest of the process once used:
// its notice threads may still run when our handle is closed.
void Pin(RasLibraryKind kind)
{
    // RTLD_NOLOAD finds the library only if it is already mapped, and RTLD_NODELETE marks it to
    // stay. The dlclose then merely gives back the reference taken here.
    if (void* pinned = ::dlopen(platform::RasLibraryPath(kind).c_str(),
                                RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        ::dlclose(pinned);
}

// Slots are read and written as bytes: they hold typed function pointers.
void* SlotValue(const void* slot)
{
    void* value;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

// A filled slot is left alone, so a second library closes gaps without replacing anything, and
// InitRAS can run again. A name that is not found leaves the slot null.
void Resolve(RasLibraryKind kind, void* module, void* slot, const char* name)
{
    if (SlotValue(slot))
        return;
    void* fn = platform::RasFindFunction(kind, module, name);
    std::memcpy(slot, &fn, sizeof fn);
}

// The probe of InitRAS runs inside a handler that turns a fault into 92.
sigjmp_buf* g_probeJump = nullptr;
// Signal handlers and g_probeJump belong to the whole process, so just one probe may run at a
// time.
std::mutex g_probeMutex;

void ProbeFault(int)
{
    if (g_probeJump)
        siglongjmp(*g_probeJump, 1);
}

// False when the call faulted; result then keeps the caller's value. The former signal handlers
// are put back on both ways out.
bool ProbeStatus(DvRasGetConnectStatusFn fn, DvRasConn conn, uint32_t& result)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    struct sigaction fault
    {
    }, oldSegv{}, oldBus{};
    fault.sa_handler = ProbeFault;
    sigemptyset(&fault.sa_mask);
    sigaction(SIGSEGV, &fault, &oldSegv);
    sigaction(SIGBUS, &fault, &oldBus);
    sigjmp_buf jump;
    bool ok = false;
    // The 1 saves the signal mask, which siglongjmp restores. Without it the signal would stay
    // blocked after the jump out of its handler, and a later probe could not catch a fault.
    if (sigsetjmp(jump, 1) == 0)
    {
        g_probeJump = &jump;
        DvRasConnStatus status;
        std::memset(&status, 0, sizeof status);
        status.size = DVRAS_SIZE_CONN_STATUS;
        result = fn(conn, &status);
        ok = true;
    }
    // The jump buffer lies in this stack frame, so the pointer must be cleared before the function
    // returns.
    g_probeJump = nullptr;
    sigaction(SIGSEGV, &oldSegv, nullptr);
    sigaction(SIGBUS, &oldBus, nullptr);
    return ok;
}

template <size_t N> void CopyText(char (&field)[N], const char* text)
{
    std::snprintf(field, N, "%s", text ? text : "");
}
} // namespace

CUT_RAS::CUT_RAS()
{
    DialBinding& b = Binding();
    std::lock_guard<std::mutex> lock(b.mutex);
    // The counter may wrap round, so serials still in use are skipped, as is 0, which stands for
    // no object in the binding.
    do
        m_nSerial = ++b.nextSerial;
    while (m_nSerial == 0 || m_nSerial == 0xFFFFFFFFu || b.live.count(m_nSerial));
    b.live[m_nSerial] = this;
}

// The order matters: the hang-up needs the function table and the open library, so it comes first.
// Then the object leaves the binding, and the lists and library handles go last.
CUT_RAS::~CUT_RAS()
{
    m_bCancel = 1;
    if (m_bHangUpOnDestroy)
        HangUp();
    {
        DialBinding& b = Binding();
        std::lock_guard<std::mutex> lock(b.mutex);
        b.live.erase(m_nSerial);
        if (b.boundSerial == m_nSerial)
        {
            b.boundSerial = 0;
            // Notices of this object's dial now carry an outdated token, and Deliver drops them.
            ++b.dialToken;
        }
    }
    FreeLists();
    platform::RasCloseLibrary(m_hRasApi32);
    platform::RasCloseLibrary(m_hRnaph);
}

// Pointers and counts are reset along with the memory, so the getters find no list and a second
// call does no harm.
void CUT_RAS::FreeLists()
{
    delete[] m_pDevices;
    delete[] m_pConnections;
    delete[] m_pEntries;
    m_pDevices = nullptr;
    m_pConnections = nullptr;
    m_pEntries = nullptr;
    m_nDevices = m_nConnections = m_nEntries = 0;
}

// Hands the code back unchanged, so that "return OnError(x)" returns x.
int CUT_RAS::OnError(int code)
{
    return code;
}

// Can be called again after a failure: open libraries and filled slots are kept, and the work goes
// on from there. Success needs the required functions and a service that answers the probe.
int CUT_RAS::InitRAS()
{
    if (!m_hRasApi32)
    {
        m_hRasApi32 = platform::RasOpenLibrary(RasLibraryKind::Service);
        if (!m_hRasApi32)
            return RASR_RAS_NOT_AVAILABLE;
        Pin(RasLibraryKind::Service);
    }
    // The function table: each slot, its name in the service and, for those
    // an older service keeps in its second library, the name there.
    struct Slot
    {
        void* slot;
        const char* name;
        // Null where the second library is not asked for the function.
        const char* fallbackName;
        // Connection statistics are the one function that may be missing; GetStatistics checks for
        // it itself.
        bool required;
    };
    const Slot table[] = {
        {RAS_FN(m_pRasDial), "dvras_Dial", nullptr, true},
        {RAS_FN(m_pRasHangUp), "dvras_HangUp", nullptr, true},
        {RAS_FN(m_pRasGetConnectStatus), "dvras_GetConnectStatus", nullptr, true},
        {RAS_FN(m_pRasGetConnectionStatistics), "dvras_GetConnectionStatistics", nullptr, false},
        {RAS_FN(m_pRasEnumConnections), "dvras_EnumConnections", nullptr, true},
        {RAS_FN(m_pRasEnumEntries), "dvras_EnumEntries", nullptr, true},
        {RAS_FN(m_pRasEnumDevices), "dvras_EnumDevices", "dvras_EnumDevices", true},
        {RAS_FN(m_pRasCreatePhonebookEntry), "dvras_CreatePhonebookEntry",
         "dvras_CreatePhonebookEntryFunc", true},
        {RAS_FN(m_pRasEditPhonebookEntry), "dvras_EditPhonebookEntry", "dvras_EditPhonebookEntry",
         true},
        {RAS_FN(m_pRasSetEntryDialParams), "dvras_SetEntryDialParams", "dvras_SetEntryDialParams",
         true},
        {RAS_FN(m_pRasGetEntryDialParams), "dvras_GetEntryDialParams", "dvras_GetEntryDialParams",
         true},
        {RAS_FN(m_pRasGetCountryInfo), "dvras_GetCountryInfo", "dvras_GetCountryInfo", true},
        {RAS_FN(m_pRasGetEntryProperties), "dvras_GetEntryProperties", "dvras_GetEntryProperties",
         true},
        {RAS_FN(m_pRasSetEntryProperties), "dvras_SetEntryProperties", "dvras_SetEntryProperties",
         true},
        {RAS_FN(m_pRasRenameEntry), "dvras_RenameEntry", "dvras_RenameEntry", true},
        {RAS_FN(m_pRasDeleteEntry), "dvras_DeleteEntry", "dvras_DeleteEntry", true},
        {RAS_FN(m_pRasValidateEntryName), "dvras_ValidateEntryName", "dvras_ValidateEntryName",
         true},
    };
    for (const Slot& s : table)
        Resolve(RasLibraryKind::Service, m_hRasApi32, s.slot, s.name);

    // The device function is the test for the second library. Once that is open, the other empty
    // slots with a fallback name are filled from it too.
    if (!m_pRasEnumDevices)
    {
        // An older service keeps the device and entry functions in a second library.
        if (!m_hRnaph)
        {
            m_hRnaph = platform::RasOpenLibrary(RasLibraryKind::Fallback);
            if (!m_hRnaph)
                return RASR_RAS_NOT_AVAILABLE;
            Pin(RasLibraryKind::Fallback);
        }
        for (const Slot& s : table)
            if (s.fallbackName)
                Resolve(RasLibraryKind::Fallback, m_hRnaph, s.slot, s.fallbackName);
        if (!m_pRasEnumDevices)
            return RASR_RAS_NOT_AVAILABLE;
    }
    // Checked only now, when both libraries have had their turn.
    for (const Slot& s : table)
        if (s.required && !SlotValue(s.slot))
            return RASR_RAS_NOT_AVAILABLE;

    uint32_t result = 0;
    // The handle need not belong to a line: an error such as "invalid handle" still shows that the
    // service answers. Only a fault or "service unavailable" counts as not there.
    const bool ran = ProbeStatus(m_pRasGetConnectStatus, m_hRasConn, result);
    m_dwLastRasError = result;
    if (!ran || result == kErrorServiceUnavailable)
    {
        m_bInitialized = 0;
        return RASR_RAS_NOT_AVAILABLE;
    }
    m_bInitialized = 1;
    return RASR_SUCCESS;
}

// Takes the address of the slot, not its value, because InitRAS may fill it during this very call.
// Gives 0 also when the service runs but lacks this one function.
int CUT_RAS::InitCheck(const void* slot)
{
    if (!m_bInitialized)
        InitRAS();
    return m_bInitialized && slot && SlotValue(slot) ? 1 : 0;
}

void CUT_RAS::RasDialStatus(uint32_t message, uint32_t state, uint32_t error)
{
    DialBinding& b = Binding();
    uint32_t token;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        // With both values at 0xFFFFFFFF this is no notice but an order to bind: error carries the
        // serial of the object. A serial that is not alive unbinds instead.
        if (message == 0xFFFFFFFFu && state == 0xFFFFFFFFu)
        {
            b.boundSerial = b.live.count(error) ? error : 0;
            return;
        }
        // A notice that comes this way has no token of its own and is taken as one of the running
        // dial.
        token = b.dialToken;
    }
    Deliver(token, state, error);
}

void CUT_RAS::DialNotify(void* context, DvRasConn, uint32_t state, uint32_t error)
{
    // The context is not a pointer but the token that Dial passed to the service as an integer.
    Deliver(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context)), state, error);
}

// Works in two steps under the lock, with the status message sent between them. The first stores
// the state and copies the receiver, the second sets the flags on which Dial ends its wait.
void CUT_RAS::Deliver(uint32_t token, uint32_t state, uint32_t error)
{
    DialBinding& b = Binding();
    CUT_RAS* self = nullptr;
    platform::Window* wnd = nullptr;
    int msg = 0;
    uint32_t word = 0;
    {
        std::lock_guard<std::mutex> lock(b.mutex);
        auto it = b.live.find(b.boundSerial);
        // Ends here for a notice of an earlier dial and for an object that no longer exists.
        if (token != b.dialToken || it == b.live.end())
            return;
        self = it->second;
        // Error in the upper 16 bits, state in the lower: error 2 in state 5 gives 0x00020005. The
        // full error is kept in m_dwDialError.
        word = ((error & 0xFFFF) << 16) | (state & 0xFFFF);
        self->m_dwDialState = word;
        wnd = self->m_hStatusWnd;
        msg = self->m_nStatusMsg;
    }
    // Sent without the lock: the receiver may cancel the dial or end the object.
    platform::MessageLoop* loop = platform::GetLoop();
    if (wnd && loop)
        loop->Send(wnd, static_cast<uint32_t>(msg), word,
                   static_cast<int64_t>(reinterpret_cast<intptr_t>(StateText(state))));
    std::lock_guard<std::mutex> lock(b.mutex);
    // Looked up again, since the object may be gone or another dial begun after the message was
    // sent. Until this test has passed, self must not be used.
    auto it = b.live.find(b.boundSerial);
    if (token != b.dialToken || it == b.live.end() || it->second != self)
        return;
    if (state == kStateConnected)
    {
        self->m_bConnected = 1;
        // Set last here and below, because the wait in Dial ends on it and then reads the other
        // results.
        self->m_bDialDone = 1;
    }
    else if (error != 0 || state == kStateDisconnected)
    {
        // A line that went down without an error ends the dial as well.
        self->m_bConnected = 0;
        self->m_dwDialError = error;
        self->m_bDialDone = 1;
    }
}

// Blocks until the line stands, the dial fails or it is cancelled, and hangs up unless it
// succeeded. Null for user or password keeps what the entry's stored parameters supplied; without
// an entry the number stays empty.
int CUT_RAS::Dial(platform::Window*, const char* entry, char* dialPrefix, char* user,
                  char* password, char*, int)
{
    if (!InitCheck(RAS_SLOT(m_pRasDial)))
        return OnError(RASR_RAS_NOT_AVAILABLE);

    uint32_t token;
    {
        DialBinding& b = Binding();
        std::lock_guard<std::mutex> lock(b.mutex);
        // Raised before this object is bound. The other way round, a late notice of the previous
        // dial would still have a valid token and would reach this object.
        token = ++b.dialToken;
    }
    RasDialStatus(0xFFFFFFFFu, 0xFFFFFFFFu, m_nSerial);

    // Brings down a line this object still holds, as its handle is overwritten below.
    HangUp();

    DvRasDialParams params;
    std::memset(&params, 0, sizeof params);
    params.size = DVRAS_SIZE_DIAL_PARAMS;
    // The flags are reset before the service is called, since notices may come as soon as it
    // dials. A CancelDial from before this point has no effect.
    m_bDialDone = 0;
    m_bConnected = 0;
    m_bCancel = 0;
    m_dwDialError = 0;

    const char* prefix = dialPrefix ? dialPrefix : "";
    if (entry)
    {
        GetDialEntryParams(entry, &params, nullptr);
        // Filled without a terminating zero, so that a value that was not
        // copied is told from an empty one.
        char local[128], area[10];
        std::memset(local, 1, sizeof local);
        std::memset(area, 1, sizeof area);
        if (GetEntryPhoneNumber(entry, local, sizeof local, area, sizeof area) != 0)
        {
            // Without its number the entry is not dialled at all: the
            // service would dial whatever number it has by then.
            m_dwDialError = m_dwLastRasError;
            return OnError(RASR_DIAL_ERROR);
        }
        // A number that does not fit is refused, never dialled as empty:
        // the service would then dial the entry's own number unchecked.
        if (!std::memchr(local, 0, sizeof local) || !std::memchr(area, 0, sizeof area))
            return RASR_NUMBER_REFUSED;
        // Prefix "0,", area "30" and local "123456" give "0,030123456". An area of "030" gets no
        // second zero, and an empty one none at all.
        std::string number = prefix;
        if (area[0] && area[0] != '0')
            number += "0";
        number += area;
        number += local;
        // Cut to 127 characters. The guard below reads the number back from the record, so it
        // judges the text after the cut.
        CopyText(params.phoneNumber, number.substr(0, 127).c_str());
    }

    // The guard sees what the service dials: the prefix and the number behind it.
    const std::string dialled = params.phoneNumber;
    // "0," before "030123456" gives 2, which splits the text there again. The minimum covers a
    // prefix longer than the cut text, for which substr would throw.
    const size_t prefixLength = std::min(std::strlen(prefix), dialled.size());
    if (!DialStringAllowed(dialled.substr(0, prefixLength), dialled.substr(prefixLength)))
        return RASR_NUMBER_REFUSED;

    if (user)
        CopyText(params.userName, std::string(user).substr(0, 255).c_str());
    if (password)
        CopyText(params.password, std::string(password).substr(0, 255).c_str());
    params.domain[0] = '\0';

    DvRasConn conn = 0;
    m_dwLastRasError = m_pRasDial(&params, DialNotify,
                                  reinterpret_cast<void*>(static_cast<uintptr_t>(token)), &conn);
    // The service has had the password by now, so the copy on the stack is wiped before the long
    // wait.
    std::memset(params.password, 0, sizeof params.password);
    // Kept even if the call failed, so that the HangUp below can give back a handle the service
    // handed out.
    m_hRasConn = conn;
    if (m_dwLastRasError != 0)
        m_dwDialError = m_dwLastRasError;
    else
    {
        platform::MessageLoop* loop = platform::GetLoop();
        // Messages are dispatched only on the loop's own thread; on another thread the wait just
        // sleeps between its checks.
        if (loop && !loop->IsLoopThread())
            loop = nullptr;
        int idleRounds = 0;
        while (!m_bDialDone && !m_bCancel)
        {
            // The close or quit is not dispatched here but left to the caller's loop. The dial
            // ends as not connected.
            if (loop && loop->NextIsCloseOrQuit())
                break;
            // Sleeps only when no message is waiting, so the windows stay responsive during the
            // dial.
            if (loop && loop->DispatchOne())
                continue;
            platform::SleepMs(kDialIdleSleepMs);
            if (++idleRounds % kDialStatusEveryRounds == 0 && m_hRasConn)
            {
                DvRasConnStatus status;
                std::memset(&status, 0, sizeof status);
                status.size = DVRAS_SIZE_CONN_STATUS;
                const uint32_t rc = m_pRasGetConnectStatus(m_hRasConn, &status);
                if (rc != 0 || status.state == kStateDisconnected)
                {
                    // An error that a notice has already reported is kept.
                    if (m_dwDialError == 0)
                        m_dwDialError = rc != 0 ? rc : status.error;
                    break;
                }
            }
        }
    }
    // Notices still under way belong to a finished dial from now on.
    {
        DialBinding& b = Binding();
        std::lock_guard<std::mutex> lock(b.mutex);
        // If this dial has token 7 and it is still current, it becomes 8 and late notices with 7
        // are dropped. If another object's dial has already made it 8, it must stay, or that dial
        // would lose its own notices.
        if (b.dialToken == token)
            ++b.dialToken;
    }

    // A cancel wins over a connection that came up in the same moment: the line is then taken down
    // again.
    if (m_bConnected && !m_bCancel)
        return RASR_SUCCESS;
    // A line that the hang-up could not bring down is no "not connected".
    const int hungUp = HangUp();
    const bool lineMayBeUp = hungUp != RASR_SUCCESS && hungUp != RASR_NO_HANDLE;
    // By now m_dwLastRasError may come from the hang-up; what ended the dial is in m_dwDialError.
    return OnError(lineMayBeUp || m_dwLastRasError != 0 ? RASR_DIAL_ERROR : RASR_NOT_CONNECTED);
}

// A null window turns the status messages off; the dial itself goes on as before.
int CUT_RAS::SetDialStatusCallback(platform::Window* wnd, int message)
{
    // The callback reads the receiver under the same lock.
    std::lock_guard<std::mutex> lock(Binding().mutex);
    m_hStatusWnd = wnd;
    m_nStatusMsg = message;
    return 0;
}

// Only sets a flag. The wait in Dial sees it in its next round, after a sleep of at most 50 ms if
// it is idle, and hangs up itself.
void CUT_RAS::CancelDial()
{
    m_bCancel = 1;
}

// The state and error of the last notice, packed as in Deliver.
uint32_t CUT_RAS::GetDialState()
{
    return m_dwDialState;
}

// Asks the service instead of reading m_bConnected, so a line that dropped after the dial is seen.
int CUT_RAS::IsConnected()
{
    if (!InitCheck(RAS_SLOT(m_pRasGetConnectStatus)))
        return 0;
    DvRasConnStatus status;
    std::memset(&status, 0, sizeof status);
    status.size = DVRAS_SIZE_CONN_STATUS;
    m_dwLastRasError = m_pRasGetConnectStatus(m_hRasConn, &status);
    return m_dwLastRasError == 0 && status.state == kStateConnected ? 1 : 0;
}

// The handle is forgotten only on success; after a failure it stays, so that the call can be
// repeated.
int CUT_RAS::HangUp()
{
    const int rc = HangUp(m_hRasConn);
    if (rc == 0)
        m_hRasConn = 0;
    return rc;
}

int CUT_RAS::HangUp(DvRasConn hRasConn)
{
    if (!InitCheck(RAS_SLOT(m_pRasHangUp)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    if (hRasConn == 0)
        return RASR_NO_HANDLE;
    // An error here does not end the method: whether the line is down is decided by the status
    // polls.
    m_dwLastRasError = m_pRasHangUp(hRasConn);
    if (m_pRasGetConnectStatus)
    {
        bool down = false;
        // Polls up to 21 times with 20 waits in between; there is no wait after the last one.
        for (int poll = 0; poll <= kHangUpMaxPolls; ++poll)
        {
            DvRasConnStatus status;
            std::memset(&status, 0, sizeof status);
            status.size = DVRAS_SIZE_CONN_STATUS;
            const uint32_t rc = m_pRasGetConnectStatus(hRasConn, &status);
            // An invalid handle means that the service no longer knows the line, which counts as
            // down.
            if (rc == kErrorInvalidHandle || (rc == 0 && status.state == kStateDisconnected))
            {
                down = true;
                break;
            }
            if (poll < kHangUpMaxPolls)
                platform::SleepMs(kHangUpPollMs);
            else if (m_dwLastRasError == 0)
                m_dwLastRasError = rc;
        }
        if (!down)
        {
            // The line is still up: the caller keeps the handle and may try again.
            OnError(static_cast<int>(m_dwLastRasError));
            return OnError(RASR_FAILED);
        }
        platform::SleepMs(kHangUpPollMs);
    }
    else
        platform::SleepMs(kHangUpWithoutStatusMs);
    OnError(static_cast<int>(m_dwLastRasError));
    // Reached with a line seen down even if the service reported an error, which then stays in
    // m_dwLastRasError.
    return RASR_SUCCESS;
}

DvRasConn CUT_RAS::GetRasConnHandle()
{
    return m_hRasConn;
}

// Takes over a line without hanging up the one held before. If hang-up on destroy is set, the
// destructor will bring the new one down too.
void CUT_RAS::SetRasConn(DvRasConn& hRasConn)
{
    m_hRasConn = hRasConn;
}

// Copies one record, with index counted from 0. A null list gives RASR_FAILED, so a connection
// list left null because no line stands fails this way and not as out of range.
template <typename T>
int CUT_RAS::CopyElement(const T* list, uint32_t count, T* out, uint32_t index)
{
    if (!m_bInitialized)
        return OnError(RASR_RAS_NOT_AVAILABLE);
    if (!list)
        return OnError(RASR_FAILED);
    if (index >= count)
        return OnError(RASR_INDEX_OUT_OF_RANGE);
    if (!out)
        return OnError(RASR_NULL_ARGUMENT);
    *out = list[index];
    return RASR_SUCCESS;
}

// The second call of an enumeration: the list of `elements` records, the
// first with its size field set; the list stays allocated on failure.
template <typename T, typename Fn>
int CUT_RAS::FillList(Fn enumerate, T*& list, uint32_t& count, uint32_t elements)
{
    // The caller must have deleted the old list and set count to 0. Since count is set only on
    // success, the getters treat a list from a failed call as empty.
    list = new T[elements]();
    list[0].size = sizeof(T);
    uint32_t bytes = elements * static_cast<uint32_t>(sizeof(T)), returned = 0;
    m_dwLastRasError = enumerate(list, &bytes, &returned);
    if (m_dwLastRasError != 0)
        return OnError(RASR_ENUM_FAILED);
    count = returned;
    return RASR_SUCCESS;
}

int CUT_RAS::EnumDevices()
{
    if (!InitCheck(RAS_SLOT(m_pRasEnumDevices)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    delete[] m_pDevices;
    m_pDevices = nullptr;
    m_nDevices = 0;
    uint32_t bytes = 0, count = 0;
    m_dwLastRasError = m_pRasEnumDevices(nullptr, &bytes, &count);
    // The first call yields the bytes needed. The extra record leaves room for a device added in
    // between and keeps the list from having no first element: the size of two devices gives 3
    // records, 0 bytes give 1.
    return FillList(m_pRasEnumDevices, m_pDevices, m_nDevices, bytes / DVRAS_SIZE_DEVICE + 1);
}

// 0xFFFFFFFF means that no list was fetched, as opposed to 0 for an empty one.
uint32_t CUT_RAS::GetDeviceCount()
{
    return m_bInitialized && m_pDevices ? m_nDevices : 0xFFFFFFFFu;
}

int CUT_RAS::GetDevice(DvRasDevice* out, uint32_t index)
{
    return CopyElement(m_pDevices, m_nDevices, out, index);
}

int CUT_RAS::EnumConnections()
{
    if (!InitCheck(RAS_SLOT(m_pRasEnumConnections)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    delete[] m_pConnections;
    m_pConnections = nullptr;
    m_nConnections = 0;
    uint32_t count = 0;
    {
        DvRasConnection* probe = new DvRasConnection[1]();
        probe[0].size = DVRAS_SIZE_CONNECTION;
        uint32_t bytes = DVRAS_SIZE_CONNECTION;
        // One record is enough to learn the count. An error for lack of room does not matter, as
        // the second call sets m_dwLastRasError anew.
        m_dwLastRasError = m_pRasEnumConnections(probe, &bytes, &count);
        delete[] probe;
    }
    if (count == 0)
        return RASR_SUCCESS;
    // One more than counted: a line may come up between the two calls.
    return FillList(m_pRasEnumConnections, m_pConnections, m_nConnections, count + 1);
}

uint32_t CUT_RAS::GetConnectionCount()
{
    // Needs no list, unlike the other two counts: EnumConnections leaves it null when no line
    // stands, and the answer is then 0.
    return m_bInitialized ? m_nConnections : 0xFFFFFFFFu;
}

int CUT_RAS::GetConnection(DvRasConnection* out, uint32_t index)
{
    return CopyElement(m_pConnections, m_nConnections, out, index);
}

int CUT_RAS::GetConnectionData(CONNECTION_DATA* out, uint32_t index)
{
    DvRasConnection conn;
    // The index is checked first, so a bad one is reported even when out is null.
    const int rc = GetConnection(&conn, index);
    if (rc != RASR_SUCCESS)
        return rc;
    if (!out)
        return OnError(RASR_NULL_ARGUMENT);
    std::snprintf(out->szEntryName, sizeof out->szEntryName, "%.255s", conn.entryName);
    out->hRasConn = conn.handle;
    return RASR_SUCCESS;
}

int CUT_RAS::GetConnectionPhoneNumber(DvRasConn hRasConn, char* out, long len)
{
    if (!InitCheck(RAS_SLOT(m_pRasGetConnectStatus)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    if (!out)
        return OnError(RASR_NULL_ARGUMENT);
    if (hRasConn == 0)
        return RASR_NO_HANDLE;
    DvRasConnStatus status;
    std::memset(&status, 0, sizeof status);
    status.size = DVRAS_SIZE_CONN_STATUS;
    m_dwLastRasError = m_pRasGetConnectStatus(hRasConn, &status);
    if (m_dwLastRasError == kErrorInvalidHandle)
        return RASR_NO_HANDLE;
    if (m_dwLastRasError != 0)
        return OnError(RASR_FAILED);
    // The field may be full without a terminating zero, so the search stops at its end.
    const size_t length = strnlen(status.phoneNumber, sizeof status.phoneNumber);
    // The zero needs a place as well: a number of 11 characters takes a len of at least 12.
    if (static_cast<long>(length) >= len)
        return RASR_BUFFER_TOO_SMALL;
    std::memcpy(out, status.phoneNumber, length);
    out[length] = '\0';
    return RASR_SUCCESS;
}

int CUT_RAS::EnumEntries()
{
    if (!InitCheck(RAS_SLOT(m_pRasEnumEntries)))
        return OnError(RASR_RAS_NOT_AVAILABLE);
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nEntries = 0;
    uint32_t bytes = DVRAS_SIZE_ENTRY_NAME, count = 0;
    {
        DvRasEntryName* probe = new DvRasEntryName[1]();
        probe[0].size = DVRAS_SIZE_ENTRY_NAME;
        // Called with room for one record to learn the size of the whole list in bytes, from which
        // the record count below is worked out.
        m_dwLastRasError = m_pRasEnumEntries(probe, &bytes, &count);
        delete[] probe;
    }
    return FillList(m_pRasEnumEntries, m_pEntries, m_nEntries, bytes / DVRAS_SIZE_ENTRY_NAME + 1);
}

// Valid indexes for GetEntry run from 0 to this value minus 1, unless it is 0xFFFFFFFF for no
// list.
uint32_t CUT_RAS::GetEntryCount()
{
    return m_bInitialized && m_pEntries ? m_nEntries : 0xFFFFFFFFu;
}

int CUT_RAS::GetEntry(DvRasEntryName* out, uint32_t index)
{
    return CopyElement(m_pEntries, m_nEntries, out, index);
}

int CUT_RAS::GetEntryName(char* out, uint32_t index)
{
    DvRasEntryName name;
    const int rc = GetEntry(&name, index);
    if (rc != RASR_SUCCESS)
        return rc;
    if (!out)
        return RASR_FAILED;
    std::strcpy(out, name.name);
    return RASR_SUCCESS;
}

// The code of the latest service call that recorded one. The next call may replace it, so read it
// straight after the failure.
uint32_t CUT_RAS::GetLastRASError()
{
    return m_dwLastRasError;
}

// Returns 1 with the four values filled in, or 0 with them untouched. The figures are those of the
// line this object holds, from Dial or SetRasConn.
int CUT_RAS::GetStatistics(uint32_t& sent, uint32_t& received, uint32_t& bitsPerSecond,
                           uint32_t& durationMs)
{
    if (platform::GetWindowsVersion().major != 5)
        return 0;
    // Can refuse although the service runs, because the statistics function is optional in
    // InitRAS.
    if (!InitCheck(RAS_SLOT(m_pRasGetConnectionStatistics)))
        return 0;
    DvRasStatistics stats;
    std::memset(&stats, 0, sizeof stats);
    stats.size = DVRAS_SIZE_STATISTICS;
    m_dwLastRasError = m_pRasGetConnectionStatistics(m_hRasConn, &stats);
    if (m_dwLastRasError != 0)
        return 0;
    sent = stats.bytesSent;
    received = stats.bytesReceived;
    bitsPerSecond = stats.bitsPerSecond;
    durationMs = stats.connectDurationMs;
    return 1;
}
