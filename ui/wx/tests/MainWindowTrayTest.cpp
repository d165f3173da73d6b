#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/wx/TrayIcon.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "ui/wx/SystemTray.h"
#include "ui/wx/tests/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace main_ids;
using namespace platform::test;

// The main window on a desktop with a window manager and a tray host.
class MainWindowTrayTest : public ui_wx_test::MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(platform::TrayIcon::IsAvailable()) << "run-with-xvfb starts a tray host";
    }

    // The minimise button of the title bar: the window manager iconifies the
    // window, which goes into the tray 100 ms later.
    void MinimiseByTitleBar()
    {
        // a window just shown may not be managed yet, and the window manager
        // iconifies only what it manages: ask again until it has
        ASSERT_TRUE(RunUntil([&] { return IsOnScreen(m_view); }));
        const auto hidden = [&] { return !m_view->IsShown() && m_view->IsTrayIconShown(); };
        for (int attempt = 0; attempt < 5 && !hidden(); ++attempt)
        {
            IconifyByWindowManager(m_view);
            RunUntil(hidden, 2000);
        }
        ASSERT_TRUE(hidden());
        ASSERT_TRUE(WaitForTrayIcons(1));
        EXPECT_FALSE(IsOnScreen(m_view));
    }

    // Back on the screen as a normal window, its icon gone, and it stays so
    // longer than the way into the tray takes.
    void ExpectRestored()
    {
        ASSERT_TRUE(RunUntil([&] { return m_view->IsShown() && IsOnScreen(m_view); }));
        EXPECT_TRUE(WaitForTrayIcons(0));
        ShowAndSettle(nullptr, 400);
        EXPECT_TRUE(m_view->IsShown());
        EXPECT_TRUE(IsOnScreen(m_view));
        EXPECT_FALSE(m_view->IsTrayIconShown());
        EXPECT_EQ(TrayIcons().size(), 0u);
        EXPECT_EQ(WindowManagerState(m_view), WmState::Normal);
        EXPECT_FALSE(m_view->IsIconized());
    }

    ScreenRect TheIcon()
    {
        const std::vector<ScreenRect> icons = TrayIcons();
        return icons.empty() ? ScreenRect{} : icons.front();
    }

    void ClickTheIcon()
    {
        const ScreenRect icon = TheIcon();
        ClickAt(icon.CentreX(), icon.CentreY());
    }

    // The enabled states of the tray menu's commands as it opens now.
    std::vector<bool> MenuStates()
    {
        std::vector<bool> states;
        for (const platform::TrayMenuItem& item : m_view->GetTray()->MenuItems())
            if (item.command != 0)
                states.push_back(item.enabled);
        return states;
    }

    // Picks the item that `downs` presses of the Down key reach (greyed ones passed over).
    bool PickFromMenu(int downs, const std::string& screenshot)
    {
        CSystemTray* tray = m_view->GetTray();
        return PickFromTrayMenu(
            tray->GetIcon(), TheIcon(), [tray] { return tray->MenuItems(); }, downs, screenshot);
    }
};

const std::vector<bool> kOffline{false, true, true}; // "Verbindung trennen" greyed
const std::vector<bool> kOnline{true, true, true};

TEST_F(MainWindowTrayTest, EveryMinimiseHidesIntoANewIconAndClickAndMenuBringTheWindowBack)
{
    Open();
    MinimiseByTitleBar();
    EXPECT_EQ(m_view->GetTray()->GetTooltipText(), "Korvex Dalvano 3.0");
    EXPECT_EQ(MenuStates(), kOffline);
    // the default item, in bold, is "Wiederherstellen" at position 2
    const std::vector<platform::TrayMenuItem> items = m_view->GetTray()->MenuItems();
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].isDefault, i == 2) << i;
    EXPECT_FALSE(SaveScreenScreenshot("main-window-in-tray").empty());

    ClickTheIcon();
    ExpectRestored();

    MinimiseByTitleBar();
    // the first item that is not greyed: "Wiederherstellen"
    ASSERT_TRUE(PickFromMenu(1, "main-window-tray-menu-offline"));
    ExpectRestored();

    MinimiseByTitleBar();
    ClickTheIcon();
    ExpectRestored();
    EXPECT_TRUE(m_view->IsItemEnabled(kConnect));
    EXPECT_FALSE(SaveScreenScreenshot("main-window-restored").empty());
}

TEST_F(MainWindowTrayTest, WhileOnlineTheTrayShowsTheConnectionAndItsMenuHangsUp)
{
    Open();
    Click(kConnect);
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << m_prompter.Questions().size();
    // a second after the jobs that follow the connect, the window goes into the tray
    ASSERT_TRUE(RunUntil([&] { return !m_view->IsShown() && m_view->IsTrayIconShown(); }));
    ASSERT_TRUE(WaitForTrayIcons(1));
    EXPECT_EQ(MenuStates(), kOnline);
    // the running connection in the tip, every second
    const auto tip = [&] { return m_view->GetTray()->GetTooltipText(); };
    EXPECT_TRUE(RunUntil([&] { return tip().rfind("Zeit(h):", 0) == 0; }));
    EXPECT_LE(tip().size(), CSystemTray::kMaxTip);

    ASSERT_TRUE(PickFromMenu(1, "main-window-tray-menu-online")); // "Verbindung trennen"
    EXPECT_TRUE(RunUntil([&] { return !m_dlg->GetController()->IsConnected(); }));
    // hung up while hidden: the window stays in the tray, the tip and the menu say offline
    EXPECT_TRUE(RunUntil([&] { return tip() == "Korvex Dalvano 3.0"; }));
    EXPECT_EQ(MenuStates(), kOffline);
    EXPECT_FALSE(m_view->IsShown());
    EXPECT_EQ(TrayIcons().size(), 1u);

    ClickTheIcon();
    ExpectRestored();
    EXPECT_TRUE(m_view->IsItemEnabled(kConnect));
    EXPECT_FALSE(m_view->IsItemEnabled(kDisconnect));
}

TEST_F(MainWindowTrayTest, ASecondStartBringsTheWindowBackFromTheTray)
{
    Open();
    const std::vector<std::vector<std::string>> starts = {
        {DALVANO_PROGRAM},
        // without "Automatic" a forwarded connect only refreshes
        {DALVANO_PROGRAM, "-connect", "-sig", CDalvanoApp::MakeSignature(platform::Now())},
    };
    for (const std::vector<std::string>& args : starts)
    {
        SCOPED_TRACE(args.size());
        MinimiseByTitleBar();
        int pid = 0;
        ASSERT_TRUE(platform::ChildProcess::Start(args, {}, &pid));
        int code = -1;
        EXPECT_TRUE(RunUntil(
            [&] {
                return platform::ChildProcess::StateOf(pid, &code) ==
                       platform::ChildProcess::State::Ended;
            }));
        EXPECT_EQ(code, 0) << "the second start ends at once";
        ExpectRestored();
    }
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
}
} // namespace
