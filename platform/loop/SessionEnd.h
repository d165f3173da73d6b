#pragma once
#include "platform/loop/LoopExport.h"
#include "platform/loop/Window.h"

namespace platform
{
class MessageLoop;

// The end of the user's session as it reaches a program here: SIGTERM (what
// a logout or a shut-down sends every program) and the desktop's own notice
// (Notify, from the toolkit's session management). Either is sent to the
// target window as kMsgQueryEndSession on the loop's thread, the message a
// program gets when the session ends, so it stores what it must and ends.
//
// One watch per process: while it lives it owns the process's SIGTERM
// handler; its end restores the default action.
class PLATFORM_LOOP_API SessionEnd : public Window
{
  public:
    SessionEnd(MessageLoop& loop, Window& target);
    ~SessionEnd() override;

    // The desktop says the session ends: the target hears it at once.
    void Notify();
    // Whether the session's end has been delivered.
    bool Ended() const { return m_bEnded; }

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;

  private:
    MessageLoop& m_loop;
    Window& m_target;
    int m_readFd = -1;
    bool m_bEnded = false;
};
} // namespace platform
