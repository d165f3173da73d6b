/*
 * Exercises the message loop through a small recording window: timers, posted and sent messages,
 * calls from other threads, watched sockets and the toolkit's modal dialogs. The recorder writes
 * down what the loop delivers and then runs a callback that a test may set, so a test can kill
 * timers, quit or wait again from inside a handler. The tests then compare the log, the exit code
 * of Run or the answer of a Send. Time is real, so the expected orders rest on gaps of tens of
 * milliseconds between events.
 */
#include "platform/wx/WxMessageLoop.h"

#include "platform/base/Clock.h"
#include "platform/loop/Window.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace
{
// Records "t<id>" for timers and "m<msg>:<wParam>" for messages.
class Recorder : public Window
{
  public:
    explicit Recorder(MessageLoop& loop) : m_loop(loop) {}

    void OnTimer(uint32_t id) override
    {
        log.push_back("t" + std::to_string(id));
        // The timer is killed before the callback runs. A callback may wait or open a dialog, and
        // a timer still armed could tick again inside it.
        if (oneShot.count(id))
            m_loop.KillTimer(this, id);
        if (onTimer)
            onTimer(id);
    }
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        // Logged before the callback, so messages handled in a nested wait stand after the one
        // that began the wait.
        log.push_back("m" + std::to_string(msg) + ":" + std::to_string(wParam));
        if (onMessage)
            onMessage(msg, wParam, lParam);
        // The doubled wParam shows a sender that the handler really ran: 21 comes back as 42,
        // while a send that found no window gives 0.
        return static_cast<int64_t>(wParam) * 2;
    }

    std::vector<std::string> log;
    std::set<uint32_t> oneShot;
    std::function<void(uint32_t)> onTimer;
    std::function<void(uint32_t, uint64_t, int64_t)> onMessage;

  private:
    MessageLoop& m_loop;
};

using WxMessageLoopTest = platform::test::WindowTest;
} // namespace

TEST_F(WxMessageLoopTest, TimersFireInDueOrderAndAPeriodicOneAgainFromItsTick)
{
    Recorder w(Loop());
    w.oneShot = {1, 2};
    Loop().SetTimer(&w, 1, 300);
    Loop().SetTimer(&w, 2, 100);
    Loop().SetTimer(&w, 3, 200); // periodic
    Loop().SetTimer(&w, 4, 20);
    Loop().SetTimer(&w, 4, 500); // re-armed before its first tick: only the new interval counts
    const uint64_t start = TickMs();
    // Ticks due at 100 (t2), 200 (t3), 300 (t1), 400 (t3), 500 (t4) and 600 (t3). The wait ends at
    // 700, midway between the last of these and the next t3 at 800.
    Loop().Wait(700);
    EXPECT_GE(TickMs() - start, 700u);
    EXPECT_EQ(w.log, (std::vector<std::string>{"t2", "t3", "t1", "t3", "t4", "t3"}));
    EXPECT_FALSE(Loop().KillTimer(&w, 1)) << "killed by its handler";
    EXPECT_TRUE(Loop().KillTimer(&w, 3));
    EXPECT_TRUE(Loop().KillTimer(&w, 4));
    w.log.clear();
    // Timer 3 would have been due again about 100 ms into this wait, so an empty log shows that
    // the kill took hold.
    Loop().Wait(250);
    EXPECT_TRUE(w.log.empty());
}

TEST_F(WxMessageLoopTest, PostedMessagesComeInOrderAndNotAfterTheWindowIsGone)
{
    Recorder w(Loop());
    EXPECT_TRUE(Loop().Post(&w, kMsgUser + 1, 1, 0));
    EXPECT_TRUE(Loop().Post(&w, kMsgUser + 2, 2, 0));
    EXPECT_TRUE(w.log.empty()) << "posting never dispatches";
    EXPECT_EQ(Loop().Send(&w, kMsgUser + 3, 21, 0), 42) << "a send on the loop thread runs at once";
    Loop().PumpPending();
    // The send stands first although it was made last: it ran at once, while the two posts stayed
    // queued until the pump.
    EXPECT_EQ(w.log, (std::vector<std::string>{"m1027:21", "m1025:1", "m1026:2"}));

    auto gone = std::make_unique<Recorder>(Loop());
    Loop().Post(gone.get(), kMsgUser, 7, 0);
    // The window now goes with a message queued and a 1 ms timer armed. The wait of 20 ms gives
    // both the time to come due.
    Loop().SetTimer(gone.get(), 1, 1);
    gone.reset();
    Loop().Wait(20); // would touch freed memory if anything were left
    EXPECT_FALSE(Loop().Post(nullptr, kMsgUser, 0, 0));
}

