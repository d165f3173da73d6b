/*
 * Drives the warning windows for dial-up entries, running connections and autostart items as real
 * wx windows, first on their own, then beside a main window on a simulated line. A warning comes
 * up either by a direct call on m_warnings or because the dial tool dials from outside and the
 * main window's watch reacts; the test then looks the window up by its type. The fixture holds the
 * main window's logic and its view, and OpenMainWindow joins them with the warnings before
 * anything is shown. Where a modal sheet blocks the test body, a timer-driven Script carries out
 * the remaining steps inside the sheet's own event loop.
 */
#include "ui/wx/DialerWarnings.h"
#include "config/Registry.h"
#include "config/tests/RegistryTestValues.h"
#include "connection/ActiveProvider.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/Settings.h"
#include "settings/tests/FirstStartLists.h"
#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/NetworkChangeDlg.h"
#include "ui/core/Ppg_Optionen.h"
#include "ui/core/Psh_Sheet.h"
#include "ui/wx/AutostartChangeDlgView.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/NetworkChangeDlgView.h"
#include "ui/wx/OptionsSheetView.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using platform::test::RunUntil;
using D = CNetworkChangeDlg;
using A = CAutostartChangeDlg;

class DialerWarningsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        // The base class goes first. The string file is set here because the first test compares
        // texts with ProgramString without ever opening the main window.
        WindowTest::SetUp();
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
    }
    void TearDown() override
    {
        // The order matters: the logic closes its window while the view still exists, then the
        // view goes, and the logic last, because the view was built on a reference to it. Tests
        // without a main window have both pointers null, which passes through harmlessly.
        if (m_dlg)
            m_dlg->DestroyWindow();
        delete m_view;
        m_dlg.reset();
        WindowTest::TearDown();
    }

    // The newest open window of the kind.
    template <class T> static T* Newest()
    {
        // Later matches overwrite earlier ones, and wx appends new windows to this list, so the
        // last one created wins. Windows already marked for deletion are skipped, as wx keeps them
        // listed until it really deletes them. Null means none is open.
        T* found = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* window = dynamic_cast<T*>(top); window && !window->IsBeingDeleted())
                found = window;
        return found;
    }
    template <class T> static bool IsOpen(T* window)
    {
        // Compares the pointer with the list and does not look into the window, so it can still be
        // asked after the window has been deleted.
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) !=
               wxTopLevelWindows.end();
    }
    // A click on a button of the window, as the toolkit delivers it.
    static void Press(wxWindow* window, int id)
    {
        // The event goes straight to the button's handler and has been handled when this returns,
        // whatever lies on top of the window. A missing button ends only this helper; the calling
        // test runs on with a recorded failure.
        auto* button = platform::FindControl<wxButton>(window, id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static std::string Label(wxWindow* window, int id)
    {
        // A missing label gives a text that matches no expected one, so the comparison fails
        // readably instead of dereferencing null.
        auto* label = platform::FindControl<wxStaticText>(window, id);
        return label ? platform::FromWx(label->GetLabel()) : "(none)";
    }

    // The main window on the shipped data and the simulated line, with the warnings.
    void OpenMainWindow()
    {
        // The files, the registry values and the line's timing are all in place before the main
        // window's logic is constructed, so that both its construction and InitAndShow find them.
        // A failed ASSERT leaves only this helper, possibly with m_dlg or m_view still null, which
        // TearDown allows for.
        const std::string folder = platform::JoinPath(platform::RootDir(), "install");
        platform::MakeDirectories(folder);
        for (const char* name : {"Dalvano.strings", "tarif.dat", "Feiertags.dat"})
            ASSERT_TRUE(platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                                           platform::JoinPath(folder, name)));
        config_test::WriteMachineValue("PATH", folder);
        config_test::WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
        settings_test::StoreFirstStartLists();
        config_test::WriteUserValue("MaxDialAttempts", "1");
        config_test::PointServersAtThisMachine(m_reachable.Port());
        ASSERT_EQ(0u, platform::RasControl::SetTiming(1, 0));
        m_dlg = std::make_unique<CDalvano2xDlg>(m_app);
        ASSERT_EQ(1, m_dlg->CheckSingleInstance());
        m_dlg->SetAfterDll(true);
        // A plain pointer owned by the fixture; TearDown deletes it, since the logic is only told
        // of it.
        m_view = new ui::CDalvano2xDlgView(*m_dlg, nullptr);
        m_dlg->SetView(m_view);
        // Set before InitAndShow, so that a warning raised during the start already has its
        // windows.
        m_dlg->SetWarningWindows(&m_warnings);
        ASSERT_TRUE(m_view->InitAndShow());
    }

    // A real click on the middle of a control, as the user's mouse makes it.
    static void ClickOn(wxWindow* control)
    {
        ASSERT_NE(control, nullptr);
        // The middle is computed in the control's own coordinates and then turned into screen
        // coordinates. The click lands on whatever is topmost at that point, so callers let the
        // window show and settle first.
        const wxPoint centre =
            control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
        platform::test::ClickAt(centre.x, centre.y);
    }

    // Runs each step once its condition holds, in order, while a modal loop
    // runs; a step whose condition does not come within 20 seconds fails the
    // test and ends the script and the modal dialogs.
    struct Step
    {
        // Asked at each tick until it holds, so it may run many times; the steps below also use it
        // to store the window they found. The action runs once.
        std::function<bool()> ready;
        std::function<void()> action;
    };
    // Must be constructed before the call that opens the modal dialog: that call does not return
    // until the dialog ends, and only the timer gets a turn meanwhile.
    class Script
    {
      public:
        explicit Script(std::vector<Step> steps) : m_steps(std::move(steps))
        {
            m_timer.Bind(wxEVT_TIMER, &Script::OnTick, this);
            m_timer.Start(100);
        }
        bool Done() const { return m_next == m_steps.size(); }

      private:
        void OnTick(wxTimerEvent&)
        {
            if (Done())
                return m_timer.Stop();
            // Counts ticks since the last step ran, not since the start: at 100 ms a tick, 200 of
            // them make the 20 seconds, and each step gets the full time anew.
            if (m_waited++ > 200)
            {
                ADD_FAILURE() << "step " << m_next + 1 << " never became ready";
                // Stops further steps, but also makes Done() true, so a timeout shows up through
                // the recorded failure and not through Done().
                m_next = m_steps.size();
                // the modal loop ends all the same
                for (wxWindow* top : wxTopLevelWindows)
                    if (auto* dialog = dynamic_cast<wxDialog*>(top); dialog && dialog->IsModal())
                        dialog->EndModal(platform::kIdCancel);
                return;
            }
            if (!m_steps[m_next].ready())
                return;
            m_waited = 0;
            // The index moves on before the action is called. Should the action let events
            // through, a tick arriving meanwhile looks at the following step and does not start
            // the same one twice.
            m_steps[m_next++].action();
        }
        std::vector<Step> m_steps;
        size_t m_next = 0;
        int m_waited = 0;
        wxTimer m_timer;
    };

    // Declared ahead of m_dlg, which gets its address, and therefore destroyed after it.
    ui::CDialerWarnings m_warnings;
    platform::test::LoopbackPort m_reachable{true};
    CDalvanoApp m_app;
    std::unique_ptr<CDalvano2xDlg> m_dlg;
    ui::CDalvano2xDlgView* m_view = nullptr;
};

