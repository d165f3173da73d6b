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
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/SortListCtrl.h"
#include "ui/wx/tests/MainWindowFixture.h"

#include <wx/button.h>
#include <wx/listctrl.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace main_ids;
using ui_wx_test::MainWindowTest;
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
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(1, heading);
    EXPECT_EQ(platform::FromWx(heading.GetText()), "Preis");
    // the shipped tariff data, cheapest first, one row selected
    EXPECT_GT(list->GetItemCount(), 3);
    EXPECT_GE(m_view->GetSelectedRow(), 0);
    EXPECT_FALSE(m_view->IsItemEnabled(kDisconnect));
    EXPECT_FALSE(m_view->IsItemShown(kOnlineCost));
    EXPECT_NE(m_view->GetItemText(kPrice), "");
}

TEST_F(MainWindowTest, ConnectAndHangUpByClickWriteTheCostLog)
{
    Open();
    Click(kConnect);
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
    EXPECT_GT(platform::FileSize(m_dlg->GetCostLog().GetLogPath()), 0);
}

TEST_F(MainWindowTest, ASecondInstanceForwardsConnect)
{
    Open();
    WriteValue(platform::RegRoot::CurrentUser, "Automatic", "1");
    int pid = 0;
    ASSERT_TRUE(platform::ChildProcess::Start(
        {DALVANO_PROGRAM, "-connect", "-sig", CDalvanoApp::MakeSignature(platform::Now())}, {},
        &pid));
    int code = -1;
    EXPECT_TRUE(RunUntil(
        [&] {
            return platform::ChildProcess::StateOf(pid, &code) ==
                   platform::ChildProcess::State::Ended;
        }));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(RunUntil([&] { return m_dlg->GetController()->IsConnected(); }));
    EXPECT_TRUE(m_app.IsConnect());
    std::string status;
    EXPECT_TRUE(platform::ReadWholeFile(platform::JoinPath(m_folder, "status.etc"), status, 4096));
    EXPECT_EQ(status.rfind("OK\r\nVerbindung zu ", 0), 0u) << status;
    Click(kDisconnect);
}
} // namespace
