/*
 * Checks when the background agent runs its updates, what its tray icon does, that a second agent
 * gives way to the first, and how the settings dialog writes the autostart entry. The agent tests
 * wait for hours on a fake clock and a headless loop, while ScriptedAgent puts prepared results in
 * place of real update runs. HeadlessWindows stands in for the tray and the dialogs and keeps what
 * the tests look at afterwards. The settings tests work on the registry and on startup files
 * instead, and open a new dialog for each confirmation.
 */
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/AgentDlg.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/tests/UpdaterTestWindows.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

using updater_test::HeadlessWindows;

namespace
{
// An agent whose update runs answer from a script and note when they came.
class ScriptedAgent : public CAgentDlg
{
  public:
    using CAgentDlg::CAgentDlg;

    // Taken from the front, one for each run: 1 is a success, -1 a failure, 0 nothing to do. Once
    // the list is empty a run answers 0.
    std::deque<int> results;
    // The tick at which each run began, so that differences between entries are the agent's
    // waiting times.
    std::vector<uint64_t> runs;
    // what happens while a run's dialog is open
    std::function<void()> during;

  protected:
    // Notes the time and takes the result before it calls during, because that callback may end
    // the agent in the middle of the run. The outcome goes out through result; the return value is
    // 0 whatever the script says.
    int RunUpdate(int& result) override
    {
        runs.push_back(platform::TickMs());
        result = results.empty() ? 0 : results.front();
        if (!results.empty())
            results.pop_front();
        if (during)
            during();
        return 0;
    }
};

class Agent : public testing::Test
{
  protected:
    void SetUp() override { m_app.m_pWindows = &m_windows; }

    // Members are destroyed in reverse order, so the folder, the clock and the loop outlive the
    // app that is declared after them.
    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    platform::HeadlessLoop m_loop;
    CUpdaterApp m_app;
    HeadlessWindows m_windows;
};
} // namespace

TEST_F(Agent, RunsFirstAfter10MsThenAfter30MinutesWhenARunFailedElseAfter5Hours)
{
    ScriptedAgent agent(m_app, m_loop);
    // Chosen so that each kind of result is followed by another run whose distance can be
    // measured.
    agent.results = {1, -1, 0, -1};
    const uint64_t start = platform::TickMs();
    agent.OnInitDialog();
    // The first run is due at 10 ms: nothing may come at 9, and one more millisecond must bring
    // it.
    m_loop.Wait(9);
    EXPECT_TRUE(agent.runs.empty());
    m_loop.Wait(1);
    ASSERT_EQ(agent.runs.size(), 1u);
    EXPECT_EQ(agent.runs[0] - start, 10u);
    // From tick 10 after the start, this brings runs at 18000010, 19800010 and 37800010. The extra
    // millisecond leaves the clock at 37800011, just past the fourth.
    m_loop.Wait(CAgentDlg::kNextRunMs + CAgentDlg::kRetryMs + CAgentDlg::kNextRunMs + 1);
    ASSERT_EQ(agent.runs.size(), 4u);
    // after a success 5 hours, after a failure 30 minutes, after nothing to do 5 hours
    EXPECT_EQ(agent.runs[1] - agent.runs[0], 18000000u);
    EXPECT_EQ(agent.runs[2] - agent.runs[1], 1800000u);
    EXPECT_EQ(agent.runs[3] - agent.runs[2], 18000000u);
    // the last failed: the next run half an hour after it
    m_loop.Wait(CAgentDlg::kRetryMs - 2);
    // The fifth run is due at 39600010. One millisecond of the half hour was already used up
    // above, so taking off 2 stops the clock at 39600009, one before it.
    EXPECT_EQ(agent.runs.size(), 4u);
    m_loop.Wait(1);
    EXPECT_EQ(agent.runs.size(), 5u);
}