TEST_F(DialerWarningsTest, BothWarningsBuildWithTheirControlsOnTopOfTheOthers)
{
    CSettings settings;
    for (int kind : {D::kKindConnection, D::kKindEntry})
    {
        SCOPED_TRACE(kind);
        // Both kinds go through the same checks; what differs is derived from the kind, here and
        // in the expectations below.
        ASSERT_TRUE(m_warnings.ShowNetworkWarning(std::make_unique<D>(
            kind, "Gewinnspiel", "0190123456", kind == D::kKindConnection ? 7 : 0,
            kind == D::kKindConnection, nullptr, &settings)));
        auto* window = Newest<ui::CNetworkChangeDlgView>();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(platform::FromWx(window->GetTitle()), D::kCaption);
        EXPECT_TRUE(window->HasFlag(wxSTAY_ON_TOP));
        EXPECT_EQ(window->GetParent(), nullptr);
        EXPECT_FALSE(window->IsModal());
        EXPECT_TRUE(window->IsShown());
        EXPECT_EQ(Label(window, D::kEntryName), "Gewinnspiel");
        EXPECT_EQ(Label(window, D::kNumber), "0190123456");
        EXPECT_EQ(Label(window, D::kMessage),
                  platform::ProgramString(kind == D::kKindConnection ? 5646 : 5647));
        // All five buttons exist in both kinds and only their visibility differs: a connection
        // shows hang up and allow once, an entry shows delete entry instead.
        for (int id : {D::kHangUp, D::kAllowAlways, D::kAllowOnce, D::kDeleteEntry, D::kIgnore})
            ASSERT_NE(platform::FindControl<wxButton>(window, id), nullptr) << id;
        const bool connection = kind == D::kKindConnection;
        EXPECT_EQ(window->View().IsItemShown(D::kHangUp), connection);
        EXPECT_EQ(window->View().IsItemShown(D::kAllowOnce), connection);
        EXPECT_EQ(window->View().IsItemShown(D::kDeleteEntry), !connection);
        // Only says something for a connection, whose hang-up button must be disabled; for an
        // entry the right-hand side is already false.
        EXPECT_FALSE(window->View().IsItemEnabled(D::kHangUp) && connection) << "hung up";
        // the picture once the window has its size and has painted it
        platform::test::ShowAndSettle(window);
        // The two ids handed over belong to buttons that are never shown together, as the
        // visibility checks above demand.
        EXPECT_EQ(platform::test::LayoutFaults(window, {{D::kAllowOnce, D::kDeleteEntry}}),
                  std::vector<std::string>{});
        EXPECT_FALSE(platform::test::SaveScreenshot(window, connection ? "network-warning"
                                                                       : "network-warning-entry")
                         .empty());
        // it closes by its own button and is gone with its logic
        Press(window, D::kIgnore);
        // Closing may be finished only by later events, hence the wait. From here on the pointer
        // may be compared but no longer used.
        EXPECT_TRUE(RunUntil([&] { return !IsOpen(window); }));
    }

    CAutostartList items;
    // The two items differ in type, 4 and 7: the first row is checked for the source text of type
    // 4, the second for the folder picture.
    items.push_back(
        std::make_unique<CAutostartItem>("Dialer", "/home/anna/.cache/dialer --still", 4));
    items.push_back(std::make_unique<CAutostartItem>(
        "gewinn", "/home/anna/.config/autostart/gewinn.desktop", 7));
    ASSERT_TRUE(m_warnings.ShowAutostartWarning(std::make_unique<A>(items, &settings)));
    auto* autostart = Newest<ui::CAutostartChangeDlgView>();
    ASSERT_NE(autostart, nullptr);
    EXPECT_EQ(platform::FromWx(autostart->GetTitle()), A::kCaption);
    EXPECT_TRUE(autostart->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(autostart->GetParent(), nullptr);
    auto* list = platform::FindControl<platform::ReportList>(autostart, A::kList);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetColumnCount(), 3);
    EXPECT_EQ(platform::FromWx(list->GetCell(0, 2)), CAutostartListEditor::SourceText(4));
    EXPECT_EQ(list->GetRowImage(1), A::kImageFolder);
    ASSERT_NE(platform::FindControl<wxCheckBox>(autostart, A::kExpert), nullptr);
    for (int id : {A::kDeleteFile, A::kDeleteValue, A::kTakeOver, A::kAbort})
        ASSERT_NE(platform::FindControl<wxButton>(autostart, id), nullptr) << id;
    // Being there and being shown are separate matters: the loop above found this button although
    // it is hidden.
    EXPECT_FALSE(autostart->View().IsItemShown(A::kDeleteFile)) << "no expert mode";
    EXPECT_EQ(platform::test::LayoutFaults(autostart), std::vector<std::string>{});
    EXPECT_FALSE(platform::test::SaveScreenshot(autostart, "autostart-warning").empty());

    Press(autostart, A::kAbort);
    EXPECT_TRUE(RunUntil([&] { return !IsOpen(autostart); }));
}

