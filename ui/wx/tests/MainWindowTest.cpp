/*
 * Checks the main window as a whole on the simulated line: its controls and ranking, connecting
 * and hanging up by button, a connect while the internet does not answer, the About menu item, the
 * splash and a second program instance. The splash test builds its own dialog and view, because
 * Open starts without the splash; the other tests call Open. Where a call blocks, a timer or a
 * modal hook created before it does the looking, and what arrives later is awaited with RunUntil,
 * which keeps the window's events running.
 */
#include "config/Registry.h"
#include "config/tests/RegistryTestValues.h"
#include "connection/ActiveProvider.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/ras/RasControl.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/MenuIds.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/AboutDlg.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/ProgramPictures.h"
#include "ui/wx/SortListCtrl.h"
#include "ui/wx/SplashWindow.h"
#include "ui/wx/tests/MainWindowFixture.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace main_ids;
using ui_wx_test::MainWindowTest;
using ui_wx_test::RunUntil;
using ui_wx_test::WriteValue;

TEST_F(MainWindowTest, BuildsWithEveryNamedControlAndTheRanking)
{
    Open();
    EXPECT_EQ(platform::FromWx(m_view->GetTitle()), "Korvex Dalvano");
    for (int id : {kRanking,      kQuickTest,       kDetails,    kChangeLogin,
                   kInfoLine,     kStatusLine,      kConnect,    kDisconnect,
                   kOptions,      kCosts,           kCancel,     kHelp,
                   kProviderTest, kConnectionGroup, kPrice,      kTakt,
                   kDialInFee,    kOnlineTimeLabel, kOnlineTime, kOnlinePriceLabel,
                   kOnlinePrice,  kOnlineTaktLabel, kOnlineTakt, kOnlineFeeLabel,
                   kOnlineFee,    kOnlineCostLabel, kOnlineCost, kHoursUnit,
                   kEuroUnit})
        EXPECT_NE(wxWindow::FindWindowById(id, m_view), nullptr) << id;
    CSortListCtrl* list = m_view->GetRankingList();
    ASSERT_EQ(list->GetColumnCount(), 4);
    wxListItem heading;
    // GetColumn fills in only the parts named in the mask, so without this the heading's text
    // would stay empty.
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(1, heading);
    EXPECT_EQ(platform::FromWx(heading.GetText()), "Preis");
    // the shipped tariff data, cheapest first, one row selected
    EXPECT_GT(list->GetItemCount(), 3);
    EXPECT_GE(m_view->GetSelectedRow(), 0);
    EXPECT_FALSE(m_view->IsItemEnabled(kDisconnect));
    EXPECT_FALSE(m_view->IsItemShown(kOnlineCost));
    EXPECT_NE(m_view->GetItemText(kPrice), "");
    // the statics without a number: the two pictures and the slogan
    std::vector<wxSize> pictures;
    bool slogan = false;
    // These children have no id constants, so they are found by their type among the children of
    // the panel that holds the ranking.
    for (wxWindow* child : list->GetParent()->GetChildren())
    {
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
            pictures.push_back(picture->GetBitmap().GetSize());
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            slogan =
                slogan || platform::FromWx(label->GetLabel()).rfind(".... f\xFCr alle", 0) == 0;
    }
    // The sizes are compared in the order of the children, so swapping the two pictures in the
    // window breaks this check too.
    EXPECT_EQ(pictures,
              (std::vector<wxSize>{ProgramBitmap(159).GetSize(), ProgramBitmap(5513).GetSize()}));
    EXPECT_TRUE(slogan);
}

TEST_F(MainWindowTest, ConnectAndHangUpByClickWriteTheCostLog)
{
    Open();
    Click(kConnect);
    // The connection stands as soon as the click returns, so nothing is waited for here. The
    // number of questions in the message tells whether an unexpected box got in the way.
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << m_prompter.Questions().size();
    EXPECT_TRUE(m_view->IsItemEnabled(kDisconnect));
    EXPECT_EQ(m_view->GetItemText(kDisconnect), "&Trennen");
    EXPECT_TRUE(m_view->IsItemShown(kOnlineCost));
    // the running display comes with the online second
    EXPECT_TRUE(RunUntil([&] { return !m_view->GetItemText(kOnlineCost).empty(); }));
    EXPECT_NE(m_view->GetItemText(kOnlineTime), "");
    EXPECT_FALSE(platform::test::SaveScreenshot(m_view, "main-window-online").empty());
    Click(kDisconnect);
    EXPECT_FALSE(m_dlg->GetController()->IsConnected());
    EXPECT_TRUE(m_view->IsItemEnabled(kConnect));
    // The record has to be in the file when the hang-up returns, not only when the program ends.
    EXPECT_GT(platform::FileSize(m_dlg->GetCostLog().GetLogPath()), 0);
}

