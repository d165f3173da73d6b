// The program itself on a new machine, as scripts/run starts it: only the
// installation folder is there, the setup wizard comes first, the user
// goes through it with the keyboard and finishes, and the main window opens
// with the device, the settings and the product's entry in place.
#include "config/Registry.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/sys/WindowDirectory.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "rasdial/RasEntry.h"
#include "settings/Settings.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/WzdSheetOption.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using platform::test::ScreenRect;

class FirstStartProgramTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(platform::test::WaitForDesktop());
        // what the installer leaves: the folder with the shipped files, PATH
        m_folder = platform::JoinPath(platform::RootDir(), "Programme/Dalvano");
        platform::MakeDirectories(m_folder);
        for (const char* name : {"Dalvano.strings", "tarif.dat", "Feiertags.dat"})
            ASSERT_TRUE(platform::CopyFile(platform::JoinPath(DALVANO_DATA_DIR, name),
                                           platform::JoinPath(m_folder, name)));
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, "PATH", m_folder),
                  platform::RegResult::Success);
    }
    void TearDown() override
    {
        if (m_pid > 0 &&
            platform::ChildProcess::StateOf(m_pid) == platform::ChildProcess::State::Running)
        {
            platform::WindowRef main;
            if (platform::WindowDirectory::Instance().Find(CDalvano2xDlg::kCaption, main))
                platform::WindowDirectory::Instance().Post(main, MYWM_EXIT, 0, 0);
            EXPECT_EQ(platform::ChildProcess::WaitFor(m_pid, 20000),
                      platform::ChildProcess::State::Ended);
        }
        WindowTest::TearDown();
    }

    // Waits until a window of that title (Windows-1252) shows, while the
    // program runs.
    bool WaitForWindow(const std::string& title, ScreenRect& place, uint32_t ms = 30000)
    {
        const std::string utf8 = platform::Cp1252ToUtf8(title);
        const uint64_t end = platform::TickMs() + ms;
        while (!platform::test::FindWindowByTitle(utf8, place))
        {
            if (platform::TickMs() > end ||
                platform::ChildProcess::StateOf(m_pid) != platform::ChildProcess::State::Running)
                return false;
            Loop().Wait(50);
        }
        Loop().Wait(300); // drawn
        return true;
    }

    static bool EntryExists(const std::string& name)
    {
        for (const DvRasEntryName& entry : platform::RasControl::Entries())
            if (name == entry.name)
                return true;
        return false;
    }

    std::string m_folder;
    int m_pid = 0;
};
} // namespace

TEST_F(FirstStartProgramTest, TheWizardComesFirstAndItsFinishOpensTheMainWindow)
{
    ASSERT_TRUE(platform::ChildProcess::Start({DALVANO_PROGRAM}, {}, &m_pid));
    for (int step = CWzdSheetOption::kStepWelcome; step <= CWzdSheetOption::kStepTakeover; ++step)
    {
        ScreenRect wizard;
        ASSERT_TRUE(WaitForWindow(CWzdSheetOption::PageTitle(step), wizard)) << "step " << step + 1;
        EXPECT_FALSE(EntryExists(kProductEntryName)) << "before the wizard's finish";
        EXPECT_FALSE(platform::test::SaveScreenScreenshot("first-start-" + std::to_string(step + 1))
                         .empty());
        // the keyboard goes to the wizard (a click on its picture), whose
        // default button is next, on the last step finish
        platform::test::ClickAt(wizard.x + 30, wizard.y + 120);
        Loop().Wait(100);
        platform::test::PressKey("Return");
    }
    ScreenRect main;
    ASSERT_TRUE(WaitForWindow(CDalvano2xDlg::kCaption, main)) << "the main window after the wizard";
    EXPECT_FALSE(platform::test::SaveScreenScreenshot("first-start-main-window").empty());

    ASSERT_TRUE(EntryExists(kProductEntryName));
    const DvRasEntry entry = dialtest::ReadEntry(kProductEntryName);
    EXPECT_STREQ(entry.deviceName, "Standardmodem");
    CSettings settings;
    EXPECT_EQ(settings.GetDefaultDFUDeviceName(), "Standardmodem");
    EXPECT_EQ(settings.GetDefaultDFUDeviceTyp(), "modem");
    EXPECT_EQ(settings.GetUpdateFrequence(), "0");
    EXPECT_EQ(settings.GetProviderCheck(), 0);
    EXPECT_EQ(settings.GetPOP3(), "0");
    EXPECT_EQ(settings.GetPOP3Postfach(), "Benutzer");
    EXPECT_TRUE(settings.HasAutostartLink());
}
