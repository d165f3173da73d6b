/*
 * Tests the window directory across processes, across threads and against another user. The helper
 * program registers a window and logs what arrives, so posts are checked through its log and sends
 * through their result. Tests that register windows of their own share one root folder, run a
 * headless loop by hand and unregister before the window and loop go out of scope. The last test
 * needs root for its second half, where a forked child gives up its rights and tries to reach a
 * window.
 */
#include "HelperProcess.h"

#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/Window.h"
#include "platform/sys/ClockSetter.h"
#include "platform/sys/WindowDirectory.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TestIsolation.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace platform;

namespace
{
// Answers with ten times wParam, so a result shows both that the handler ran and which value it
// received.
class Answering : public Window
{
  public:
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t) override
    {
        last = msg;
        return static_cast<int64_t>(wParam) * 10;
    }
    uint32_t last = 0;
};

// This process's window server listens in the root it started in, for as
// long as the process lives; the tests that register windows here share the
// program's root, so that the other side finds them.
struct ServerRoot : test::ScopedEnv
{
    ServerRoot() : ScopedEnv("DALVANO_ROOT", test::ProgramRoot()) {}
};
} // namespace

TEST(WindowDirectory, AnotherProcessFindsTheWindowByCaptionAndItsMessagesArrive)
{
    const std::string log = JoinPath(RootDir(), "window.log");
    HelperProcess helper({"window", "Korvex Dalvano", log});
    ASSERT_TRUE(helper.Started());
    // The helper logs this after registering, so from here on its window can be found.
    ASSERT_TRUE(WaitForLine(log, "ready"));

    WindowDirectory& dir = WindowDirectory::Instance();
    WindowRef ref;
    ASSERT_TRUE(dir.Find("Korvex Dalvano", ref));
    EXPECT_EQ(ref.pid, helper.Pid());
    EXPECT_EQ(dir.LastActivePopup(ref), ref);
    WindowRef none;
    EXPECT_FALSE(dir.Find("Korvex", none)) << "the caption must match whole";
    EXPECT_FALSE(dir.Find("korvex dalvano", none));

    EXPECT_TRUE(dir.Post(ref, kMsgUser + 2, 5, -7));
    EXPECT_TRUE(WaitForLine(log, "post 5 -7"));
    int64_t result = 0;
    ASSERT_TRUE(dir.Send(ref, kMsgUser + 1, 40, 2, 5000, &result));
    // The helper returns wParam + lParam: 40 + 2.
    EXPECT_EQ(result, 42);

    // a window that is busy for longer than the sender waits
    EXPECT_FALSE(dir.Send(ref, kMsgUser + 6, 0, 1000, 50, &result));

    // The helper's loop may still be sleeping in the handler of the timed-out send, for up to a
    // second, so the log line can come late; WaitForLine allows for that.
    EXPECT_GE(AnnounceTimeChange(), 1);
    EXPECT_TRUE(WaitForLine(log, "timechange"));

    // close request through its window, and the process ends by itself
    EXPECT_TRUE(Process::AskToClose(helper.Pid()));
    EXPECT_TRUE(WaitForLine(log, "close"));
    // On the close message the helper quits its loop with 0 and returns that from main. Starting
    // from -1 shows that the code was really filled in.
    int code = -1;
    EXPECT_EQ(Process::WaitForExit(helper.Pid(), 10000, &code), ExitWait::Exited);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(dir.Post(ref, kMsgUser + 2, 1, 1)) << "its window is gone";
    EXPECT_FALSE(dir.Find("Korvex Dalvano", none));
}

TEST(WindowDirectory, ASendBackWhileOurSendWaitsIsAnswered)
{
    const std::string log = JoinPath(RootDir(), "gegenstelle.log"); // the test's own root
    ServerRoot root;
    HeadlessLoop loop;
    SetLoop(&loop);
    Answering back;
    ASSERT_TRUE(WindowDirectory::Instance().Register(&back, loop, "Rueckfrage").IsValid());

    HelperProcess helper({"window", "Gegenstelle", log});
    ASSERT_TRUE(WaitForLine(log, "ready"));
    WindowRef other;
    ASSERT_TRUE(WindowDirectory::Instance().Find("Gegenstelle", other));
    // the helper sends to "Rueckfrage" before it answers us
    int64_t result = 0;
    ASSERT_TRUE(WindowDirectory::Instance().Send(other, kMsgUser + 4, 4, 0, 10000, &result));
    // The 4 travels to the helper, which sends it back to "Rueckfrage"; that window answers 4 * 10
    // = 40, and the helper adds 1. Without handling the incoming send while its own is waiting,
    // this thread would leave both sides stuck until a time limit.
    EXPECT_EQ(result, 41);
    EXPECT_EQ(back.last, kMsgUser + 5);

    WindowDirectory::Instance().Unregister(&back);
    SetLoop(nullptr);
}

