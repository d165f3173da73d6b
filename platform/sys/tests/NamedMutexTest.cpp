/*
 * Exercises one named mutex from several sides: handles in this process, threads, and forked
 * children that own, release or die holding it. A child is driven by single command bytes and
 * answers each with a letter, so both sides move in lock step and the order of events is fixed
 * without sleeping. The tests follow the object's life, from the first handle to the last, and how
 * ownership ends: by release, by close or by the owner's death.
 */
#include "platform/sys/NamedMutex.h"
#include "platform/base/FakeClock.h"
#include "platform/testsupport/ForkedChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace platform;

namespace
{
// A child process that holds the mutex the way another program would. It
// reports on `report` and acts on one command byte from `commands`:
// 'r' release, 'w' wait without blocking (answers 'k', 'a' abandoned, 't'),
// 'x' exit without releasing, EOF exit.
class MutexChild
{
  public:
    // The lambda runs in the child. Its first answer is 'k' only if Create succeeded and the name
    // was new; a child that merely opened an existing mutex reports 'e' but still holds a usable
    // handle, which later tests rely on.
    MutexChild(const std::string& name, bool owned)
        : m_child(
              [&](int commands, int report)
              {
                  NamedMutex m;
                  // Starts as true so that 'k' needs Create to clear it.
                  bool existed = true;
                  char answer = m.Create(name, owned, &existed) && !existed ? 'k' : 'e';
                  (void)!::write(report, &answer, 1);
                  char command = 0;
                  while (::read(commands, &command, 1) == 1)
                  {
                      if (command == 'r')
                          answer = m.Release() ? 'k' : 'e';
                      else if (command == 'w')
                      {
                          const WaitResult r = m.Wait(0);
                          answer = r == WaitResult::Acquired    ? 'k'
                                   : r == WaitResult::Abandoned ? 'a'
                                   : r == WaitResult::Timeout   ? 't'
                                                                : 'e';
                      }
                      else if (command == 'x')
                          ::_exit(0);
                      (void)!::write(report, &answer, 1);
                  }
              })
    {
    }
    // The child's answer to its last step: 'k' done, 'e' failed, 0 gone.
    char Answer() { return m_child.Receive(); }
    // The answer to the constructor's Create must be fetched with Answer() before the first
    // command, or each command would get the reply to the step before it. After 'x' nothing is
    // read, because the child exits without writing.
    char Command(char c)
    {
        if (!m_child.Send(c))
            return 0;
        return c == 'x' ? 0 : Answer();
    }
    void KillHard() { m_child.Kill(); }
    void Reap() { m_child.Reap(); }

  private:
    platform::test::ForkedChild m_child;
};
} // namespace

TEST(NamedMutex, ExistsOnlyWhileAHandleIsOpen)
{
    EXPECT_FALSE(NamedMutex::Exists("DALVANO"));
    NamedMutex probe;
    EXPECT_FALSE(probe.Open("DALVANO"));
    {
        MutexChild child("DALVANO", false);
        ASSERT_EQ(child.Answer(), 'k');
        EXPECT_TRUE(NamedMutex::Exists("DALVANO"));
        NamedMutex second;
        bool existed = false;
        ASSERT_TRUE(second.Create("DALVANO", true, &existed));
        EXPECT_TRUE(existed);
        // an existing mutex is opened, not taken
        EXPECT_FALSE(second.Release());
        // Reaping makes sure the child and its handle are gone, so only `second` can keep the name
        // alive.
        child.Command('x');
        child.Reap();
        EXPECT_TRUE(NamedMutex::Exists("DALVANO")) << "our handle keeps it alive";
    }
    // The block's end closed `second`, the last handle.
    EXPECT_FALSE(NamedMutex::Exists("DALVANO"));
    EXPECT_FALSE(NamedMutex::Exists("dalvano")) << "names are case-sensitive";
}

TEST(NamedMutex, OwnedReleasedAndAbandonedAcrossProcesses)
{
    const std::string name = "ZERAZAVIDAZUDEDE";
    MutexChild child(name, true);
    ASSERT_EQ(child.Answer(), 'k');
    NamedMutex m;
    ASSERT_TRUE(m.Open(name));
    EXPECT_EQ(m.Wait(0), WaitResult::Timeout);
    EXPECT_EQ(m.Wait(1), WaitResult::Timeout);

    // The release lets this process take the mutex, which in turn makes the child's second release
    // fail: only the current owner can release.
    ASSERT_EQ(child.Command('r'), 'k');
    EXPECT_EQ(m.Wait(0), WaitResult::Acquired);
    EXPECT_EQ(child.Command('r'), 'e') << "the child no longer owns it";
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());

    // a second program creating it owned only opens it; its death abandons nothing
    MutexChild owner(name, true);
    ASSERT_EQ(owner.Answer(), 'e') << "exists already, so not owned by the create";
    owner.KillHard();
    EXPECT_EQ(m.Wait(0), WaitResult::Acquired) << "a holder that never owned abandons nothing";
    ASSERT_TRUE(m.Release());
}

