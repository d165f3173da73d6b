#pragma once
#include "platform/loop/LoopExport.h"

#include <cstdint>

namespace platform
{
// The receiving end of messages and timers: the core's dialog classes derive
// from it. All calls come on the user-interface thread of the loop.
class PLATFORM_LOOP_API Window
{
  public:
    Window() = default;
    // Drops the window's timers, queued messages and socket watches from
    // every loop, and answers a send still waiting for it with 0.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    virtual int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
    {
        (void)msg;
        (void)wParam;
        (void)lParam;
        return 0;
    }
    virtual void OnTimer(uint32_t id) { (void)id; }
};
} // namespace platform
