/*
 * Runs the time check of one connection on a worker thread. RequestSync posts a message, ClockTask
 * picks it up, and a Synchronisation loads the server list, asks up to four times over UDP,
 * compares the clocks, sets the computer's clock if needed, saves the list and sends the result to
 * the owner window. The thread object and the task share one Shared block, which carries no lock,
 * so it has to be filled before Start. A close request ends the wait for a reply within about 50
 * ms, and then neither a result nor the changed list leaves the thread.
 */
#include "clock/TimeServerThread.h"

#include "clock/SntpSocket.h"
#include "clock/TimeServerList.h"
#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"
#include "platform/loop/WorkerThread.h"
#include "platform/sys/ClockSetter.h"
#include "settings/Settings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

namespace
{
constexpr double kSecondsPerDay = 86400.0;
constexpr size_t kRequestBytes = 48;
constexpr size_t kReceiveBytes = 68;
constexpr uint32_t kWaitSliceMs = 50;   // how soon a close request ends a wait
constexpr uint32_t kIdleWaitMs = 60000; // between looks at the stop mark
constexpr int kSettleChecks = 100;
constexpr uint32_t kSettleStepMs = 10;
constexpr uint32_t kMsgStoreLastNtpConnect = platform::kMsgUser + 1;

int64_t UnixSecondsNow()
{
    return std::llround(platform::UnixSecondsFromDate(platform::GetClock().UtcNow()));
}

// Writes "LastNtpConnect" on the user-interface thread, where the settings
// object is used.
class SettingsWriter : public platform::Window
{
  public:
    explicit SettingsWriter(CSettings* settings) : m_pSettings(settings) {}
    int64_t OnMessage(uint32_t msg, uint64_t, int64_t lParam) override
    {
        if (msg == kMsgStoreLastNtpConnect && m_pSettings)
            m_pSettings->SetLastNtpConnect(static_cast<int>(lParam));
        return 0;
    }

  private:
    CSettings* m_pSettings;
};
} // namespace

// Held by shared_ptr from both the thread object and its task, so the task's copy keeps it alive
// for as long as the task exists. The owner is a plain pointer and must outlive the thread.
struct CTimeServerThread::Shared
{
    platform::Window* owner = nullptr;
    std::string folder;
    uint16_t port = CSntpSocket::kPort;
    uint32_t timeoutMs = kReplyTimeoutMs;
    Chooser chooser = &CTimeServerThread::RandomChoice;
    SettingsWriter writer{nullptr};
    std::shared_ptr<CTimeServerBans> bans;
    explicit Shared(CSettings* settings) : writer(settings) {}
};

namespace
{
using Shared = CTimeServerThread::Shared;

// One synchronisation, run on the clock thread.
class Synchronisation
{
  public:
    Synchronisation(Shared& shared, platform::WorkerContext& context)
        : m_shared(shared), m_context(context), m_list(shared.folder)
    {
    }

    // False when a close request ended it (then nothing is reported).
    bool Run()
    {
        if (!m_list.Load() || m_list.Entries().empty())
            return Finish(CTimeServerThread::kFailed);
        for (;;)
        {
            // An empty outcome means either a failed server or a close request; m_closed tells
            // them apart and is looked at first, so that a close isn't counted against the server.
            const auto outcome = Ask();
            if (m_closed)
                return false;
            if (outcome)
                return Finish(*outcome);
            if (++m_attempts >= CTimeServerThread::kMaxAttempts)
                return Finish(CTimeServerThread::kFailed);
            CountFailure();
        }
    }

    bool Closed() const { return m_closed; }

  private:
    using Outcome = std::optional<CTimeServerThread::Result>;