// While the internet does not answer the connected sequence waits up to a
// minute: the window shows the line as online meanwhile, answers the toolkit,
// never has to grow, and "Trennen" ends the sequence and hangs up.
TEST_F(MainWindowTest, TheWindowLivesThroughTheConnectedSequence)
{
    // Replaces the listening port that SetUp had set. It has to stay alive for the whole test and
    // be set before Open.
    platform::test::LoopbackPort silent{false};
    config_test::PointServersAtThisMachine(silent.Port());
    Open();
    wxWindow* panel = m_view->GetRankingList()->GetParent();
    CActiveProvider* controller = m_dlg->GetController();
    // 0 until the first tick that finds the line up while the controller is still busy; the time
    // to the online labels is counted from there.
    uint64_t lineStood = 0;
    int busyTicks = 0;
    bool onlineShown = false, fits = true, clicked = false;
    int outgrownTicks = 0; // in a row: a label's new text is laid out when the toolkit is idle
    std::string shot;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   // Ticks before the line is up or after the sequence has ended say nothing about
                   // the wait and are left out.
                   if (!controller->IsConnected() || !controller->IsBusy())
                       return;
                   ++busyTicks;
                   if (lineStood == 0)
                       lineStood = platform::TickMs();
                   const wxSize need = panel->GetSizer()->CalcMin();
                   const wxSize have = panel->GetClientSize();
                   // Counts ticks in a row in which the content needs more room than it has. Two
                   // bad ticks and then a good one give 1, 2, 0 and are allowed; a third in a row,
                   // after about 0.3 seconds, turns `fits` false for good.
                   outgrownTicks = need.x <= have.x && need.y <= have.y ? 0 : outgrownTicks + 1;
                   fits = fits && outgrownTicks < 3;
                   if (!onlineShown && m_view->IsItemShown(kOnlineCost) &&
                       !m_view->GetItemText(kOnlineCost).empty())
                   {
                       // True only if the labels have their text within 1.8 seconds. If they come
                       // later it stays false at each following tick, so the hang-up below is
                       // never pressed and the test fails on both.
                       onlineShown = platform::TickMs() - lineStood < 1800;
                       shot = platform::test::SaveScreenshot(m_view, "main-window-online-waiting");
                   }
                   if (onlineShown && !clicked)
                   {
                       // Set before the click, because the timer may fire again while the click is
                       // still being handled.
                       clicked = true;
                       EXPECT_EQ(m_view->GetItemText(kDisconnect), "&Trennen");
                       Click(kDisconnect);
                   }
               });
    timer.Start(100);
    // Returns only after the connected sequence has ended, so everything seen during the wait
    // comes from the timer.
    Click(kConnect);
    timer.Stop();
    EXPECT_GT(busyTicks, 3) << "the toolkit's timer ran while the controller waited";
    EXPECT_TRUE(onlineShown) << "the online labels within about a second";
    EXPECT_TRUE(fits) << "the window's content outgrew it";
    EXPECT_FALSE(shot.empty());
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(controller->IsConnected()) << "Trennen during the sequence hung up";
    EXPECT_FALSE(controller->IsBusy());
    EXPECT_TRUE(m_view->IsItemEnabled(kConnect));
    EXPECT_FALSE(m_view->IsItemShown(kOnlineCost));
    EXPECT_GT(platform::FileSize(m_dlg->GetCostLog().GetLogPath()), 0);
}

// Answers the first modal dialog at once and notes its kind.
class AboutHook : public wxModalDialogHook
{
  public:
    // The hook works only for the life of the object, so a dialog opened after that comes up
    // normally.
    AboutHook() { Register(); }
    ~AboutHook() override { Unregister(); }
    // The toolkit calls this before it shows a modal dialog. Any answer other than wxID_NONE keeps
    // the dialog from appearing and becomes the result of its ShowModal, so no user is needed.
    int Enter(wxDialog* dialog) override
    {
        isAbout = dynamic_cast<CAboutDlg*>(dialog) != nullptr;
        ++shown;
        return wxID_OK;
    }
    // The base class demands it; there is nothing to do when a dialog ends.
    void Exit(wxDialog*) override {}
    int shown = 0;
    bool isAbout = false;
};

