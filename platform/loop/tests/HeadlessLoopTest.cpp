/*
 * Drives a HeadlessLoop through timers, posted and sent messages, nested waits and a watched
 * socket, with small Window classes that record what reaches them. Where times are checked, a
 * FakeClock is built first, so TickMs() and Wait run on simulated time and the expected moments
 * are exact. The tests with worker threads or a socket have no fake clock and block for real.
 * There the test's own thread is the loop thread and runs the handlers, so the windows keep their
 * state in plain members without a lock.
 */
#include "platform/loop/HeadlessLoop.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/Window.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace
{
// Records what reaches it as "t<id>@<ms since start>" and "m<msg>".
class Recorder : public Window
{
  public:
    Recorder(MessageLoop& loop, uint64_t start) : m_loop(loop), m_start(start) {}

    void OnTimer(uint32_t id) override
    {
        log.push_back("t" + std::to_string(id) + "@" + std::to_string(TickMs() - m_start));
        if (oneShot.count(id))
            m_loop.KillTimer(this, id);
    }
    // Returns twice wParam so that a test can tell a handled Send from a default answer: 21 gives
    // 42.
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t) override
    {
        log.push_back("m" + std::to_string(msg) + ":" + std::to_string(wParam));
        return static_cast<int64_t>(wParam) * 2;
    }

    std::vector<std::string> log;
    // Timers that the handler kills on their first tick, which also tests KillTimer from inside
    // OnTimer.
    std::set<uint32_t> oneShot;

  private:
    MessageLoop& m_loop;
    uint64_t m_start;
};
} // namespace

TEST(HeadlessLoop, TimersFireInDueOrderUnderTheFakeClock)
{
    FakeClock clock;
    HeadlessLoop loop;
    // The start is read after the fake clock exists, so logged times count from the moment the
    // timers are armed.
    Recorder w(loop, TickMs());
    w.oneShot = {1, 2};
    loop.SetTimer(&w, 1, 300);
    loop.SetTimer(&w, 2, 100);
    loop.SetTimer(&w, 3, 200); // periodic
    loop.SetTimer(&w, 4, 50);
    loop.SetTimer(&w, 4, 450); // re-armed before its first tick: only the new interval counts
    loop.Wait(650);
    // Timers 2 and 1 tick once and are killed in their handler. Timer 3 repeats at 200, 400 and
    // 600. Timer 4 has no entry at 50, and its second tick would be due at 900, after the wait.
    EXPECT_EQ(w.log, (std::vector<std::string>{"t2@100", "t3@200", "t1@300", "t3@400", "t4@450",
                                               "t3@600"}));
    // The last tick comes at 600, yet the wait goes on to its full 650. The fake clock begins at
    // 1000000.
    EXPECT_EQ(TickMs() - 1000000, 650u);
    EXPECT_FALSE(loop.KillTimer(&w, 1)) << "killed by its handler";
    EXPECT_TRUE(loop.KillTimer(&w, 3));
    EXPECT_TRUE(loop.KillTimer(&w, 4));
    w.log.clear();
    loop.Wait(2000);
    EXPECT_TRUE(w.log.empty());
}

TEST(HeadlessLoop, PostedMessagesComeInOrderBeforeTimersAndNotAfterTheWindowIsGone)
{
    FakeClock clock;
    HeadlessLoop loop;
    Recorder w(loop, TickMs());
    loop.SetTimer(&w, 9, 10);
    EXPECT_TRUE(loop.Post(&w, kMsgUser + 1, 1, 0));
    EXPECT_TRUE(loop.Post(&w, kMsgUser + 2, 2, 0));
    EXPECT_TRUE(w.log.empty()) << "posting never dispatches";
    EXPECT_EQ(loop.Send(&w, kMsgUser + 3, 21, 0), 42) << "a send on the loop thread runs at once";
    // Makes the timer due while both posts are still queued, so the next pump has to choose
    // between them.
    clock.AdvanceMs(10);
    loop.PumpPending();
    // kMsgUser is 1024 here. The send comes first because it bypassed the queue, then the two
    // posts in order, and the timer last although it was armed before them.
    EXPECT_EQ(w.log, (std::vector<std::string>{"m1027:21", "m1025:1", "m1026:2", "t9@10"}));

    // This window is destroyed with a message queued and a timer armed. Both have to go with it,
    // as the loop knows the window only by pointer.
    auto gone = std::make_unique<Recorder>(loop, TickMs());
    loop.Post(gone.get(), kMsgUser, 7, 0);
    loop.SetTimer(gone.get(), 1, 1);
    gone.reset();
    clock.AdvanceMs(5);
    loop.PumpPending(); // would touch freed memory if anything were left
    EXPECT_FALSE(loop.Post(nullptr, kMsgUser, 0, 0));
}

