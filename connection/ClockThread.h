#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class Window;
}

// The clock thread of one connection: asked for one synchronisation, it
// reports to its owner window with MYWM_TIMESERVER.
class CClockThread
{
  public:
    virtual ~CClockThread() = default;
    // False when the thread cannot run.
    virtual bool Start() = 0;
    // Starts one synchronisation.
    virtual void RequestSync() = 0;
    // Asks the thread to end and waits up to timeoutMs for it; true when it
    // ended. A thread is never killed.
    virtual bool Stop(uint32_t timeoutMs) = 0;
};

// Makes the clock thread of each connection.
class CClockThreadFactory
{
  public:
    virtual ~CClockThreadFactory() = default;
    virtual std::unique_ptr<CClockThread> Create(platform::Window* owner,
                                                 const std::string& installFolder) = 0;
};
