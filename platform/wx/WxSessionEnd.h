#pragma once
#include "platform/loop/SessionEnd.h"

class wxCloseEvent;

namespace platform
{
class MessageLoop;
class Window;

// The end of the user's session for a program on the toolkit: SIGTERM (as
// SessionEnd) and the desktop's session manager, whose query and end of the
// session the toolkit hands the application object; each reaches the target
// window once as kMsgQueryEndSession, before the toolkit's own handling,
// which would close the windows one by one as if the user did. Nothing is
// vetoed: the program stores what it must and ends. The toolkit must be
// set up first.
class WxSessionEnd
{
  public:
    WxSessionEnd(MessageLoop& loop, Window& target);
    ~WxSessionEnd();
    WxSessionEnd(const WxSessionEnd&) = delete;
    WxSessionEnd& operator=(const WxSessionEnd&) = delete;

    bool Ended() const { return m_watch.Ended(); }

  private:
    void OnSessionEnd(wxCloseEvent& event);

    SessionEnd m_watch;
};
} // namespace platform
