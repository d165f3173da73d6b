// The program itself on a new machine, installed as scripts/run installs it
// and started from the installation folder: the setup wizard comes first,
// the user goes through it with the keyboard and finishes, and the main
// window opens with the device, the settings and the product's entry in
// place; the startup entry the wizard wrote starts it as the desktop does,
// and a logout's SIGTERM leaves the watches' lists stored.
#include "InstalledProgram.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "rasdial/RasEntry.h"
#include "settings/AutostartItem.h"
#include "settings/Settings.h"
#include "ui/core/AutostartChangeDlg.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/NetworkChangeDlg.h"
#include "ui/core/WzdSheetOption.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace
{
using platform::test::ScreenRect;

class FirstStartProgramTest : public ui_wx_test::InstalledProgramWindowTest
{
  protected:
    // The user goes through the wizard of the first start with the
    // keyboard and finishes; the main window then opens.
    void GoThroughTheWizard(bool screenshots = false)
    {
        ui_wx_test::InstalledProgram& program = *m_installed;
        for (int step = CWzdSheetOption::kStepWelcome; step <= CWzdSheetOption::kStepTakeover;
             ++step)
        {
            ScreenRect wizard;
            ASSERT_TRUE(program.WaitForWindow(CWzdSheetOption::PageTitle(step), wizard))
                << "step " << step + 1;
            EXPECT_FALSE(EntryExists(kProductEntryName)) << "before the wizard's finish";
            if (screenshots)
            {
                const std::string name = "first-start-" + std::to_string(step + 1);
                EXPECT_FALSE(platform::test::SaveScreenScreenshot(name).empty());
            }
            // the keyboard goes to the wizard (a click on its picture), whose
            // default button is next, on the last step finish
            platform::test::ClickAt(wizard.x + 30, wizard.y + 120);
            Loop().Wait(100);
            platform::test::PressKey("Return");
        }
        ScreenRect main;
        ASSERT_TRUE(program.WaitForWindow(CDalvano2xDlg::kCaption, main))
            << "the main window after the wizard";
    }

    static bool EntryExists(const std::string& name)
    {
        for (const DvRasEntryName& entry : platform::RasControl::Entries())
            if (name == entry.name)
                return true;
        return false;
    }

    static std::string StartupEntryFile()
    {
        return platform::JoinPath(platform::UserShellFolder("Startup"), "Dalvano.desktop");
    }
};
} // namespace

TEST_F(FirstStartProgramTest, TheWizardComesFirstAndItsFinishOpensTheMainWindow)
{
    ASSERT_TRUE(m_installed->StartDalvano());
    GoThroughTheWizard(true);
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("first-start-main-window").empty());

    ASSERT_TRUE(EntryExists(kProductEntryName));
    const DvRasEntry entry = dialtest::ReadEntry(kProductEntryName);
    EXPECT_STREQ(entry.deviceName, "Standardmodem");
    // the entry names the library the installation has
    EXPECT_EQ(platform::NativePath(entry.autoDialDll), m_installed->File("libRavik.so"));
    EXPECT_TRUE(platform::FileExists(platform::NativePath(entry.autoDialDll)));
    CSettings settings;
    EXPECT_EQ(settings.GetDefaultDFUDeviceName(), "Standardmodem");
    EXPECT_EQ(settings.GetDefaultDFUDeviceTyp(), "modem");
    EXPECT_EQ(settings.GetUpdateFrequence(), "0");
    EXPECT_EQ(settings.GetProviderCheck(), 0);
    EXPECT_EQ(settings.GetPOP3(), "0");
    EXPECT_EQ(settings.GetPOP3Postfach(), "Benutzer");
    EXPECT_TRUE(settings.HasAutostartLink());
}

TEST_F(FirstStartProgramTest, TheStartupEntryOfTheWizardStartsTheInstalledProgramMinimised)
{
    ASSERT_TRUE(m_installed->StartDalvano());
    GoThroughTheWizard();
    ASSERT_TRUE(m_installed->EndDalvano());

    // what the desktop does at the next log-on
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(StartupEntryFile(), text));
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    const std::vector<std::string> command = ui_wx_test::DesktopEntryCommand(text);
    ASSERT_EQ(command, (std::vector<std::string>{m_installed->File("Dalvano"), "-m"})) << text;
    ASSERT_TRUE(m_installed->Start(command));

    // it runs, its main window went into the tray at once
    EXPECT_EQ(m_installed->WaitForMainWindow(), m_installed->Pid());
    EXPECT_TRUE(platform::test::WaitForTrayIcons(1, 20000));
    Loop().Wait(500);
    ScreenRect main;
    EXPECT_FALSE(platform::test::FindWindowByTitle(CDalvano2xDlg::kCaption, main))
        << "minimised into the tray";
    EXPECT_TRUE(m_installed->Running());
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("startup-entry-started-minimised").empty());
}

