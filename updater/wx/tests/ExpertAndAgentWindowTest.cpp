/*
 * Drives the expert dialog, the agent's tray menu and the settings dialog on a real display
 * against a test server. Since a modal dialog blocks its caller, a test registers with WhenShown
 * what to do in a window before it opens that window; the callback then clicks, waits with
 * RunUntil and sees the window close. Flags set in the callbacks prove afterwards that they ran.
 * The agent tests end through the tray menu's "Beenden", which ends the message loop.
 */
#include "platform/base/Files.h"
#include "platform/shell/Shell.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "updater/core/AgentDlg.h"
#include "updater/core/ExpertDlg.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/UpdaterSettingsDlg.h"
#include "updater/wx/SystemTray.h"
#include "updater/wx/tests/UpdaterWindowFixture.h"

#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/renderer.h>

using updater_test::Module;

namespace
{
using namespace platform::test;
using ExpertDialogWindow = updater_wx_test::UpdaterWindowTest;

// Runs the updater as the tray agent. The tests get the icon through the agent's dialog, so Tray
// gives null until that exists, and Pick works the menu by keyboard, failing when no icon appears.
class AgentWindow : public updater_wx_test::UpdaterWindowTest
{
  protected:
    void SetUp() override
    {
        UpdaterWindowTest::SetUp();
        // A skip in the base class returns only from its own SetUp, so it is checked again here.
        if (IsSkipped())
            return;
        ASSERT_TRUE(platform::TrayIcon::IsAvailable()) << "run-with-xvfb starts a tray host";
        // The flag must be set before a test calls InitInstance, which starts the agent.
        m_app.m_cmdInfo.m_bAgent = 1;
    }

    CSystemTray* Tray()
    {
        return m_app.m_dlgAgent ? dynamic_cast<CSystemTray*>(m_app.m_dlgAgent->GetTray()) : nullptr;
    }
    // Picks the menu's item that `downs` presses of the Down key reach.
    bool Pick(int downs, const std::string& screenshot = "")
    {
        CSystemTray* tray = Tray();
        if (!tray || !WaitForTrayIcons(1))
            return false;
        // The Down key passes over the separator, so 1 reaches "Optionen" and 2 reaches "Beenden".
        return PickFromTrayMenu(
            tray->GetIcon(), TrayIcons().front(), [tray] { return tray->MenuItems(); }, downs,
            screenshot);
    }
};
} // namespace

TEST_F(ExpertDialogWindow, ListsTheModulesAndInstallsTheOneLeftChecked)
{
    // The sizes are chosen to show that kB are rounded down: 2560 bytes give 2 kB, and both files,
    // 3584 bytes, give 3 kB.
    m_server.Publish("3.0.7", {Module("liesmich.txt", std::string(2560, 'l')),
                               Module("hilfe.dat", std::string(1024, 'h'))});
    m_app.m_cmdInfo.m_bExpert = 1;
    bool updated = false;
    WhenShown(
        "Pelko Updater - Expert Mode",
        [&](wxDialog& dialog)
        {
            auto* list = Get<platform::ReportList>(dialog, CExpertDlg::kIdList);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->GetItemCount(), 2);
            EXPECT_EQ(platform::FromWx(list->GetCell(0, 0)), "liesmich.txt");
            EXPECT_EQ(platform::FromWx(list->GetCell(0, 4)), "2 kB");
            EXPECT_TRUE(list->IsItemChecked(0));
            EXPECT_TRUE(list->IsItemChecked(1));
            EXPECT_EQ(Text(dialog, CExpertDlg::kIdProduct),
                      "Aktuelles Produkt: Korvex Dalvano AutoUpdate 3.0.7");
            EXPECT_EQ(Text(dialog, CExpertDlg::kIdSize), "3 kB");
            for (const std::string& fault : LayoutFaults(&dialog))
                ADD_FAILURE() << fault;
            EXPECT_FALSE(SaveScreenshot(&dialog, "updater-expert").empty());

            // the second left out: a click on its check box, which stands at
            // the row's left
            wxRect row;
            ASSERT_TRUE(list->GetItemRect(1, row));
            const wxPoint where = list->GetScreenPosition();
            const wxSize box = wxRendererNative::Get().GetCheckBoxSize(list);
            // The click goes to the middle of the box in screen coordinates: a box 16 wide is hit
            // 13 pixels right of the row's left edge, 5 for the margin and 8 for half the box.
            ClickAt(where.x + row.x + 5 + box.x / 2, where.y + row.y + row.height / 2);
            ASSERT_TRUE(RunUntil([&] { return !list->IsItemChecked(1); }, 5000));
            EXPECT_EQ(Text(dialog, CExpertDlg::kIdSize), "2 kB");

            // Registered before the click on start, as the update window opens out of that click.
            WhenShown("Dalvano Updater",
                      [&](wxDialog& update)
                      {
                          // it starts at once
                          ASSERT_TRUE(RunUntil(
                              [&] { return Text(update, CUpdateDlg::kIdCancel) == "Beenden"; }));
                          // The cancel button reads "Beenden" once the run is over, so the prompt
                          // holds the final result here.
                          EXPECT_EQ(Text(update, CUpdateDlg::kIdPrompt),
                                    "Die Installation wurde erfolgreich beendet.");
                          updated = true;
                          Click(update, CUpdateDlg::kIdCancel);
                          RunUntil([&] { return !update.IsShown(); }, 5000);
                      });
            Click(dialog, CExpertDlg::kIdStart);
            // The expert window can take the next click only when the nested update window is
            // gone, so its disappearance is awaited as well as the flag.
            ASSERT_TRUE(RunUntil([&] { return updated && !ShownDialog("Dalvano Updater"); }));
            Click(dialog, CExpertDlg::kIdRefresh);
            EXPECT_TRUE(
                RunUntil([&] { return !platform::FromWx(list->GetCell(0, 1)).empty(); }, 5000))
                << "the installed version";
            Click(dialog, CExpertDlg::kIdClose);
            RunUntil([&] { return !dialog.IsShown(); }, 5000);
        });
    int result = 7;
    EXPECT_EQ(m_app.RunUpdate(result), 0);
    EXPECT_TRUE(updated);
    EXPECT_TRUE(platform::FileExists(Installed("liesmich.txt")));
    EXPECT_FALSE(platform::FileExists(Installed("hilfe.dat"))) << "left out";
}

