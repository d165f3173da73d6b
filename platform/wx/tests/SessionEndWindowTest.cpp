// The desktop's end of the session reaches the program's window through the
// toolkit, as a SIGTERM does, and the toolkit's own closing of every window
// stays out of it.
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"
#include "platform/wx/WxSessionEnd.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{
using namespace platform::test;

class Target : public platform::Window
{
  public:
    int64_t OnMessage(uint32_t msg, uint64_t, int64_t) override
    {
        messages.push_back(msg);
        return 1;
    }
    std::vector<uint32_t> messages;
};

class SessionEndWindowTest : public WindowTest
{
};
} // namespace

TEST_F(SessionEndWindowTest, TheDesktopsQueryAndEndOfTheSessionReachTheWindowOnce)
{
    Target target;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Fenster");
    frame->Show();
    bool closedByToolkit = false;
    frame->Bind(wxEVT_CLOSE_WINDOW,
                [&](wxCloseEvent& event)
                {
                    closedByToolkit = true;
                    event.Veto();
                });
    {
        platform::WxSessionEnd sessionEnd(Loop(), target);
        for (wxEventType type : {wxEVT_QUERY_END_SESSION, wxEVT_END_SESSION})
        {
            wxCloseEvent event(type);
            event.SetCanVeto(type == wxEVT_QUERY_END_SESSION);
            wxTheApp->ProcessEvent(event);
            EXPECT_FALSE(event.GetVeto());
        }
        EXPECT_EQ(target.messages, std::vector<uint32_t>{platform::kMsgQueryEndSession});
        EXPECT_TRUE(sessionEnd.Ended());
        EXPECT_FALSE(closedByToolkit) << "the program ends by its own forced exit";
    }
    // gone with the object: the toolkit's own handling again, and SIGTERM's default
    struct sigaction now = {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    frame->Destroy();
}

TEST_F(SessionEndWindowTest, ASigtermReachesTheWindowOnTheToolkitsLoop)
{
    Target target;
    platform::WxSessionEnd sessionEnd(Loop(), target);
    ASSERT_EQ(0, ::raise(SIGTERM));
    EXPECT_TRUE(RunUntil([&] { return !target.messages.empty(); }, 5000));
    EXPECT_EQ(target.messages, std::vector<uint32_t>{platform::kMsgQueryEndSession});
}