namespace
{
// A watch in the way the dialer-protection watches work: the handler stops
// its own timer, waits (pumping) and arms the timer again.
class Watcher : public Window
{
  public:
    Watcher(MessageLoop& loop, bool killOwnTimer) : m_loop(loop), m_kill(killOwnTimer) {}

    void OnTimer(uint32_t id) override
    {
        if (id == 13)
        {
            ++otherTicks;
            return;
        }
        // Raised on entry and lowered on exit, so a depth of 2 means the handler was entered again
        // during its own nested wait.
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ++entries;
        if (m_kill)
            m_loop.KillTimer(this, 12);
        // Only the first entry waits. Otherwise each re-entry would start a further nested wait
        // and the depth would keep growing.
        if (entries == 1)
            m_loop.Wait(1000);
        // Arming after the wait counts the 100 ms from its end, so no tick can fall inside the
        // wait.
        if (m_kill)
            m_loop.SetTimer(this, 12, 100);
        --depth;
    }

    int depth = 0;
    int maxDepth = 0;
    int entries = 0;
    int otherTicks = 0;

  private:
    MessageLoop& m_loop;
    bool m_kill;
};
} // namespace

TEST(HeadlessLoop, NestedWaitDispatchesOtherTimersButNotAKilledOwnOne)
{
    for (bool kill : {true, false})
    {
        SCOPED_TRACE(kill ? "kills its timer" : "leaves its timer armed");
        FakeClock clock;
        HeadlessLoop loop;
        Watcher w(loop, kill);
        loop.SetTimer(&w, 12, 100);
        loop.SetTimer(&w, 13, 300);
        loop.Wait(150); // enters timer 12 at 100 and waits nested until 1100
        EXPECT_EQ(w.otherTicks, 3) << "timer 13 at 300, 600, 900 inside the nested wait";
        if (kill)
        {
            EXPECT_EQ(w.maxDepth, 1);
            EXPECT_EQ(w.entries, 1);
            uint64_t due = 0;
            ASSERT_TRUE(loop.HasTimer(&w, 12, &due));
            // The handler is entered at 100, waits until 1100 and then arms 100 ms, which makes
            // 1200 after the clock's start of 1000000.
            EXPECT_EQ(due, 1000000u + 1100 + 100) << "armed again after the wait";
        }
        else
        {
            EXPECT_EQ(w.maxDepth, 2) << "an armed timer re-enters its handler";
            // The timer is due every 100 ms during the nested wait of 1000 ms, so more than five
            // entries leave a wide margin.
            EXPECT_GT(w.entries, 5);
        }
    }
}

namespace
{
// Waits the way the controller does until a worker's sent message arrived.
class Waiter : public Window
{
  public:
    explicit Waiter(MessageLoop& loop) : m_loop(loop) {}
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        if (msg == kMsgUser) // start waiting
        {
            // The nested Wait dispatches the worker's send on this same thread, and that call sets
            // the flag. Without pumping here, the loop thread and the worker would wait for each
            // other.
            while (!received)
                m_loop.Wait(20);
            m_loop.Quit(7);
            return 0;
        }
        received = true;
        insideWait = true;
        return static_cast<int64_t>(wParam) + lParam;
    }
    bool received = false;
    bool insideWait = false;

  private:
    MessageLoop& m_loop;
};
} // namespace

TEST(HeadlessLoop, SendFromAWorkerIsHandledWhileTheLoopWaitsNested)
{
    HeadlessLoop loop;
    Waiter w(loop);
    // Begins at -1 so that a result left unset differs from the expected 40 + 2.
    std::atomic<int64_t> result{-1};
    loop.Post(&w, kMsgUser, 0, 0);
    std::thread worker(
        [&]
        {
            EXPECT_FALSE(loop.IsLoopThread());
            result = loop.Send(&w, kMsgUser + 1, 40, 2); // blocks until handled
        });
    EXPECT_EQ(loop.Run(), 7);
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(w.insideWait);
}

TEST(HeadlessLoop, SendIsAnsweredWithZeroWhenTheWindowOrTheLoopGoesAway)
{
    auto loop = std::make_unique<HeadlessLoop>();
    auto w = std::make_unique<Recorder>(*loop, 0);
    // Both results begin at -1, so a zero can only have come back from Send.
    std::atomic<int64_t> first{-1};
    std::atomic<int64_t> second{-1};
    std::thread a([&] { first = loop->Send(w.get(), kMsgUser, 5, 0); });
    // The lambda owns its target window, which therefore lives until this Send has returned. Only
    // the end of the loop can answer it.
    std::thread b([&, target = std::make_unique<Recorder>(*loop, 0)]() mutable
                  { second = loop->Send(target.get(), kMsgUser, 6, 0); });
    // Both sends must be queued before anything is destroyed, or a thread could still be on its
    // way into an object that is gone.
    while (loop->QueuedSends() < 2) // queued, and nobody dispatches them
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    w.reset(); // answers the first
    a.join();
    EXPECT_EQ(first.load(), 0);
    loop.reset(); // answers the second
    b.join();
    EXPECT_EQ(second.load(), 0);
}