TEST_F(Agent, ItsIconCarriesTheTipAndTheMenuWhoseExitEndsTheAgentAndCancelsTheOpenRun)
{
    ScriptedAgent agent(m_app, m_loop);
    agent.OnInitDialog();
    ASSERT_EQ(m_windows.trays, 1);
    // Held by reference because the same tray is looked at again after the agent's end, to see
    // that the icon is gone.
    updater_test::RecordingTray& tray = *m_windows.lastTray;
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, "Korvex Dalvano AutoUpdater");
    EXPECT_EQ(tray.iconId, 139);
    EXPECT_EQ(tray.menuId, 140);
    // With byPosition set, the 2 is a place in the menu and not a command id.
    EXPECT_EQ(tray.defaultItem, 2);
    EXPECT_TRUE(tray.byPosition);

    // "Optionen" opens the settings dialog
    int settings = 0;
    // The comma expression counts the call and then hands back 2 as the dialog's result.
    m_windows.playSettings = [&](CUpdaterSettingsDlg&, platform::HeadlessDialogView&)
    { return ++settings, 2; };
    tray.onCommand(CAgentDlg::kCmdOptions);
    EXPECT_EQ(settings, 1);

    // "Beenden" while a run's dialog is open: the dialog is cancelled first
    struct OpenDialog : platform::DialogHandler
    {
        bool OnControl(const platform::ControlEvent& event) override
        {
            // Each event overwrites the flag, so it stays true only if the last one was the cancel
            // button.
            cancelled = event.id == platform::kIdCancel;
            return true;
        }
        bool cancelled = false;
    } open;
    // A failed run would normally be tried again after half an hour, so this result also shows
    // that the exit stops the retry.
    agent.results = {-1};
    agent.during = [&]
    {
        // The scripted run opens no dialog of its own, so the test registers one by hand. The exit
        // command then arrives while RunUpdate is still on the stack.
        m_app.m_pCurrentDialog = &open;
        tray.onCommand(CAgentDlg::kCmdExit);
    };
    m_loop.Wait(10);
    ASSERT_EQ(agent.runs.size(), 1u);
    EXPECT_TRUE(open.cancelled);
    EXPECT_EQ(m_app.m_pCurrentDialog, nullptr);
    EXPECT_TRUE(agent.IsDestroyed());
    EXPECT_FALSE(tray.shown);
    EXPECT_TRUE(m_loop.IsQuitting()) << "the agent's end ends the program";
    // Ten hours cover both the 30 minutes after a failure and the 5 hours otherwise.
    m_loop.Wait(CAgentDlg::kNextRunMs * 2);
    EXPECT_EQ(agent.runs.size(), 1u) << "no timer after the end";
}

TEST_F(Agent, ASecondAgentOfTheUserEndsAtOnce)
{
    // InitInstance creates the agent itself, so the loop cannot be passed to a constructor as in
    // the tests above and is set globally. It has to be reset at the end, since m_loop goes away
    // with the fixture.
    platform::SetLoop(&m_loop);
    m_app.m_cmdInfo.m_bAgent = 1;
    ASSERT_EQ(m_app.InitInstance(), 1);
    EXPECT_EQ(m_windows.trays, 1);
    EXPECT_EQ(m_app.m_pMainWnd, m_app.m_dlgAgent.get());

    HeadlessWindows otherWindows;
    CUpdaterApp other;
    other.m_pWindows = &otherWindows;
    other.m_cmdInfo.m_bAgent = 1;
    // 0 tells the caller not to go on; neither an agent dialog nor a tray icon may have been made
    // by then.
    EXPECT_EQ(other.InitInstance(), 0);
    EXPECT_EQ(otherWindows.trays, 0);
    EXPECT_EQ(other.m_dlgAgent, nullptr);

    // once the first has ended, an agent starts again
    m_app.ExitInstance();
    // The refused app still exists here, so this also shows that it keeps no claim that would
    // block a later agent.
    CUpdaterApp next;
    next.m_pWindows = &otherWindows;
    next.m_cmdInfo.m_bAgent = 1;
    EXPECT_EQ(next.InitInstance(), 1);
    next.ExitInstance();
    platform::SetLoop(nullptr);
}

