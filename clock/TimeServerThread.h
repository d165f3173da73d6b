#pragma once
#include "clock/NtpTimestamp.h"
#include "connection/ClockThread.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class CSettings;

// The time servers that waved the program off with a kiss-of-death: none
// of them is asked again in this run. Shared by the clock threads of one run.
class CTimeServerBans
{
  public:
    void Ban(const std::string& host);
    bool IsBanned(const std::string& host) const;

  private:
    mutable std::mutex m_mutex;
    std::set<std::string> m_hosts;
};

namespace platform
{
class WorkerThread;
}

// The clock thread of one connection: asked with MYWM_TIMESERVER /
// kTimeServerStart, it asks the servers of "timeserver.srv" by SNTP and,
// when the computer's clock is more than 45 seconds off the server's (both
// in absolute time, whatever zone the computer shows), sets it. The result
// goes to the owner window as a sent MYWM_TIMESERVER; the time of a
// successful check goes to "LastNtpConnect" on the user-interface thread,
// so the thread never touches the settings object itself.
class CTimeServerThread : public CClockThread
{
  public:
    static constexpr uint32_t kReplyTimeoutMs = 5000;
    static constexpr int kMaxAttempts = 4;
    static constexpr double kToleranceSeconds = 45.0;
    static constexpr int kMaxFailures = 25;
    static constexpr int kPreferredServers = 2;

    // Internal results; the owner sees them as kTimeServerClockSet, ...
    enum Result
    {
        kFailed = 0,
        kClockRight = 1,
        kClockSet = 2,
        kSetFailed = 3
    };

    // Which list position the attempt asks (attempts 0 and 1 are the
    // preferred servers); the default draws at random from the third on.
    using Chooser = std::function<int(int attempt, int count)>;

    // Without bans of its own run the thread keeps its own.
    CTimeServerThread(platform::Window* owner, std::string installFolder, CSettings* settings,
                      std::shared_ptr<CTimeServerBans> bans = nullptr);
    ~CTimeServerThread() override;

    // Before Start: the wait for each reply, and the choice of servers.
    void SetReplyTimeout(uint32_t ms);
    void SetChooser(Chooser chooser);

    bool Start() override;
    void RequestSync() override;
    bool Stop(uint32_t timeoutMs) override;

    // Seeded with the current time, the second number drawn, scaled to the list.
    static int RandomChoice(int attempt, int count);

    struct Shared;

  private:
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<platform::WorkerThread> m_thread;
};

// Makes the clock thread of each connection; "LastNtpConnect" goes to the
// settings object given here.
class CTimeServerThreadFactory : public CClockThreadFactory
{
  public:
    explicit CTimeServerThreadFactory(CSettings* settings) : m_pSettings(settings) {}
    std::unique_ptr<CClockThread> Create(platform::Window* owner,
                                         const std::string& installFolder) override;

  private:
    CSettings* m_pSettings;
    std::shared_ptr<CTimeServerBans> m_bans = std::make_shared<CTimeServerBans>();
};