TEST_F(AgentWindow, TheFirstRunComesAtOnceAndTheTrayMenusExitCancelsItsDialogAndEndsTheAgent)
{
    m_server.Publish("3.0.7", {Module("liesmich.txt", std::string(2560, 'l'))});
    bool cancelled = false;
    WhenShown("Dalvano Updater",
              [&](wxDialog& dialog)
              {
                  CSystemTray* tray = Tray();
                  ASSERT_NE(tray, nullptr);
                  EXPECT_EQ(tray->GetIcon().GetTooltip(), "Korvex Dalvano AutoUpdater");
                  std::unique_ptr<wxMenu> menu = tray->GetIcon().CreateMenu();
                  ASSERT_EQ(menu->GetMenuItemCount(), 3u);
                  EXPECT_EQ(platform::FromWx(menu->FindItemByPosition(0)->GetItemLabelText()),
                            "Optionen");
                  EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
                  EXPECT_EQ(platform::FromWx(menu->FindItemByPosition(2)->GetItemLabelText()),
                            "Beenden");
                  // Position 2 counts the separator, so it names the third entry.
                  EXPECT_EQ(tray->GetDefaultItem(), 2);
                  // shown in bold: "Beenden"
                  const std::vector<platform::TrayMenuItem> items = tray->MenuItems();
                  ASSERT_EQ(items.size(), 3u);
                  EXPECT_FALSE(items[0].isDefault);
                  EXPECT_TRUE(items[2].isDefault);
                  EXPECT_TRUE(WaitForTrayIcons(1));
                  EXPECT_FALSE(SaveScreenScreenshot("updater-agent-tray").empty());
                  // "Beenden", while the update is still offered
                  ASSERT_TRUE(Pick(2, "updater-agent-menu"));
                  // No button of the dialog is clicked: the agent's exit command alone must close
                  // it.
                  cancelled = RunUntil([&] { return !dialog.IsShown(); }, 5000);
              });
    // the first run's dialog comes from the loop, before it the icon
    ASSERT_EQ(m_app.InitInstance(), 1);
    // The callback above runs inside this call, so its flag has a meaning only afterwards.
    EXPECT_EQ(Loop().Run(), 0) << "the agent's end ends the loop";
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(m_app.m_dlgAgent->IsDestroyed());
    EXPECT_TRUE(WaitForTrayIcons(0));
    EXPECT_FALSE(platform::FileExists(Installed("liesmich.txt"))) << "the offer was cancelled";
}

TEST_F(AgentWindow, OptionenOpensTheSettingsWhichMakeTheStartupEntry)
{
    // nothing on the server: the first run ends without a dialog
    ASSERT_EQ(m_app.InitInstance(), 1);
    // Waiting for the download error in the log makes sure the first run has got that far before
    // the menu is opened.
    ASSERT_TRUE(RunUntil(
        [&]
        {
            for (const std::string& line : m_app.GetLogLines())
                if (line.find("Error while downloading the version.xml file") != std::string::npos)
                    return true;
            return false;
        }));
    bool confirmed = false;
    WhenShown("Einstellungen",
              [&](wxDialog& dialog)
              {
                  auto* box = Get<wxCheckBox>(dialog, CUpdaterSettingsDlg::kIdAutoStart);
                  ASSERT_NE(box, nullptr);
                  EXPECT_EQ(platform::FromWx(box->GetLabel()), "AutoUpdater automatisch starten");
                  EXPECT_FALSE(box->GetValue());
                  Click(dialog, CUpdaterSettingsDlg::kIdAutoStart);
                  // The click is handled in the message loop, so OK has to wait until the box is
                  // really checked.
                  ASSERT_TRUE(RunUntil([&] { return box->GetValue(); }, 5000));
                  for (const std::string& fault : LayoutFaults(&dialog))
                      ADD_FAILURE() << fault;
                  EXPECT_FALSE(SaveScreenshot(&dialog, "updater-settings").empty());
                  Click(dialog, platform::kIdOk);
                  confirmed = RunUntil([&] { return !dialog.IsShown(); }, 5000);
              });
    ASSERT_TRUE(Pick(1));
    // The callback may still be running when Pick returns, so its flag is awaited separately.
    ASSERT_TRUE(RunUntil([&] { return confirmed; }));
    // The default of 0 makes a missing value fail the comparison with 1.
    EXPECT_EQ(CUpdaterRegistry::ReadDword(platform::RegRoot::CurrentUser,
                                          CUpdaterSettingsDlg::kSettingsKey, "AutoStart", 0),
              1u);
    // Besides the registry value, the setting takes effect as a shortcut in the common startup
    // folder.
    EXPECT_TRUE(platform::ShortcutExists(
        platform::JoinPath(GetCommonShellFolder("Common Startup"), "Tolvi Updater.lnk")));
    // Confirming the settings leaves the agent running, so it is ended through the menu.
    ASSERT_TRUE(Pick(2));
    EXPECT_EQ(Loop().Run(), 0);
    EXPECT_TRUE(WaitForTrayIcons(0));
}