namespace
{
class SettingsDialog : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The installation folder that the autostart entry's command line is expected to name.
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                "SOFTWARE\\KORVX\\Dalvano2.0", "PATH",
                                                m_root.File("Programme/Dalvano")),
                  platform::RegResult::Success);
    }

    // OK with the box as given.
    void Confirm(bool autoStart)
    {
        // A new dialog each time: the box it shows at first can only come from what was stored,
        // not from an earlier dialog's state.
        CUpdaterSettingsDlg dialog(m_app);
        platform::HeadlessDialogView view(&dialog);
        dialog.SetView(&view);
        dialog.OnInitDialog();
        // Read before the box is changed, so it holds what the user would have seen on opening.
        m_shownChecked = view.IsChecked(CUpdaterSettingsDlg::kIdAutoStart);
        view.SetCheck(CUpdaterSettingsDlg::kIdAutoStart, autoStart);
        view.Click(platform::kIdOk);
        EXPECT_TRUE(view.IsEnded());
    }
    uint32_t AutoStart() const
    {
        // The default 7 is neither on nor off, so a value that was never written cannot pass for
        // either choice.
        return CUpdaterRegistry::ReadDword(platform::RegRoot::CurrentUser,
                                           CUpdaterSettingsDlg::kSettingsKey, "AutoStart", 7);
    }
    static std::string Entry(const std::string& folder)
    {
        return platform::ShortcutFile(platform::JoinPath(folder, "Tolvi Updater.lnk"));
    }

    platform::test::TempRoot m_root;
    CUpdaterApp m_app;
    bool m_shownChecked = false;
};
} // namespace

TEST_F(SettingsDialog, TheBoxMakesTheStartupEntryOfTheAgentAndClearingItRemovesIt)
{
    const std::string machine = Entry(GetCommonShellFolder("Common Startup"));
    const std::string user = Entry(GetUserShellFolder("Startup"));
    // If both folders were the same, the check below that the user's own entry is absent would
    // contradict the one that the machine's exists.
    ASSERT_NE(machine, user);
    Confirm(true);
    EXPECT_FALSE(m_shownChecked);
    EXPECT_EQ(AutoStart(), 1u);
    std::string entry;
    ASSERT_TRUE(platform::ReadWholeFile(machine, entry)) << "all users' autostart";
    // The line breaks at both ends make the search match a whole line, not a part of a longer one.
    // The same holds for the command line below, whose -p starts the updater as agent.
    EXPECT_NE(entry.find("\nName=Tolvi Updater\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"" + m_root.File("Programme/Dalvano/TolviUpd") + "\" -p\n"),
              std::string::npos)
        << entry;
    EXPECT_FALSE(platform::FileExists(user));

    Confirm(false);
    EXPECT_TRUE(m_shownChecked);
    EXPECT_EQ(AutoStart(), 0u);
    EXPECT_FALSE(platform::FileExists(machine)) << "cleared, the agent no longer starts";
}

TEST_F(SettingsDialog, WithoutRightsOnTheMachinesAutostartTheUsersOwnIsUsed)
{
    // a folder that cannot be made, whoever asks
    ASSERT_TRUE(platform::AtomicReplace(m_root.File("locked"), ""));
    // "locked" is a plain file, so no folder can be created below it, not even with administrator
    // rights. The common startup folder is looked up under this path, which forces the fallback.
    platform::test::ScopedEnv dirs("XDG_CONFIG_DIRS", m_root.File("locked/etc"));
    const std::string user = Entry(GetUserShellFolder("Startup"));
    Confirm(true);
    EXPECT_TRUE(platform::FileExists(user));
    Confirm(false);
    EXPECT_FALSE(platform::FileExists(user));
    EXPECT_EQ(AutoStart(), 0u);
}