TEST(NamedMutex, OwnerKilledLeavesItAbandonedOnce)
{
    const std::string name = "ZetUpdMutex";
    MutexChild child(name, true);
    ASSERT_EQ(child.Answer(), 'k');
    NamedMutex m;
    ASSERT_TRUE(m.Open(name));
    EXPECT_EQ(m.Wait(0), WaitResult::Timeout);
    child.KillHard();
    EXPECT_TRUE(NamedMutex::Exists(name));
    // Abandoned still hands over ownership, as the successful Release after it shows. The open
    // handle `m` is what preserved the object, and with it the abandoned state, past the owner's
    // death.
    EXPECT_EQ(m.Wait(50), WaitResult::Abandoned);
    ASSERT_TRUE(m.Release());
    EXPECT_EQ(m.Wait(0), WaitResult::Acquired) << "abandoned is reported once";
    ASSERT_TRUE(m.Release());
}

TEST(NamedMutex, ClosingWhileOwnedAbandonsButANewObjectStartsClean)
{
    {
        // Unlike the test before, no other process has the mutex open when the owner is killed, so
        // the object goes away together with its abandoned state.
        MutexChild child("ZetUpdMutex1", true);
        ASSERT_EQ(child.Answer(), 'k');
        child.KillHard();
    }
    EXPECT_FALSE(NamedMutex::Exists("ZetUpdMutex1")) << "no handle left anywhere";
    NamedMutex m;
    bool existed = true;
    ASSERT_TRUE(m.Create("ZetUpdMutex1", true, &existed));
    EXPECT_FALSE(existed);
    EXPECT_TRUE(m.Release()) << "created owned";
    EXPECT_EQ(m.Wait(0), WaitResult::Acquired) << "the dead owner's object is gone";

    MutexChild other("ZetUpdMutex1", false);
    ASSERT_EQ(other.Answer(), 'e'); // opened ours
    EXPECT_EQ(other.Command('w'), 't');
    // The child's handle keeps the object alive, so closing without a release passes the
    // abandonment on to it: its next wait answers 'a', and the one after that a plain 'k'.
    m.Close(); // while owned
    EXPECT_EQ(other.Command('w'), 'a');
    EXPECT_EQ(other.Command('w'), 'k') << "recursive for its owner";
}

TEST(NamedMutex, RecursiveForTheOwnerThreadExclusiveForOthers)
{
    NamedMutex a;
    ASSERT_TRUE(a.Create("thread-test", true));
    NamedMutex b;
    ASSERT_TRUE(b.Open("thread-test")); // same object, same owner thread
    // Two objects, one ownership count: the create made it 1, this wait makes it 2. a.Release()
    // brings it to 1, so the other thread still times out; b.Release() brings it to 0.
    EXPECT_EQ(b.Wait(0), WaitResult::Acquired);

    WaitResult other = WaitResult::Failed;
    std::thread t([&] { other = b.Wait(0); });
    t.join();
    EXPECT_EQ(other, WaitResult::Timeout);

    EXPECT_TRUE(a.Release());
    std::thread t2([&] { other = b.Wait(0); });
    t2.join();
    EXPECT_EQ(other, WaitResult::Timeout) << "still owned once";
    EXPECT_TRUE(b.Release());

    bool released = false;
    // Ownership belongs to the thread, so the thread that acquires must also release before it
    // ends.
    std::thread t3(
        [&]
        {
            other = b.Wait(kWaitForever);
            released = b.Release();
        });
    t3.join();
    EXPECT_EQ(other, WaitResult::Acquired);
    EXPECT_TRUE(released);
}

TEST(NamedMutex, OddNamesAndClosedHandles)
{
    NamedMutex m;
    EXPECT_EQ(m.Wait(0), WaitResult::Failed);
    EXPECT_FALSE(m.Release());
    EXPECT_FALSE(m.Create("", false));
    // Separators, "..", a blank, a newline and more than 300 characters: the name is no valid file
    // name as it stands. That the shorter prefix does not exist shows that long names are not
    // simply cut off.
    const std::string odd = "Global\\../x y\n" + std::string(300, 'z');
    ASSERT_TRUE(m.Create(odd, true));
    EXPECT_TRUE(NamedMutex::Exists(odd));
    EXPECT_FALSE(NamedMutex::Exists("Global\\../x y\n"));
    EXPECT_EQ(m.Name(), odd);
}

TEST(NamedMutex, TimedWaitsEndWithTheReleaseOrAtTheLimit)
{
    MutexChild child("ZERAZAVIDAZUDEDE", true);
    ASSERT_EQ(child.Answer(), 'k');
    NamedMutex m;
    ASSERT_TRUE(m.Open("ZERAZAVIDAZUDEDE"));
    {
        // on the fake clock a long wait takes no real time
        FakeClock clock;
        // TickMs follows the fake clock here, so the wait must advance it by at least 90000 ms and
        // overshoot by less than 100.
        const uint64_t start = TickMs();
        EXPECT_EQ(m.Wait(90000), WaitResult::Timeout);
        EXPECT_GE(TickMs() - start, 90000u);
        EXPECT_LT(TickMs() - start, 90100u);
    }
    char answer = 0;
    // The fake clock is gone, so this is a real wait. The release may come before or during it;
    // both end in Acquired.
    std::thread releaser([&] { answer = child.Command('r'); });
    EXPECT_EQ(m.Wait(kWaitForever), WaitResult::Acquired);
    releaser.join();
    EXPECT_EQ(answer, 'k');
}