TEST(HeadlessLoop, PostFromAnotherThreadWakesTheLoop)
{
    HeadlessLoop loop;
    class Quitter : public Window
    {
      public:
        explicit Quitter(MessageLoop& l) : loop(l) {}
        int64_t OnMessage(uint32_t, uint64_t wParam, int64_t) override
        {
            loop.Quit(static_cast<int>(wParam));
            return 0;
        }
        MessageLoop& loop;
    } quitter(loop);
    // The post may land before or after Run begins to block, and Run has to return 3 either way.
    std::thread poster([&] { EXPECT_TRUE(loop.Post(&quitter, kMsgUser, 3, 0)); });
    EXPECT_EQ(loop.Run(), 3);
    poster.join();
}

namespace
{
class SocketReader : public Window
{
  public:
    explicit SocketReader(MessageLoop& loop) : m_loop(loop) {}
    // wParam carries the descriptor and lParam the event bits, so both branches below may run for
    // one message.
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        const int fd = static_cast<int>(wParam);
        events.push_back(static_cast<uint32_t>(lParam));
        EXPECT_EQ(msg, kMsgUser + 50);
        if (lParam & kSocketReadable)
        {
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                m_loop.Quit(1); // peer closed
            // A failed read gives -1, which as a size_t would be huge, so the length is held at
            // zero or more.
            data.append(buf, static_cast<size_t>(std::max<ssize_t>(n, 0)));
            // A stream may deliver the text in pieces, so the loop ends only when the collected
            // data is complete.
            if (n > 0 && data == "hello")
                m_loop.Quit(0);
        }
        // Watching the same descriptor again replaces the events asked for. An idle socket stays
        // writable, so keeping that bit would bring report after report.
        if (lParam & kSocketWritable)
            m_loop.WatchSocket(fd, this, kMsgUser + 50, kSocketReadable); // written: read on
        return 0;
    }
    std::vector<uint32_t> events;
    std::string data;

  private:
    MessageLoop& m_loop;
};
} // namespace

TEST(HeadlessLoop, WatchedSocketReportsReadableWritableAndClose)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    HeadlessLoop loop;
    SocketReader reader(loop);
    // Only writability is asked for at first, so the first event is exactly that bit, even if the
    // peer's bytes are already there.
    ASSERT_TRUE(loop.WatchSocket(sv[0], &reader, kMsgUser + 50, kSocketWritable));
    std::thread peer([&] { EXPECT_EQ(::write(sv[1], "hello", 5), 5); });
    EXPECT_EQ(loop.Run(), 0);
    peer.join();
    EXPECT_EQ(reader.data, "hello");
    ASSERT_GE(reader.events.size(), 2u);
    EXPECT_EQ(reader.events.front(), kSocketWritable);
    EXPECT_TRUE(reader.events.back() & kSocketReadable);

    ::close(sv[1]);
    // The loop can run again after an earlier Quit. The closed peer makes the socket readable,
    // read returns 0, and the handler quits with 1.
    EXPECT_EQ(loop.Run(), 1);
    EXPECT_TRUE(reader.events.back() & kSocketReadable);

    // A socket whose peer has closed stays readable, so without this call the pump below would
    // report it again.
    loop.UnwatchSocket(sv[0]);
    reader.events.clear();
    loop.PumpPending();
    EXPECT_TRUE(reader.events.empty());
    ::close(sv[0]);
}

TEST(HeadlessLoop, OneAtATimeStopsBeforeACloseRequest)
{
    FakeClock clock;
    HeadlessLoop loop;
    Recorder w(loop, TickMs());
    loop.Post(&w, kMsgUser, 1, 0);
    loop.Post(&w, kMsgClose, 2, 0);
    loop.Post(&w, kMsgUser, 3, 0);
    // the dial wait: take messages one by one, leave a close request queued
    while (!loop.NextIsCloseOrQuit() && loop.DispatchOne())
    {
    }
    // The loop above dispatches the first message, then finds the close request next and stops,
    // leaving two messages queued.
    EXPECT_EQ(w.log, (std::vector<std::string>{"m1024:1"}));
    loop.PumpPending();
    EXPECT_EQ(w.log, (std::vector<std::string>{"m1024:1", "m16:2", "m1024:3"}));

    loop.SetTimer(&w, 5, 10);
    // An armed timer that is not yet due is nothing to dispatch. Once the clock reaches it, it
    // counts as one step like a message.
    EXPECT_FALSE(loop.DispatchOne());
    clock.AdvanceMs(10);
    EXPECT_TRUE(loop.DispatchOne());
    EXPECT_EQ(w.log.back(), "t5@10");
    EXPECT_FALSE(loop.NextIsCloseOrQuit());
    loop.Quit(0);
    EXPECT_TRUE(loop.NextIsCloseOrQuit());
}