// A program outside dials a harmless entry with a premium number of its own,
// as the dial parameters let it: the line is hung up and the warning shows
// the number it dialled.
TEST_F(DialerWarningsTest, AHarmlessEntryDialledWithAPremiumNumberIsHungUp)
{
    OpenMainWindow();
    std::string output;
    // The stored number is an ordinary one; only the number given with the dial command is
    // premium. A check of the phonebook entry alone would therefore find nothing.
    ASSERT_EQ(0, dialtest::RunTool({"create", "Harmlos", "0301234567"}, &output)) << output;
    dialtest::RunTool({"dial", "Harmlos", "--number", "0190 123456"}, &output);
    ASSERT_TRUE(RunUntil([] { return Newest<ui::CNetworkChangeDlgView>() != nullptr; })) << output;
    auto* warning = Newest<ui::CNetworkChangeDlgView>();
    EXPECT_EQ(Label(warning, D::kEntryName), "Harmlos");
    // The number appears just as it was given when dialling, with its space, and not as the entry
    // stores it.
    EXPECT_EQ(Label(warning, D::kNumber), "0190 123456");
    EXPECT_TRUE(dialtest::Connections().empty()) << "hung up";
    EXPECT_FALSE(platform::test::SaveScreenshot(warning, "network-warning-own-number").empty());
    Press(warning, D::kIgnore);
    EXPECT_TRUE(RunUntil([&] { return !IsOpen(warning); }));
}