    // The result of the exchange, or nothing when the server failed.
    Outcome Ask()
    {
        const int count = static_cast<int>(m_list.Entries().size());
        m_index = m_attempts < CTimeServerThread::kPreferredServers
                      ? m_attempts
                      : m_shared.chooser(m_attempts, count);
        // Catches a list with one server, where attempt 1 would ask position 1, and a draw equal
        // to count, which RandomChoice can return.
        if (m_index < 0 || m_index >= count)
            m_index = count - 1;
        // a server that waved us off is passed over for the next in the list
        for (int step = 0; step < count && IsBanned(m_index); ++step)
            m_index = (m_index + 1) % count;
        // Still banned after count steps means the search has come full circle, so no server is
        // left to ask.
        if (IsBanned(m_index))
            return {};
        const std::string& host = m_list.Entries()[m_index].host;
        CSntpSocket socket;
        if (!socket.Create() || !socket.Connect(host, m_shared.port))
            return {};
        // 0x1B is binary 00 011 011: no leap warning, protocol version 3, mode 3 for a client. The
        // remaining bytes are zero.
        uint8_t request[kRequestBytes] = {0x1B};
        const CNtpTimestamp sent = CNtpTimestamp::Now();
        // Bytes 40 to 47 hold the transmit time. A server copies it into the originate field,
        // which Parse compares with sent to recognise the answer.
        sent.ToWire(request + 40);
        if (!socket.Send(request, sizeof request))
            return {};
        // One deadline for the whole exchange, on the steady clock: datagrams that are passed over
        // don't extend it, and neither does a change of the system time.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_shared.timeoutMs);
        for (;;)
        {
            if (!AwaitReply(socket, deadline))
                return {};
            uint8_t answer[kReceiveBytes] = {};
            // Taken before the datagram is read, to be near its arrival; a later time would
            // lengthen the measured delay and shift the offset by half as much.
            const CNtpTimestamp destination = CNtpTimestamp::Now();
            const int got = socket.Receive(answer, sizeof answer);
            if (got < 0)
                return {}; // the server's port is closed, say
            // Anyone can send a datagram to our port: one that is no answer to
            // our request is passed over, so a flood of them cannot hide the
            // server's own.
            CNtpReply reply;
            bool kissOfDeath = false;
            if (CNtpReply::Parse(answer, static_cast<size_t>(got), sent, destination, reply,
                                 &kissOfDeath))
                return Judge(reply.Offset());
            if (kissOfDeath)
            {
                m_shared.bans->Ban(host);
                return {};
            }
        }
    }

    bool IsBanned(int index) const
    {
        return m_shared.bans->IsBanned(m_list.Entries()[static_cast<size_t>(index)].host);
    }

    // Blocks until the socket is readable or the deadline is past, looking
    // for a close request between short waits.
    bool AwaitReply(CSntpSocket& socket, std::chrono::steady_clock::time_point deadline)
    {
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            // With 120 ms left the waits are about 50, 50 and 20 ms, with a look for a close
            // request after each.
            const auto slice = std::min<int64_t>(left.count(), kWaitSliceMs);
            if (socket.WaitReadable(static_cast<uint32_t>(slice)))
                return true;
            platform::ThreadMessage message;
            if (m_context.StopRequested() ||
                (m_context.Peek(message) && message.msg == platform::kMsgClose))
            {
                m_closed = true;
                return false;
            }
        }
    }

    // The computer's clock against the server's, both in absolute time: the
    // zone the computer shows its time in plays no part.
    CTimeServerThread::Result Judge(double offset)
    {
        // The offset is server minus computer, so adding it to the present time gives the
        // server's. The target is a fixed moment, while isRight reads the clock anew at each call.
        const CNtpTimestamp server = CNtpTimestamp::Now().Plus(offset);
        const double target = server.ToUtcDate();
        const auto isRight = [target]
        {
            // Dates count in days: a difference of 0.0005 is 43.2 s and passes, 0.0006 is 51.84 s
            // and doesn't.
            return std::fabs(platform::GetClock().UtcNow() - target) * kSecondsPerDay <=
                   CTimeServerThread::kToleranceSeconds;
        };
        if (isRight())
            return CTimeServerThread::kClockRight;
        // a server time before 1970 or too far ahead is not believed
        const double latest = platform::UnixSecondsFromDate(platform::MakeDate(2037, 2, 1));
        const double serverSeconds = static_cast<double>(UnixSecondsNow()) + offset;
        if (serverSeconds <= 0.0 || serverSeconds >= latest)
            return CTimeServerThread::kClockRight;
        m_offset = offset;
        if (!SetClock(server))
            return CTimeServerThread::kSetFailed;
        bool settled = false;
        // Gives the new time up to 100 checks, 10 ms apart, to show in the clock, about a second
        // in all. If it doesn't, the same time is set once more, and the result of that second
        // call is not looked at.
        for (int check = 0; check < kSettleChecks && !settled; ++check)
        {
            settled = isRight();
            if (!settled)
                platform::SleepMs(kSettleStepMs);
        }
        if (!settled)
            SetClock(server);
        platform::AnnounceTimeChange();
        return CTimeServerThread::kClockSet;
    }

    static bool SetClock(const CNtpTimestamp& server)
    {
        CNtpCalendar utc = server.ToUtc();
        utc.millisecond = 0;
        return platform::GetClockSetter().SetUtcTime(
            platform::MakeDate(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second));
    }

    void CountFailure()
    {
        auto& entries = m_list.Entries();
        // the preferred servers are never counted nor dropped
        if (m_index < CTimeServerThread::kPreferredServers ||
            m_index >= static_cast<int>(entries.size()))
            return;
        // The count goes up first: from 25 it becomes 26 and the server is dropped. Entries 0 and
        // 1 are never erased, so the list can't run empty between attempts.
        if (++entries[static_cast<size_t>(m_index)].failures > CTimeServerThread::kMaxFailures)
            entries.erase(entries.begin() + m_index);
    }