TEST_F(MainWindowTest, TheWindowsOwnMenuOpensTheAboutBox)
{
    Open();
    wxMenuBar* bar = m_view->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    wxMenuItem* item = bar->FindItem(platform::ToMenuItemId(kCmdAbout));
    ASSERT_NE(item, nullptr);
    // The literal is split after \xfc because the b that follows would be read as another hex
    // digit.
    EXPECT_EQ(platform::FromWx(item->GetItemLabel()), "Inf&o \xfc"
                                                      "ber Dalvano 3.0...");
    // Created before the event, which opens the dialog while it is being processed.
    AboutHook hook;
    wxCommandEvent pick(wxEVT_MENU, item->GetId());
    m_view->GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(hook.shown, 1);
    EXPECT_TRUE(hook.isAbout);
    // the menu took its room from the window, not from the content
    wxWindow* panel = m_view->GetRankingList()->GetParent();
    // If the menu bar had taken its height from the panel, the panel would now be lower than its
    // sizer needs.
    EXPECT_GE(panel->GetClientSize().y, panel->GetSizer()->CalcMin().y);
}

// Notes what the start shows when the splash comes.
class StartView : public ui::CDalvano2xDlgView
{
  public:
    using CDalvano2xDlgView::CDalvano2xDlgView;
    // The base class goes first, so the splash is already up when its state is noted. Calls that
    // hide it are passed on but not counted.
    void ShowSplash(bool show) override
    {
        CDalvano2xDlgView::ShowSplash(show);
        if (!show)
            return;
        ++splashes;
        windowShownWithSplash = IsShown();
        splashPainted = CSplashWindow::Current() && CSplashWindow::Current()->IsPainted();
        shownAt = platform::TickMs();
    }
    int splashes = 0;
    // This and the next start with the values that fail the test, so they pass only if
    // ShowSplash(true) has really set them.
    bool windowShownWithSplash = true;
    bool splashPainted = false;
    uint64_t shownAt = 0;
};

TEST_F(MainWindowTest, AnOrdinaryStartShowsTheSplashAloneForTwoSeconds)
{
    // Covers both kinds of start: an ordinary one with the splash and one after the DLL without
    // it.
    for (const bool afterDll : {false, true})
    {
        SCOPED_TRACE(afterDll);
        // A dialog of its own for each round. The fixture's m_dlg stays empty, so TearDown has
        // nothing to close and the view is deleted here, before the dialog it refers to.
        CDalvano2xDlg dialog(m_app);
        ASSERT_EQ(1, dialog.CheckSingleInstance());
        dialog.SetAfterDll(afterDll);
        auto* view = new StartView(dialog, nullptr);
        dialog.SetView(view);
        EXPECT_FALSE(view->IsShown());
        ASSERT_TRUE(view->InitAndShow());
        const uint64_t opened = platform::TickMs();
        EXPECT_TRUE(view->IsShown());
        EXPECT_EQ(CSplashWindow::Current(), nullptr);
        if (afterDll)
            EXPECT_EQ(view->splashes, 0);
        else
        {
            EXPECT_EQ(view->splashes, 1);
            EXPECT_FALSE(view->windowShownWithSplash) << "no empty main window beside it";
            EXPECT_TRUE(view->splashPainted);
            // 100 ms less than the two seconds, to allow for the timer's inaccuracy. The time runs
            // from the moment the splash was up to the return of InitAndShow.
            EXPECT_GE(opened - view->shownAt, 1900u);
        }
        EXPECT_GT(view->GetRankingList()->GetItemCount(), 3);
        dialog.DestroyWindow();
        delete view;
    }
}

TEST_F(MainWindowTest, ASecondInstanceForwardsConnect)
{
    Open();
    WriteValue(platform::RegRoot::CurrentUser, "Automatic", "1");
    int pid = 0;
    // Starts the real program as a second process with a signature made from the current time,
    // while the first instance runs in this one.
    ASSERT_TRUE(platform::ChildProcess::Start(
        {DALVANO_PROGRAM, "-connect", "-sig", CDalvanoApp::MakeSignature(platform::Now())}, {},
        &pid));
    // Not 0, so a code that was never filled in cannot pass for a successful end.
    int code = -1;
    // The first instance lives in this process, so its loop has to go on running while the child
    // is waited for.
    EXPECT_TRUE(RunUntil(
        [&] {
            return platform::ChildProcess::StateOf(pid, &code) ==
                   platform::ChildProcess::State::Ended;
        }));
    EXPECT_EQ(code, 0);
    // The child's end and the connection are waited for separately, as the child may be gone
    // before the line is up.
    EXPECT_TRUE(RunUntil([&] { return m_dlg->GetController()->IsConnected(); }));
    EXPECT_TRUE(m_app.IsConnect());
    std::string status;
    EXPECT_TRUE(platform::ReadWholeFile(platform::JoinPath(m_folder, "status.etc"), status, 4096));
    // Only the beginning is compared, because the rest of the status depends on the provider that
    // was dialled.
    EXPECT_EQ(status.rfind("OK\r\nVerbindung zu ", 0), 0u) << status;
    Click(kDisconnect);
}
} // namespace
