#pragma once
#include "platform/loop/Window.h"

#include <functional>

namespace platform
{
class MessageLoop;
}

// The system's request to end the program (SIGTERM, as at the end of a
// desktop session) reaches the loop's thread as a message while the object
// lives, and there calls `onEnd`; before and after, the signal ends the
// program as it would without.
class CEndSignal : public platform::Window
{
  public:
    CEndSignal(platform::MessageLoop& loop, std::function<void()> onEnd);
    ~CEndSignal() override;
    CEndSignal(const CEndSignal&) = delete;
    CEndSignal& operator=(const CEndSignal&) = delete;

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;

  private:
    platform::MessageLoop& m_loop;
    std::function<void()> m_onEnd;
};
