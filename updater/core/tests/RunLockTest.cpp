/*
 * Tests the locks that keep updater runs and agents from overlapping, and the OS class the app
 * derives from the Windows version. CreateRunMutex and CreateAgentMutex return true when somebody
 * else already holds the lock, so false means success throughout. OtherRun takes the run lock in a
 * forked child, which lets the tests check exclusion between processes as well as between app
 * objects in one process. Whether RunUpdate was let in is read from the log, since a refused run
 * and a failed fetch both return 0.
 */
#include "platform/base/WindowsVersion.h"
#include "platform/testsupport/ForkedChild.h"
#include "updater/core/UpdaterApp.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Another updater process that holds the run lock until told to end.
class OtherRun
{
  public:
    // The child reports 'k' when it got the lock and 'b' when it was busy, then blocks in read
    // until a command comes or the pipe closes. The constructor waits for that report, so the lock
    // is settled once the object exists.
    OtherRun()
        : m_child(
              [](int commands, int report)
              {
                  CUpdaterApp app;
                  const char answer = app.CreateRunMutex() ? 'b' : 'k';
                  (void)!::write(report, &answer, 1);
                  char command = 0;
                  (void)!::read(commands, &command, 1);
                  app.CloseRunMutex();
                  (void)!::write(report, &answer, 1);
              })
    {
        m_answer = m_child.Receive();
    }
    ~OtherRun() { End(); }

    char Answer() const { return m_answer; }
    // the other run ends and gives the lock up
    void End()
    {
        // End runs a second time from the destructor after a test has called it, and must then do
        // nothing.
        if (!m_child.Running())
            return;
        m_child.Send('x');
        // The child sends its second report after CloseRunMutex. Waiting for it makes sure that
        // the lock is free when End returns.
        m_child.Receive();
        m_child.ClosePipes();
        m_child.Reap();
    }

  private:
    platform::test::ForkedChild m_child;
    char m_answer = 0;
};
} // namespace

namespace
{
// Whether the run got as far as fetching the module list.
bool Fetched(const CUpdaterApp& app)
{
    for (const std::string& line : app.GetLogLines())
        if (line.find("Result: ") != std::string::npos)
            return true;
    return false;
}

// A run against a server that is not there: it ends after its fetch.
int RunAgainstNoServer(CUpdaterApp& app)
{
    app.m_cmdInfo.m_strUrl = "https://127.0.0.1:1/update";
    // A value RunUpdate is not expected to leave, so the 0 below shows that it was really written.
    int result = 7;
    const int left = app.RunUpdate(result);
    EXPECT_EQ(result, 0);
    return left;
}
} // namespace

TEST(RunLock, ARunWhileAnotherHoldsTheLockEndsAtOnceButASingleComponentRunGoesOn)
{
    OtherRun other;
    ASSERT_EQ(other.Answer(), 'k');
    CUpdaterApp refused;
    EXPECT_EQ(RunAgainstNoServer(refused), 0);
    EXPECT_FALSE(Fetched(refused));
    EXPECT_FALSE(refused.m_hRunMutex.IsOpen()) << "the refused run keeps nothing open";

    CUpdaterApp single;
    // A run for one component is let through although the other process still holds the lock.
    single.m_cmdInfo.m_strComp = "Dalvano";
    EXPECT_EQ(RunAgainstNoServer(single), 0);
    EXPECT_TRUE(Fetched(single));

    other.End();
    CUpdaterApp after;
    EXPECT_EQ(RunAgainstNoServer(after), 0);
    EXPECT_TRUE(Fetched(after));
    EXPECT_FALSE(after.m_hRunMutex.IsOpen()) << "a failed fetch gives the lock up";
}

// The app already holds the lock when its own RunUpdate is called. The inner run must be refused
// and must not release the lock on its way out; the child's 'b' confirms that other processes
// still see it as held.
TEST(RunLock, ANestedRunInTheProcessThatHoldsTheLockIsKeptOut)
{
    CUpdaterApp app;
    ASSERT_FALSE(app.CreateRunMutex());
    EXPECT_EQ(RunAgainstNoServer(app), 0);
    EXPECT_FALSE(Fetched(app));
    EXPECT_TRUE(app.m_hRunMutex.IsOpen()) << "the outer run still holds it";
    OtherRun other;
    EXPECT_EQ(other.Answer(), 'b');
    app.CloseRunMutex();
}

TEST(RunLock, ReleasedAtTheEndOfEachRunSoTheNextRunStarts)
{
    // the resident agent runs again and again in one process
    CUpdaterApp agent;
    for (int run = 0; run < 3; ++run)
    {
        EXPECT_FALSE(agent.CreateRunMutex()) << run;
        CUpdaterApp second;
        // Two app objects in one process exclude each other too. The refused object goes away at
        // the end of each round, and the agent can still take the lock in the next.
        EXPECT_TRUE(second.CreateRunMutex()) << run;
        agent.CloseRunMutex();
    }
    OtherRun other;
    EXPECT_EQ(other.Answer(), 'k');
}

TEST(RunLock, OneAgentPerUser)
{
    CUpdaterApp first;
    EXPECT_FALSE(first.CreateAgentMutex());
    CUpdaterApp second;
    EXPECT_TRUE(second.CreateAgentMutex());
    // the run lock is another mutex
    EXPECT_FALSE(second.CreateRunMutex());
    second.CloseRunMutex();
    first.CloseAgentMutex();
    EXPECT_FALSE(second.CreateAgentMutex());
    second.CloseAgentMutex();
}

TEST(OsClass, FromThePlatformAndItsVersion)
{
    struct Case
    {
        int platformId;
        int major;
        int osClass;
    };
    // Platform 1 gives class 1 and platform 2 is split by the major version: up to 4 gives class
    // 2, from 5 on class 4. An unknown platform gives 0.
    const Case cases[] = {{1, 4, 1}, {2, 4, 2}, {2, 3, 2}, {2, 5, 4}, {2, 6, 4}, {0, 5, 0}};
    for (const Case& c : cases)
    {
        platform::WindowsVersion v;
        v.platformId = c.platformId;
        v.major = c.major;
        platform::SetWindowsVersion(&v);
        EXPECT_EQ(CUpdaterApp::GetOsClass(), c.osClass) << c.platformId << "/" << c.major;
    }
    platform::WindowsVersion nine;
    nine.platformId = 1;
    nine.major = 4;
    platform::SetWindowsVersion(&nine);
    EXPECT_EQ(CUpdaterApp().m_nOsClass, 1) << "the application takes its class at start";
    // Null brings the default system back. The setting is shared by the whole process, so later
    // tests would otherwise see the last version set here.
    platform::SetWindowsVersion(nullptr);
    EXPECT_EQ(CUpdaterApp::GetOsClass(), 4); // the default system is NT 5.1
    EXPECT_EQ(CUpdaterApp().m_nOsClass, 4);
}