TEST(WindowDirectory, WindowsOfThisProcessAndRenames)
{
    ServerRoot root;
    HeadlessLoop loop;
    Answering w;
    WindowDirectory& dir = WindowDirectory::Instance();
    const WindowRef ref = dir.Register(&w, loop, "Erster Titel");
    ASSERT_TRUE(ref.IsValid());
    WindowRef found;
    ASSERT_TRUE(dir.Find("Erster Titel", found));
    EXPECT_EQ(found, ref);
    dir.SetCaption(&w, "Zweiter Titel");
    EXPECT_FALSE(dir.Find("Erster Titel", found));
    ASSERT_TRUE(dir.Find("Zweiter Titel", found));

    // a send from another thread waits for this loop
    int64_t result = 0;
    std::atomic<bool> ok{false};
    std::thread sender([&] { ok = dir.Send(found, kMsgUser, 3, 0, 5000, &result); });
    // The handler runs on this thread, so the loop has to be served here while the sender blocks.
    // `ok` is atomic because both threads use it; `result` is read only after the join.
    while (!ok)
        loop.Wait(5);
    sender.join();
    EXPECT_EQ(result, 30);

    EXPECT_TRUE(dir.Post(found, kMsgUser + 9, 0, 0));
    // Unregistering comes before the pump on purpose: the posted message is already queued and
    // must not reach the window any more.
    dir.Unregister(&w);
    loop.PumpPending();
    EXPECT_NE(w.last, kMsgUser + 9u) << "queued for a window that was unregistered: dropped";
    EXPECT_FALSE(dir.Post(found, kMsgUser, 0, 0));

    // a window that unregisters itself when asked to close, as a dialog does
    struct Closing : Window
    {
        int64_t OnMessage(uint32_t msg, uint64_t, int64_t) override
        {
            if (msg == kMsgClose)
                WindowDirectory::Instance().Unregister(this);
            // Set anew by each message, so a later one would turn it back to false. That is how
            // the check below notices whether the second post was delivered.
            closed = msg == kMsgClose;
            return 1;
        }
        bool closed = false;
    } closing;
    const WindowRef closingRef = dir.Register(&closing, loop, "Schliessen");
    EXPECT_TRUE(dir.Post(closingRef, kMsgClose, 0, 0));
    EXPECT_TRUE(dir.Post(closingRef, kMsgUser, 0, 0));
    loop.PumpPending();
    EXPECT_TRUE(closing.closed) << "the message after the close was dropped";
    EXPECT_FALSE(dir.Find("Schliessen", found));
}

TEST(WindowDirectory, ASendToABusyWindowOfThisProcessEndsAtTheLimit)
{
    ServerRoot root;
    // On the heap so that the test can destroy the loop at a chosen point, after the window is
    // unregistered.
    auto loop = std::make_unique<HeadlessLoop>();
    Answering w;
    WindowDirectory& dir = WindowDirectory::Instance();
    const WindowRef ref = dir.Register(&w, *loop, "Beschaeftigt");
    ASSERT_TRUE(ref.IsValid());
    // nobody pumps the loop, as when its thread waits for the sender
    std::atomic<int> sent{-1};
    // Maps the outcome to 1 or 0, while -1 would mean that the thread never got that far.
    std::thread sender([&] { sent = dir.Send(ref, kMsgUser, 1, 0, 50) ? 1 : 0; });
    sender.join();
    EXPECT_EQ(sent.load(), 0);
    dir.Unregister(&w);
    loop.reset(); // answers the send still queued for the window
}

TEST(WindowDirectory, OnlyPeersOfTheSameUserAreAccepted)
{
    EXPECT_TRUE(IsSameUser(::geteuid()));
    EXPECT_FALSE(IsSameUser(::geteuid() + 1));
    int pair[2];
    // Both ends belong to this process, so the reported peer must be our own pid.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    pid_t peer = 0;
    EXPECT_TRUE(PeerIsSameUser(pair[0], &peer));
    EXPECT_EQ(peer, ::getpid());
    ::close(pair[0]);
    ::close(pair[1]);

    if (::geteuid() != 0)
        GTEST_SKIP() << "a peer of another user needs root to be made";
    // a process of another user connects to a socket it can reach: refused by the check
    char dirTemplate[] = "/tmp/dalvano-peer-XXXXXX";
    // mkdtemp creates the folder for its owner alone. The folder and later the socket are opened
    // to everyone, so that the other user's connection succeeds and only the uid check can refuse
    // it.
    ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
    ::chmod(dirTemplate, 0777);
    const std::string path = std::string(dirTemplate) + "/s";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path is 26 characters long and fits into sun_path with its terminator.
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::chmod(path.c_str(), 0777);
    ASSERT_EQ(::listen(listener, 1), 0);

    ServerRoot root;
    Answering w;
    HeadlessLoop loop;
    ASSERT_TRUE(WindowDirectory::Instance().Register(&w, loop, "Korvex Dalvano").IsValid());
    const pid_t child = ::fork();
    if (child == 0)
    {
        // The group has to go first: after setuid the process would no longer have the right to
        // change it. The exit codes 10, 11 and 12 tell which step failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        WindowRef ref;
        if (WindowDirectory::Instance().Find("Korvex Dalvano", ref))
            ::_exit(11); // our windows must stay out of its reach
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : 12);
    }
    // The socket was listening before the fork, so the child can connect and exit without waiting
    // for this call. The peer's credentials are those recorded at connect time, so they can still
    // be checked when the child has ended.
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_FALSE(PeerIsSameUser(accepted));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    WindowDirectory::Instance().Unregister(&w);
    ::close(accepted);
    ::close(listener);
    ::unlink(path.c_str());
    ::rmdir(dirTemplate);
}
