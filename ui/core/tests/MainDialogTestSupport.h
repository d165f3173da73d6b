#pragma once
// The main window's logic on the simulated dial-up service, a fake clock
// and the headless loop, with a recording view.
#include "config/tests/RegistryTestValues.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/HeadlessDialogView.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/loop/SheetFlow.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/testsupport/TempRoot.h"
#include "tariffs/tests/TarifTestSupport.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/MainDialogView.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui_core_test
{
constexpr double kSecond = 1.0 / 86400.0;

class FakeView : public CMainDialogView
{
  public:
    struct Row
    {
        std::vector<std::string> cells;
        int image;
        std::string id;
    };
    void SetItemText(int id, const std::string& text) override { texts[id] = text; }
    std::string GetItemText(int id) const override;
    void EnableItem(int id, bool enable) override;
    bool IsItemEnabled(int id) const override { return !disabled.count(id); }
    void ShowItem(int id, bool show) override;
    bool IsItemShown(int id) const override { return !hidden.count(id); }
    void SetToolTip(int id, const std::string& text) override { tips[id] = text; }
    void Repaint() override {}
    void SetWaitCursor(bool) override {}
    void SetRankingRows(RankingRows given) override;
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    std::string GetRowProviderId(int row) const override;
    bool GetSort(int& column, bool& ascending) const override;
    void Sort(int column, bool ascending) override;
    int GetSelectedRow() const override { return selected; }
    void SelectRow(int row, bool) override { selected = row; }
    bool HasFocusInside() const override { return true; }
    void EndDialog(int code) override { endCode = code; }
    void ShowSplash(bool show) override { splashCalls.push_back(show); }
    void HideToTray(bool online) override
    {
        ++trayHides;
        trayOnline = online;
    }
    void BringToFront() override { ++broughtToFront; }
    bool HasTray() const override { return false; }
    bool IsTrayIconShown() const override { return false; }
    void SetTrayTip(const std::string& text) override { trayTip = text; }
    void EnableTrayHangUp(bool) override {}
    void AddSystemMenuItem(int command, const std::string& text) override
    {
        menuItems[command] = text;
    }
    void ShowAbout() override { ++abouts; }
    void ShowProviderDetails(const std::string& title, const std::string& text) override
    {
        details.push_back(title + "|" + text);
    }
    void ShowInformation(const std::string& text) override { infos.push_back(text); }
    // The sheet runs as the test scripts it; without a script it is cancelled.
    int RunOptionsSheet(CPsh_Sheet& sheet) override;
    // Runs the download's logic on the loop until it ends itself.
    int RunDownloadDialog(CDlgDownload& dialog) override;
    int RunFreeMinutes(CDlgFreeMinutes&) override
    {
        ++freeMinutesShown;
        return freeMinutesAnswer;
    }
    // Plays the user: the box as hintDontShowAgain says, then hintAnswer.
    int RunQuickTestHint(CDlgQuickTest& dialog) override;
    // The wizards run as the test scripts them; without a script they are cancelled.
    int RunSetupWizard(CWzdSheetOption& sheet) override
    {
        ++setupWizardsRun;
        return runSetupWizard ? runSetupWizard(sheet) : platform::kIdCancel;
    }
    int RunUpdateWizard(CWzdSheetUpdate& sheet) override
    {
        ++updateWizardsRun;
        return runUpdateWizard ? runUpdateWizard(sheet) : platform::kIdCancel;
    }
    // The login dialogs on a headless view, played by the test's script;
    // without one the user cancels.
    int RunUserData(CDlgUserData& dialog) override;
    int RunNewRasEntry(CDlgNewRasEntry& dialog) override;
    void ShowProviderCheckResult(CDlgProviderCheckResult& window) override
    {
        resultWindow = &window;
        ++resultWindowsShown;
    }
    void CloseProviderCheckResult() override { resultWindow = nullptr; }
    // The ids of the rows, in the list's order.
    std::vector<std::string> RowIds() const;

    std::map<int, std::string> texts;
    std::map<int, std::string> tips;
    std::set<int> disabled{1052, 1065};
    std::set<int> hidden{1121, 1122, 1123, 1124, 1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132};
    std::vector<Row> rows;
    int selected = -1;
    int sortColumn = -1;
    bool sortAscending = true;
    int endCode = -1;
    int trayHides = 0;
    bool trayOnline = false;
    int broughtToFront = 0;
    std::map<int, std::string> menuItems;
    int abouts = 0;
    std::string trayTip;
    std::vector<bool> splashCalls;
    std::vector<std::string> details;
    std::vector<std::string> infos;
    std::function<int(CPsh_Sheet&)> runSheet;
    int sheetsRun = 0;
    // what the download dialogs showed: the caption and the last upper line
    std::vector<std::string> downloads;
    int freeMinutesShown = 0;
    int freeMinutesAnswer = 2;
    std::function<int(CWzdSheetOption&)> runSetupWizard;
    int setupWizardsRun = 0;
    std::function<int(CWzdSheetUpdate&)> runUpdateWizard;
    int updateWizardsRun = 0;
    int hintsShown = 0;
    bool hintDontShowAgain = false;
    int hintAnswer = 1;
    CDlgProviderCheckResult* resultWindow = nullptr;
    int resultWindowsShown = 0;
    using Play = std::function<void(platform::HeadlessDialogView&)>;
    Play playUserData;
    Play playNewRasEntry;
    int userDataShown = 0;
    int newRasEntryShown = 0;
};

using tarif_test::TestProvider;
const std::vector<TestProvider>& DefaultProviders();

using config_test::WriteMachineValue;
using config_test::WriteUserValue;

// A fresh machine with the installation folder, the tariff list and the
// product's device; the main dialog is made by Start.
class MainDialogTest : public testing::Test
{
  protected:
    MainDialogTest();
    ~MainDialogTest() override;

    void WriteTarif(const std::vector<TestProvider>& providers);
    // Parses the arguments, builds the dialog and initialises it.
    void Start(const std::vector<std::string>& args = {}, bool init = true);
    void Run(double seconds) { m_loop.Wait(static_cast<uint32_t>(seconds * 1000.0 + 0.5)); }
    // Selects the provider's row and clicks "Verbinden".
    void ConnectTo(const std::string& id);
    std::string ReadInstallFile(const char* name) const;
    std::string BoxTexts() const;

    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    platform::HeadlessLoop m_loop;
    platform::ScriptedPrompter m_prompter;
    std::string m_folder;
    // the reachability probe finds a listening port on this machine
    platform::test::LoopbackPort m_reachable{true};
    CDalvanoApp m_app;
    FakeView m_view;
    std::unique_ptr<CDalvano2xDlg> m_dlg;
};
} // namespace ui_core_test