TEST_F(DialerWarningsTest, AWarningStaysOnTopWhileTheMainWindowGoesOnWorking)
{
    OpenMainWindow();
    // a program outside dials a premium number: the watch hangs it up and warns
    std::string output;
    // The premium number is split here: area 190 and number 123456 are stored separately.
    ASSERT_EQ(0, dialtest::RunTool({"create", "Gewinnspiel", "123456", "--area", "190"}, &output))
        << output;
    ASSERT_EQ(0, dialtest::RunTool({"dial", "Gewinnspiel"}, &output)) << output;
    ASSERT_TRUE(RunUntil([] { return Newest<ui::CNetworkChangeDlgView>() != nullptr; }));
    auto* warning = Newest<ui::CNetworkChangeDlgView>();
    EXPECT_EQ(Label(warning, D::kEntryName), "Gewinnspiel");
    EXPECT_TRUE(dialtest::Connections().empty()) << "hung up";
    // The line is already down, so there is nothing left to hang up.
    EXPECT_FALSE(warning->View().IsItemEnabled(D::kHangUp));

    // the main window takes its clicks meanwhile, the warning stays above it
    m_view->Raise();
    Press(m_view, main_ids::kConnect);
    EXPECT_TRUE(RunUntil([&] { return m_dlg->GetController()->IsConnected(); }));
    // Lets time pass after the connect before asking again, so that a watch which hung up the
    // program's own line a little late would be noticed.
    platform::test::ShowAndSettle(nullptr, 600);
    EXPECT_TRUE(m_dlg->GetController()->IsConnected()) << "its own line is left alone";
    EXPECT_TRUE(IsOpen(warning));
    EXPECT_TRUE(warning->IsShown());
    EXPECT_TRUE(warning->HasFlag(wxSTAY_ON_TOP));
    EXPECT_FALSE(platform::test::SaveScreenshot(m_view, "main-window-beside-warning").empty());
    EXPECT_FALSE(platform::test::SaveScreenshot(warning, "network-warning-live").empty());

    // "Immer zulassen" from the window: stored for the next start
    Press(warning, D::kAllowAlways);
    EXPECT_TRUE(RunUntil([&] { return !IsOpen(warning); }));
    // A new settings object knows nothing of the decision just made, so the entry can only come
    // from the store. The list is checked for being empty first because back() needs an element;
    // the newly allowed entry stands last.
    CSettings fresh;
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kValidRasEntries));
    ASSERT_FALSE(fresh.GetValidRasEntries().empty());
    EXPECT_EQ(fresh.GetValidRasEntries().back()->GetName(), "Gewinnspiel");
    m_dlg->OnDisconnect();
}
} // namespace