TEST_F(WxMessageLoopTest, ANestedWaitDispatchesOtherTimersButNotAKilledOwnOne)
{
    Recorder w(Loop());
    int depth = 0;
    int maxDepth = 0;
    int others = 0;
    w.onTimer = [&](uint32_t id)
    {
        if (id == 13)
        {
            ++others;
            return;
        }
        maxDepth = std::max(maxDepth, ++depth);
        // Without the kill, timer 12 would be due again 50 ms into the nested wait, and its
        // handler would enter itself and raise maxDepth to 2.
        Loop().KillTimer(&w, 12);
        Loop().Wait(350);
        Loop().SetTimer(&w, 12, 1000);
        --depth;
    };
    Loop().SetTimer(&w, 12, 50);
    Loop().SetTimer(&w, 13, 100);
    Loop().Wait(80); // enters timer 12 at 50 and waits nested until 400
    EXPECT_EQ(maxDepth, 1);
    EXPECT_GE(others, 2) << "timer 13 every 100 ms inside the nested wait";
    EXPECT_TRUE(Loop().HasTimer(&w, 12)) << "armed again after the wait";
}

TEST_F(WxMessageLoopTest, SendFromAWorkerIsHandledWhileTheLoopWaitsNested)
{
    Recorder w(Loop());
    // A plain bool is enough, as both branches of the handler run on the loop thread. The flag the
    // worker polls has to be atomic.
    bool received = false;
    std::atomic<bool> waiting{false};
    w.onMessage = [&](uint32_t msg, uint64_t, int64_t)
    {
        if (msg == kMsgUser)
        {
            waiting = true;
            // The worker sends only once it sees the flag, so its message can be dispatched
            // nowhere but in these nested waits. Run's own dispatching is still held up by this
            // handler.
            while (!received)
                Loop().Wait(20);
            waiting = false;
            Loop().Quit(7);
        }
        else
        {
            EXPECT_TRUE(waiting);
            received = true;
        }
    };
    std::atomic<int64_t> result{-1};
    Loop().Post(&w, kMsgUser, 0, 0);
    std::thread worker(
        [&]
        {
            EXPECT_FALSE(Loop().IsLoopThread());
            while (!waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            result = Loop().Send(&w, kMsgUser + 1, 21, 0); // blocks until handled
        });
    EXPECT_EQ(Loop().Run(), 7);
    worker.join();
    EXPECT_EQ(result.load(), 42);
}

TEST_F(WxMessageLoopTest, SendIsAnsweredWithZeroWhenTheWindowOrTheLoopGoesAway)
{
    // A loop of the test's own, which is never run: the sends stay queued until the window or the
    // loop is destroyed.
    auto loop = std::make_unique<platform::WxMessageLoop>();
    auto w = std::make_unique<Recorder>(*loop);
    auto target = std::make_unique<Recorder>(*loop);
    std::atomic<int64_t> first{-1};
    std::atomic<int64_t> second{-1};
    std::thread a([&] { first = loop->Send(w.get(), kMsgUser, 5, 0); });
    std::thread b([&] { second = loop->Send(target.get(), kMsgUser, 6, 0); });
    // Both sends have to be in the queue before anything is destroyed, or a thread could call Send
    // on an object that is already gone.
    while (loop->QueuedSends() < 2) // queued, and nobody dispatches them
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.reset();
    a.join();
    // A handler that had run would have answered 10 here and 12 below, and -1 would mean that no
    // answer was stored.
    EXPECT_EQ(first.load(), 0);
    loop.reset();
    b.join();
    EXPECT_EQ(second.load(), 0);
}

TEST_F(WxMessageLoopTest, PostAndQuitFromAnotherThreadReachTheRunningLoop)
{
    Recorder w(Loop());
    w.onMessage = [&](uint32_t, uint64_t wParam, int64_t)
    { Loop().Quit(static_cast<int>(wParam)); };
    std::thread poster([&] { EXPECT_TRUE(Loop().Post(&w, kMsgUser, 3, 0)); });
    EXPECT_EQ(Loop().Run(), 3);
    poster.join();
    // The quit state has to be cleared when Run returns and not when it starts: the thread below
    // may call Quit(9) before Run is entered, and that quit must still count.
    EXPECT_FALSE(Loop().IsQuitting()) << "the next Run starts afresh";

    std::thread quitter([&] { Loop().Quit(9); });
    EXPECT_EQ(Loop().Run(), 9);
    quitter.join();
}

TEST_F(WxMessageLoopTest, WatchedSocketReportsReadableWritableAndClose)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    Recorder reader(Loop());
    std::vector<uint32_t> events;
    std::string data;
    reader.onMessage = [&](uint32_t msg, uint64_t wParam, int64_t lParam)
    {
        const int fd = static_cast<int>(wParam);
        EXPECT_EQ(msg, kMsgUser + 50);
        events.push_back(static_cast<uint32_t>(lParam));
        if (lParam & kSocketReadable)
        {
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                Loop().Quit(1); // peer closed
            data.append(buf, static_cast<size_t>(std::max<ssize_t>(n, 0)));
            // The bytes may come in pieces, so they are gathered until the word is complete. The
            // test for n > 0 matters at the close: data still holds "hello" then, and Quit(0)
            // would follow Quit(1).
            if (n > 0 && data == "hello")
                Loop().Quit(0);
        }
        // A fresh socket has room to write and would report that again and again. Watching the
        // same descriptor anew replaces the events asked for.
        if (lParam & kSocketWritable)
            Loop().WatchSocket(fd, &reader, kMsgUser + 50, kSocketReadable); // written: read on
    };
    ASSERT_TRUE(Loop().WatchSocket(sv[0], &reader, kMsgUser + 50, kSocketWritable));
    std::thread peer(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_EQ(::write(sv[1], "hello", 5), 5);
        });
    EXPECT_EQ(Loop().Run(), 0);
    peer.join();
    EXPECT_EQ(data, "hello");
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), kSocketWritable);
    EXPECT_TRUE(events.back() & kSocketReadable);

    ::close(sv[1]);
    // The watch outlives the first Run. The closed peer makes the socket readable, read returns 0,
    // and the handler quits with 1.
    EXPECT_EQ(Loop().Run(), 1);

    // A socket whose peer has closed stays readable, so a watch still in place would fill the list
    // during the wait.
    Loop().UnwatchSocket(sv[0]);
    events.clear();
    Loop().Wait(30);
    EXPECT_TRUE(events.empty());
    ::close(sv[0]);
}