    bool Finish(CTimeServerThread::Result result)
    {
        // kSetFailed counts as a successful exchange here, as the server did answer: the time is
        // stored and the failures are cleared, though the owner is told kTimeServerFailed.
        if (result != CTimeServerThread::kFailed)
        {
            if (platform::MessageLoop* loop = platform::GetLoop())
                loop->Send(&m_shared.writer, kMsgStoreLastNtpConnect, 0, UnixSecondsNow());
            if (m_index >= 0 && m_index < static_cast<int>(m_list.Entries().size()))
                m_list.Entries()[static_cast<size_t>(m_index)].failures = 0;
        }
        // Saved before the owner is told, so the write has been tried by the time the result
        // arrives.
        m_list.Save();
        char text[64] = "0.0";
        uint64_t code = kTimeServerFailed;
        if (result == CTimeServerThread::kClockSet)
        {
            code = kTimeServerClockSet;
            std::snprintf(text, sizeof text, "%.4f", m_offset);
        }
        else if (result == CTimeServerThread::kClockRight)
            code = kTimeServerClockRight;
        // The text is a buffer on this stack, so the window has to copy it while it handles the
        // message.
        if (platform::MessageLoop* loop = platform::GetLoop(); loop && m_shared.owner)
            loop->Send(m_shared.owner, MYWM_TIMESERVER, code, reinterpret_cast<int64_t>(text));
        return true;
    }

    Shared& m_shared;
    platform::WorkerContext& m_context;
    CTimeServerList m_list;
    int m_attempts = 0;
    int m_index = -1;
    double m_offset = 0.0;
    bool m_closed = false;
};

class ClockTask : public platform::WorkerTask
{
  public:
    explicit ClockTask(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    int Run(platform::WorkerContext& context) override
    {
        while (!context.StopRequested())
        {
            platform::ThreadMessage message;
            if (!context.Wait(message, kIdleWaitMs))
                continue;
            if (message.msg == platform::kMsgClose)
                break;
            if (message.msg == MYWM_TIMESERVER && message.wParam == kTimeServerStart)
            {
                Synchronisation sync(*m_shared, context);
                if (!sync.Run())
                    break;
            }
        }
        return 0;
    }

  private:
    std::shared_ptr<Shared> m_shared;
};
} // namespace

void CTimeServerBans::Ban(const std::string& host)
{
    std::lock_guard lock(m_mutex);
    m_hosts.insert(host);
}

bool CTimeServerBans::IsBanned(const std::string& host) const
{
    std::lock_guard lock(m_mutex);
    return m_hosts.count(host) != 0;
}

CTimeServerThread::CTimeServerThread(platform::Window* owner, std::string installFolder,
                                     CSettings* settings, std::shared_ptr<CTimeServerBans> bans)
    : m_shared(std::make_shared<Shared>(settings)),
      m_thread(std::make_unique<platform::WorkerThread>("clock"))
{
    m_shared->bans = bans ? std::move(bans) : std::make_shared<CTimeServerBans>();
    m_shared->owner = owner;
    m_shared->folder = std::move(installFolder);
    m_shared->port = CSettings::GetServer(platform::servers::kTimeServers).port;
}

CTimeServerThread::~CTimeServerThread()
{
    Stop(platform::WorkerThread::kDefaultStopMs);
}

void CTimeServerThread::SetReplyTimeout(uint32_t ms)
{
    m_shared->timeoutMs = ms;
}

// The function must not be empty: from the third attempt on it is called without a check.
void CTimeServerThread::SetChooser(Chooser chooser)
{
    m_shared->chooser = std::move(chooser);
}

bool CTimeServerThread::Start()
{
    return m_thread->Start(std::make_unique<ClockTask>(m_shared));
}

void CTimeServerThread::RequestSync()
{
    m_thread->Post(MYWM_TIMESERVER, kTimeServerStart, 0);
}

bool CTimeServerThread::Stop(uint32_t timeoutMs)
{
    // Wakes an idle Wait, and is noticed by AwaitReply after its current slice.
    m_thread->Post(platform::kMsgClose, 0, 0);
    return m_thread->Stop(timeoutMs);
}

// The drawn r runs from 0 to 32767. With 10 servers 16384 gives 5 and 32767 gives 10, one past the
// end, which Ask brings back to 9. The 64-bit product keeps lists of more than 65,538 entries from
// overflowing.
int CTimeServerThread::RandomChoice(int, int count)
{
    std::minstd_rand random(static_cast<unsigned>(UnixSecondsNow()));
    random();
    const auto r = static_cast<int>(random() % 32768);
    return static_cast<int>(static_cast<int64_t>(r) * count / 32767);
}

std::unique_ptr<CClockThread> CTimeServerThreadFactory::Create(platform::Window* owner,
                                                               const std::string& installFolder)
{
    // The same m_bans goes to each thread made here, so a ban outlives the connection in which it
    // was earned.
    return std::make_unique<CTimeServerThread>(owner, installFolder, m_pSettings, m_bans);
}
