/*
 * Checks that a SIGTERM or a call of Notify reaches the window as one kMsgQueryEndSession. The
 * signal's message arrives when the loop next waits, while Notify delivers before it returns. Both
 * share the ended state, so whichever comes second sends nothing. The default SIGTERM action is
 * back after the first signal, and also once the watch is destroyed.
 */
#include "platform/loop/SessionEnd.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/MessageLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace platform;

namespace
{
class Target : public Window
{
  public:
    int64_t OnMessage(uint32_t msg, uint64_t, int64_t) override
    {
        messages.push_back(msg);
        return 1;
    }
    std::vector<uint32_t> messages;
};

void (*TermHandler())(int)
{
    // A sigaction call with a null new action only reads the current handler and changes nothing.
    struct sigaction now = {};
    ::sigaction(SIGTERM, nullptr, &now);
    return now.sa_handler;
}
} // namespace

TEST(SessionEnd, SigtermReachesTheWindowOnTheLoopAsTheSessionsEnd)
{
    FakeClock clock;
    HeadlessLoop loop;
    Target target;
    {
        SessionEnd watch(loop, target);
        EXPECT_NE(TermHandler(), SIG_DFL);
        // raise returns after the handler has run, so the empty list below shows that the handler
        // itself dispatched nothing.
        ASSERT_EQ(0, ::raise(SIGTERM)) << "the process lives on";
        EXPECT_TRUE(target.messages.empty()) << "not inside the signal handler";
        loop.Wait(10);
        EXPECT_EQ(target.messages, std::vector<uint32_t>{kMsgQueryEndSession});
        EXPECT_TRUE(watch.Ended());
        EXPECT_EQ(TermHandler(), SIG_DFL) << "a second SIGTERM ends the program";

        // the desktop's notice after the signal: the session ends once
        watch.Notify();
        loop.Wait(10);
        EXPECT_EQ(target.messages.size(), 1u);
    }
    EXPECT_EQ(TermHandler(), SIG_DFL);
}

TEST(SessionEnd, TheDesktopsNoticeIsHandledAtOnceAndTheHandlerGoesWithTheWatch)
{
    FakeClock clock;
    HeadlessLoop loop;
    Target target;
    {
        SessionEnd watch(loop, target);
        EXPECT_FALSE(watch.Ended());
        watch.Notify();
        EXPECT_EQ(target.messages, std::vector<uint32_t>{kMsgQueryEndSession})
            << "sent, not queued";
        watch.Notify();
        EXPECT_EQ(target.messages.size(), 1u);
    }
    EXPECT_EQ(TermHandler(), SIG_DFL);
}