TEST_F(WxMessageLoopTest, OneAtATimeStopsBeforeACloseRequest)
{
    Recorder w(Loop());
    Loop().Post(&w, kMsgUser, 1, 0);
    Loop().Post(&w, kMsgClose, 2, 0);
    Loop().Post(&w, kMsgUser, 3, 0);
    // Looks at the next message before taking it, so the first message is dispatched and the close
    // request stays in the queue with what follows it.
    while (!Loop().NextIsCloseOrQuit() && Loop().DispatchOne())
    {
    }
    EXPECT_EQ(w.log, (std::vector<std::string>{"m1024:1"}));
    Loop().PumpPending();
    EXPECT_EQ(w.log, (std::vector<std::string>{"m1024:1", "m16:2", "m1024:3"}));
    EXPECT_FALSE(Loop().NextIsCloseOrQuit());
    Loop().Quit(0);
    EXPECT_TRUE(Loop().NextIsCloseOrQuit());
}

TEST_F(WxMessageLoopTest, AWaitRunsTheToolkitsEventsAndAModalDialogRunsTheTimers)
{
    bool called = false;
    wxTheApp->CallAfter([&] { called = true; });
    Loop().Wait(50);
    EXPECT_TRUE(called) << "events queued with the toolkit are handled inside a wait";

    wxDialog dialog(nullptr, wxID_ANY, "Dalvano");
    Recorder w(Loop());
    w.oneShot = {5};
    w.onTimer = [&](uint32_t) { dialog.EndModal(1234); };
    // ShowModal holds this thread from here on, so the timer can tick only if the dialog's own
    // loop serves it too.
    Loop().SetTimer(&w, 5, 50);
    EXPECT_EQ(dialog.ShowModal(), 1234) << "a timer ended the dialog from inside its own loop";
    EXPECT_EQ(w.log, (std::vector<std::string>{"t5"}));
}

TEST_F(WxMessageLoopTest, AModalDialogOpenedByATimerLetsTheOtherTimersRun)
{
    // a job's message box opened inside its timer: the one-second display
    // must go on beneath it
    wxDialog dialog(nullptr, wxID_ANY, "Dalvano");
    Recorder w(Loop());
    w.oneShot = {5};
    int seconds = 0;
    w.onTimer = [&](uint32_t id)
    {
        // ShowModal returns inside this call. Until then timer 4 calls the same function nested,
        // and its third tick, about 300 ms after the start, ends the dialog.
        if (id == 5)
            EXPECT_EQ(dialog.ShowModal(), 99);
        else if (++seconds == 3)
            dialog.EndModal(99);
    };
    Loop().SetTimer(&w, 5, 20);
    Loop().SetTimer(&w, 4, 100);
    // the toolkit's own timer ends the dialog should ours stand still
    wxTimer fallback;
    fallback.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(99); });
    fallback.StartOnce(3000);
    const uint64_t start = platform::TickMs();
    // One Wait(10) lasts as long as the dialog it opens. The limit of 5 seconds ends the loop if
    // timer 4 does not tick three times.
    while (w.log.empty() || (seconds < 3 && platform::TickMs() - start < 5000))
        Loop().Wait(10);
    Loop().KillTimer(&w, 4);
    EXPECT_EQ(seconds, 3) << "the periodic timer went on while the dialog stood";
    EXPECT_LT(platform::TickMs() - start, 2000u);
}
