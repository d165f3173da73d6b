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
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/Settings.h"
#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/NetworkChangeDlg.h"
#include "ui/wx/AutostartChangeDlgView.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/NetworkChangeDlgView.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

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
        WindowTest::SetUp();
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
    }
    void TearDown() override
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
        delete m_view;
        m_dlg.reset();
        WindowTest::TearDown();
    }

    // The newest open window of the kind.
    template <class T> static T* Newest()
    {
        T* found = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* window = dynamic_cast<T*>(top); window && !window->IsBeingDeleted())
                found = window;
        return found;
    }
    template <class T> static bool IsOpen(T* window)
    {
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), window) !=
               wxTopLevelWindows.end();
    }
    // A click on a button of the window, as the toolkit delivers it.
    static void Press(wxWindow* window, int id)
    {
        auto* button = platform::FindControl<wxButton>(window, id);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static std::string Label(wxWindow* window, int id)
    {
        auto* label = platform::FindControl<wxStaticText>(window, id);
        return label ? platform::FromWx(label->GetLabel()) : "(none)";
    }

    // The main window on the shipped data and the simulated line, with the warnings.
    void OpenMainWindow()
    {
        const std::string folder = platform::JoinPath(platform::RootDir(), "install");
        platform::MakeDirectories(folder);
        for (const char* name : {"Dalvano.strings", "tarif.dat", "Feiertags.dat"})
            ASSERT_TRUE(platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                                           platform::JoinPath(folder, name)));
        config_test::WriteMachineValue("PATH", folder);
        config_test::WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
        config_test::WriteUserValue("MaxDialAttempts", "1");
        config_test::PointServersAtThisMachine(m_reachable.Port());
        ASSERT_EQ(0u, platform::RasControl::SetTiming(1, 0));
        m_dlg = std::make_unique<CDalvano2xDlg>(m_app);
        ASSERT_EQ(1, m_dlg->CheckSingleInstance());
        m_dlg->SetAfterDll(true);
        m_view = new ui::CDalvano2xDlgView(*m_dlg, nullptr);
        m_dlg->SetView(m_view);
        m_dlg->SetWarningWindows(&m_warnings);
        ASSERT_TRUE(m_view->InitAndShow());
    }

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
        for (int id : {D::kHangUp, D::kAllowAlways, D::kAllowOnce, D::kDeleteEntry, D::kIgnore})
            ASSERT_NE(platform::FindControl<wxButton>(window, id), nullptr) << id;
        const bool connection = kind == D::kKindConnection;
        EXPECT_EQ(window->View().IsItemShown(D::kHangUp), connection);
        EXPECT_EQ(window->View().IsItemShown(D::kAllowOnce), connection);
        EXPECT_EQ(window->View().IsItemShown(D::kDeleteEntry), !connection);
        EXPECT_FALSE(window->View().IsItemEnabled(D::kHangUp) && connection) << "hung up";
        // the picture once the window has its size and has painted it
        platform::test::ShowAndSettle(window);
        EXPECT_EQ(platform::test::LayoutFaults(window, {{D::kAllowOnce, D::kDeleteEntry}}),
                  std::vector<std::string>{});
        EXPECT_FALSE(platform::test::SaveScreenshot(window, connection ? "network-warning"
                                                                       : "network-warning-entry")
                         .empty());
        // it closes by its own button and is gone with its logic
        Press(window, D::kIgnore);
        EXPECT_TRUE(RunUntil([&] { return !IsOpen(window); }));
    }

    CAutostartList items;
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
    ASSERT_EQ(0, dialtest::RunTool({"create", "Harmlos", "0301234567"}, &output)) << output;
    dialtest::RunTool({"dial", "Harmlos", "--number", "0190 123456"}, &output);
    ASSERT_TRUE(RunUntil([] { return Newest<ui::CNetworkChangeDlgView>() != nullptr; })) << output;
    auto* warning = Newest<ui::CNetworkChangeDlgView>();
    EXPECT_EQ(Label(warning, D::kEntryName), "Harmlos");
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
    ASSERT_EQ(0, dialtest::RunTool({"create", "Gewinnspiel", "123456", "--area", "190"}, &output))
        << output;
    ASSERT_EQ(0, dialtest::RunTool({"dial", "Gewinnspiel"}, &output)) << output;
    ASSERT_TRUE(RunUntil([] { return Newest<ui::CNetworkChangeDlgView>() != nullptr; }));
    auto* warning = Newest<ui::CNetworkChangeDlgView>();
    EXPECT_EQ(Label(warning, D::kEntryName), "Gewinnspiel");
    EXPECT_TRUE(dialtest::Connections().empty()) << "hung up";
    EXPECT_FALSE(warning->View().IsItemEnabled(D::kHangUp));

    // the main window takes its clicks meanwhile, the warning stays above it
    m_view->Raise();
    Press(m_view, main_ids::kConnect);
    EXPECT_TRUE(RunUntil([&] { return m_dlg->GetController()->IsConnected(); }));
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
    CSettings fresh;
    ASSERT_TRUE(fresh.LoadProtectedItem(CSettings::kValidRasEntries));
    ASSERT_FALSE(fresh.GetValidRasEntries().empty());
    EXPECT_EQ(fresh.GetValidRasEntries().back()->GetName(), "Gewinnspiel");
    m_dlg->OnDisconnect();
}
} // namespace