TEST_F(FirstStartProgramTest, ALogoutsSigtermStoresTheListsAndTheNextStartKnowsItsOwnEntry)
{
    ASSERT_TRUE(m_installed->StartDalvano());
    GoThroughTheWizard();
    ASSERT_EQ(0, ::kill(m_installed->Pid(), SIGTERM));
    int code = -1;
    ASSERT_TRUE(m_installed->WaitForEnd(&code));
    EXPECT_EQ(code, 0) << "it ended by itself, not by the signal";

    // the known autostart items hold the program's own startup entry, and the
    // known phonebook entries are stored
    CSettings settings;
    std::string items;
    ASSERT_TRUE(settings.ReadProtectedItem(CSettings::kMyAutostart,
                                           settings.GetProtectionPassphrase(), items));
    CAutostartList known;
    ASSERT_TRUE(CSettings::ParseMyAutostart(items, known));
    bool own = false;
    for (const auto& item : known)
        own = own || (item->GetName() == "Dalvano" && item->GetPath() == StartupEntryFile() &&
                      item->GetType() == 7);
    EXPECT_TRUE(own) << items;
    std::string entries;
    EXPECT_TRUE(settings.ReadProtectedItem(CSettings::kRasEntries,
                                           settings.GetProtectionPassphrase(), entries));

    // the next start: no warning about its own entry
    ASSERT_TRUE(m_installed->StartDalvano());
    ScreenRect main;
    ASSERT_TRUE(m_installed->WaitForWindow(CDalvano2xDlg::kCaption, main));
    Loop().Wait(2000); // the watches ran at the start
    ScreenRect warning;
    EXPECT_FALSE(platform::test::FindWindowByTitle(
        platform::Cp1252ToUtf8(CAutostartChangeDlg::kCaption), warning));
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("after-sigterm-next-start").empty());
}

// Past the first start, a dialer deletes the known autostart items and
// empties the known phonebook entries while the program is off, and adds its
// entry and its Run value: the next start tells the user and reports both.
TEST_F(FirstStartProgramTest, ListsRemovedWhileTheProgramIsOffAreToldAndTheDialerReported)
{
    ASSERT_TRUE(m_installed->StartDalvano());
    GoThroughTheWizard();
    ASSERT_EQ(0, ::kill(m_installed->Pid(), SIGTERM));
    ASSERT_TRUE(m_installed->WaitForEnd());

    std::string output;
    ASSERT_EQ(0, dialtest::RunTool({"create", "Dialer", "123456", "--area", "900"}, &output))
        << output;
    ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::CurrentUser,
                                            "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                            "Dialer", "/tmp/dialer -s"),
              platform::RegResult::Success);
    CSettings settings;
    const std::string subKey =
        std::string(CRegistry::kUserKeyPath) + "\\" + CRegistry::kProtectedSubKey;
    ASSERT_EQ(platform::Registry::DeleteValue(
                  platform::RegRoot::CurrentUser, subKey,
                  settings.ProtectedValueName(CSettings::kMyAutostart,
                                              settings.GetProtectionPassphrase())),
              platform::RegResult::Success);
    ASSERT_EQ(
        platform::Registry::WriteBinary(
            platform::RegRoot::CurrentUser, subKey,
            settings.ProtectedValueName(CSettings::kRasEntries, settings.GetProtectionPassphrase()),
            ""),
        platform::RegResult::Success);

    ASSERT_TRUE(m_installed->StartDalvano());
    ScreenRect box;
    ASSERT_TRUE(m_installed->WaitForWindow("Dalvano 3.0", box)) << "the telling";
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("dialer-lists-removed").empty());
    platform::test::PressKey("Return");
    ScreenRect autostart, network;
    EXPECT_TRUE(m_installed->WaitForWindow(CAutostartChangeDlg::kCaption, autostart))
        << "the Run value reported";
    EXPECT_TRUE(m_installed->WaitForWindow(CNetworkChangeDlg::kCaption, network))
        << "the entry reported";
}

TEST_F(FirstStartProgramTest, ASigtermWhileTheWizardIsOpenEndsTheProgramAsItsCancelWould)
{
    ASSERT_TRUE(m_installed->StartDalvano());
    ScreenRect wizard;
    ASSERT_TRUE(m_installed->WaitForWindow(
        CWzdSheetOption::PageTitle(CWzdSheetOption::kStepWelcome), wizard));
    ASSERT_EQ(0, ::kill(m_installed->Pid(), SIGTERM));
    int code = -1;
    ASSERT_TRUE(m_installed->WaitForEnd(&code)) << "a modal window held the program";
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(EntryExists(kProductEntryName));
    EXPECT_EQ(CSettings().GetDefaultDFUDeviceName(), "DEFAULT") << "nothing of the wizard stored";
}
