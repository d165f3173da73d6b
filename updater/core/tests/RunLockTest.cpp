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
        if (!m_child.Running())
            return;
        m_child.Send('x');
        m_child.Receive();
        m_child.ClosePipes();
        m_child.Reap();
    }

  private:
    platform::test::ForkedChild m_child;
    char m_answer = 0;
};
} // namespace

TEST(RunLock, OneRunAtATimeInEveryMode)
{
    OtherRun other;
    ASSERT_EQ(other.Answer(), 'k');
    // a single-component run is refused as well while another run is active
    CUpdaterApp app;
    app.m_cmdInfo.m_strComp = "Dalvano";
    EXPECT_TRUE(app.CreateRunMutex());
    EXPECT_FALSE(app.m_hRunMutex.IsOpen());
    other.End();
    // the refused attempt kept nothing open, so the lock is free again
    EXPECT_FALSE(app.CreateRunMutex());
    EXPECT_TRUE(app.m_hRunMutex.IsOpen());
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
    const Case cases[] = {{1, 4, 1}, {2, 4, 2}, {2, 3, 2}, {2, 5, 4}, {2, 6, 4}, {0, 5, 0}};
    for (const Case& c : cases)
    {
        platform::WindowsVersion v;
        v.platformId = c.platformId;
        v.major = c.major;
        platform::SetWindowsVersion(&v);
        EXPECT_EQ(CUpdaterApp::GetOsClass(), c.osClass) << c.platformId << "/" << c.major;
    }
    platform::SetWindowsVersion(nullptr);
    EXPECT_EQ(CUpdaterApp::GetOsClass(), 4); // the default system is NT 5.1
}
