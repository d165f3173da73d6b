#pragma once
#include "platform/loop/LoopExport.h"

#include "platform/loop/QueuedLoop.h"

#include <cstdint>

namespace platform
{
// The loop without a toolkit: driven by the platform clock. With the system
// clock it really waits (poll() on a wake-up fd and the watched sockets);
// with a FakeClock a wait advances the fake time from one due timer to the
// next, so tests see the timers fire in order without waiting.
class PLATFORM_LOOP_API HeadlessLoop : public QueuedLoop
{
  public:
    // The constructing thread becomes the loop's thread.
    HeadlessLoop();
    ~HeadlessLoop() override;

    void PumpPending() override;
    bool DispatchOne() override;
    void Wait(uint32_t ms) override;
    int Run() override;

  private:
    DALVANO_HIDDEN void PumpPass();
    // Blocks until something is pending, a timer falls due or untilTick
    // (UINT64_MAX: no limit) is reached; for Run also until Quit.
    DALVANO_HIDDEN void Block(uint64_t untilTick, bool forRun);
};
} // namespace platform