TEST_F(DialerWarningsTest, TheNetworkWarningTakesClicksAndKeysWhileTheOptionsSheetIsOpen)
{
    ASSERT_TRUE(platform::test::WaitForDesktop());
    OpenMainWindow();
    std::string output;
    ASSERT_EQ(0, dialtest::RunTool({"create", "Gewinnspiel", "123456", "--area", "190"}, &output))
        << output;
    // Filled in by the steps and shared between them by reference, so they must be declared before
    // the script and outlive it.
    COptionsSheetView* sheet = nullptr;
    wxTextCtrl* dialString = nullptr;
    ui::CNetworkChangeDlgView* warning = nullptr;
    wxWindow* focused = nullptr;
    const auto always = [] { return true; };
    // Looks the window up anew at each call. Before the second use a step waits until the first
    // warning is gone, as otherwise the old window would satisfy this at once.
    const auto aWarningShows = [&]
    {
        warning = Newest<ui::CNetworkChangeDlgView>();
        return warning && warning->IsShown();
    };
    const auto dial = [&]
    {
        // a program outside dials a premium number: hung up, and a warning
        std::string dialled;
        EXPECT_EQ(0, dialtest::RunTool({"dial", "Gewinnspiel"}, &dialled)) << dialled;
    };
    Script script({
        {[&] { return (sheet = Newest<COptionsSheetView>()) && sheet->IsModal(); },
         [&]
         {
             // the user's edit on the sheet, not yet stored
             dialString = platform::FindControl<wxTextCtrl>(sheet, CPpg_Optionen::kDialString);
             ASSERT_NE(dialString, nullptr);
             // ChangeValue sends no text event, so the new text exists only in the control. If it
             // is still there at the end, the sheet was neither reloaded nor closed.
             dialString->ChangeValue("0w");
             dial();
         }},
        {aWarningShows,
         [&]
         {
             platform::test::ShowAndSettle(warning);
             EXPECT_FALSE(
                 platform::test::SaveScreenScreenshot("network-warning-over-options").empty());
             // its own button, with the mouse
             ClickOn(platform::FindControl<wxButton>(warning, D::kIgnore));
         }},
        {[&] { return !IsOpen(warning); }, dial},
        {aWarningShows,
         [&]
         {
             platform::test::ShowAndSettle(warning);
             // into the window, then the keyboard: Tab moves among its buttons
             ClickOn(platform::FindControl<wxStaticText>(warning, D::kMessage));
         }},
        {always,
         [&]
         {
             // Key press and check lie in different steps, so at least one tick passes in which
             // the window can handle the key before the focus is read again.
             focused = wxWindow::FindFocus();
             platform::test::PressKey("Tab");
         }},
        {always,
         [&]
         {
             // Two separate things are asked: that Tab moved the focus at all, and that it is
             // still inside the warning rather than in the sheet behind.
             wxWindow* now = wxWindow::FindFocus();
             EXPECT_NE(now, focused) << "Tab moved nothing";
             EXPECT_TRUE(now && wxGetTopLevelParent(now) == warning)
                 << "the focus left the warning";
             // Escape would cancel the sheet too if it got there, which is why the next step
             // checks that the sheet is still modal.
             platform::test::PressKey("Escape");
         }},
        {[&] { return !IsOpen(warning); },
         [&]
         {
             // the sheet behind got nothing: still open, with the user's edit
             EXPECT_TRUE(sheet->IsModal());
             EXPECT_EQ(dialString->GetValue(), "0w");
             EXPECT_FALSE(platform::test::SaveScreenScreenshot("options-after-warnings").empty());
             // Ends the modal loop so that OnOptions below returns; the script is finished by then
             // and nothing else would close the sheet.
             sheet->EndModal(platform::kIdCancel);
         }},
    });
    // Blocks until the sheet ends; all the steps above run inside this call.
    m_dlg->OnOptions(CPsh_Sheet::kStartStandard);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(dialtest::Connections().empty()) << "both lines were hung up";
}

TEST_F(DialerWarningsTest, ALongAutostartNameIsShortenedInTheMiddleSoThePathStaysInSight)
{
    // 13 + 150 + 5 = 168 characters, with a recognisable start and end around a filler, so that a
    // cut in the middle can be told from one at the end.
    const std::string name = "Sofortgewinn " + std::string(150, 'x') + " Ende";
    const std::string path = "/home/anna/.cache/dialer --still";
    CAutostartList items;
    items.push_back(std::make_unique<CAutostartItem>(name, path, 4));
    items.push_back(std::make_unique<CAutostartItem>("kurz", "/usr/bin/kurz", 4));
    CSettings settings;
    ASSERT_TRUE(m_warnings.ShowAutostartWarning(std::make_unique<A>(items, &settings)));
    auto* window = Newest<ui::CAutostartChangeDlgView>();
    ASSERT_NE(window, nullptr);
    platform::test::ShowAndSettle(window);
    auto* list = platform::FindControl<platform::ReportList>(window, A::kList);
    ASSERT_NE(list, nullptr);

    const std::string shown = platform::FromWx(list->GetCell(0, 0));
    EXPECT_LT(shown.size(), name.size());
    EXPECT_EQ(shown.substr(0, 6), "Sofort") << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "Ende") << shown;
    EXPECT_EQ(platform::FromWx(list->Extra(0)->tip), name) << "the whole name as the tip";
    EXPECT_EQ(platform::FromWx(list->GetCell(1, 0)), "kurz");
    // Only a shortened name gets a tip; one that fits has none.
    EXPECT_TRUE(list->Extra(1)->tip.empty());
    EXPECT_EQ(platform::FromWx(list->GetCell(0, 1)), path) << "the path is never shortened";
    // the name and the whole path within the list's width
    const int pathWidth = list->GetTextExtent(platform::ToWx(path)).x;
    // Column 0 may take only what the full path leaves over, and the next check also caps it at
    // 180 dialog pixels.
    EXPECT_LE(list->GetColumnWidth(0) + pathWidth, list->GetClientSize().x);
    EXPECT_LE(list->GetColumnWidth(0), list->FromDialogPixels(180));
    EXPECT_EQ(platform::test::LayoutFaults(window), std::vector<std::string>{});
    EXPECT_FALSE(platform::test::SaveScreenshot(window, "autostart-warning-long-name").empty());
    Press(window, A::kAbort);
}
