// The first start as the main window runs it: the setup wizard before
// anything else, the product's entry after its finish, the program ended
// when it is cancelled; the update wizard when the speed-test setting asks.
#include "MainDialogTestSupport.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "rasdial/RasEntry.h"
#include "settings/Settings.h"
#include "ui/core/WzdSheetOption.h"
#include "ui/core/WzdSheetUpdate.h"
#include "ui/core/tests/WizardTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using ui_core_test::WizardRun;
using ui_core_test::WriteUserValue;

class FirstStartTest : public ui_core_test::MainDialogTest
{
  protected:
    FirstStartTest()
    {
        // a new user: no device chosen yet
        EXPECT_EQ(platform::Registry::DeleteValue(platform::RegRoot::CurrentUser,
                                                  CRegistry::kUserKeyPath, "DefaultDFUDeviceName"),
                  platform::RegResult::Success);
    }

    static bool EntryExists(const std::string& name)
    {
        for (const DvRasEntryName& entry : platform::RasControl::Entries())
            if (name == entry.name)
                return true;
        return false;
    }
};

// Through the standard mode's five steps as they come, then finish.
int FinishStandardMode(CWzdSheetOption& sheet)
{
    WizardRun<CWzdSheetOption> run(sheet);
    sheet.OnInitDialog();
    run.Flow().Start();
    while (run.Flow().ActivePage() < CWzdSheetOption::kStepTakeover)
        if (!run.Flow().PressNext())
            return platform::kIdCancel;
    run.Flow().PressFinish();
    return run.Frame().endResult;
}
} // namespace

TEST_F(FirstStartTest, TheWizardComesFirstAndItsFinishLeavesTheDeviceTheEntryAndTheShortcut)
{
    m_view.runSetupWizard = [this](CWzdSheetOption& sheet)
    {
        // nothing of the first start is there while the wizard runs
        EXPECT_FALSE(EntryExists(kProductEntryName));
        EXPECT_EQ(m_view.GetRowCount(), 0);
        return FinishStandardMode(sheet);
    };
    Start();
    EXPECT_EQ(m_view.setupWizardsRun, 1);
    EXPECT_EQ(m_view.updateWizardsRun, 0);
    CSettings stored;
    EXPECT_EQ(stored.GetDefaultDFUDeviceName(), "Standardmodem");
    EXPECT_EQ(stored.GetDefaultDFUDeviceTyp(), "modem");
    ASSERT_TRUE(EntryExists(kProductEntryName)) << BoxTexts();
    const DvRasEntry entry = dialtest::ReadEntry(kProductEntryName);
    EXPECT_STREQ(entry.deviceName, "Standardmodem");
    EXPECT_STREQ(entry.deviceType, "modem");
    // the shortcut the finish made is known, so the autostart watch keeps quiet
    EXPECT_TRUE(stored.HasAutostartLink());
    bool known = false;
    for (const auto& item : m_dlg->GetKnownAutostart())
        known = known || item->GetName() == "Dalvano";
    EXPECT_TRUE(known);
    EXPECT_GT(m_view.GetRowCount(), 0); // the ranking came after
    EXPECT_EQ(m_view.endCode, -1);

    // the next start runs no wizard
    m_dlg.reset();
    m_view.runSetupWizard = nullptr;
    Start();
    EXPECT_EQ(m_view.setupWizardsRun, 1);
}

TEST_F(FirstStartTest, ACancelledWizardEndsTheProgramWithoutAMessageAndLeavesNothing)
{
    Start({}, false);
    EXPECT_FALSE(m_dlg->OnInitDialog());
    EXPECT_EQ(m_view.setupWizardsRun, 1);
    m_loop.PumpPending();
    EXPECT_EQ(m_view.endCode, platform::kIdCancel) << "WM_CLOSE ends the main window";
    EXPECT_EQ(m_prompter.Questions().size(), 0u) << BoxTexts();
    EXPECT_FALSE(EntryExists(kProductEntryName));
    CSettings stored;
    EXPECT_EQ(stored.GetDefaultDFUDeviceName(), "DEFAULT");
    EXPECT_FALSE(stored.HasAutostartLink());
}

TEST_F(FirstStartTest, TheUpdateWizardRunsForAnXOnlyOnceTheDeviceIsSet)
{
    WriteUserValue("ProviderCheck", "X");
    m_view.runSetupWizard = FinishStandardMode;
    m_view.runUpdateWizard = [](CWzdSheetUpdate&) { return platform::kIdCancel; };
    Start();
    EXPECT_EQ(m_view.setupWizardsRun, 1);
    EXPECT_EQ(m_view.updateWizardsRun, 0) << "the setup wizard's start only";
    // the setup wizard's finish stored its own speed-test mode over the X
    EXPECT_EQ(CSettings().GetProviderCheck(), 0);

    WriteUserValue("ProviderCheck", "X");
    m_dlg.reset();
    Start(); // cancelled: the X stays, the start goes on
    EXPECT_EQ(m_view.updateWizardsRun, 1);
    EXPECT_EQ(CSettings().GetProviderCheck(), -1);
    EXPECT_EQ(m_view.endCode, -1);

    m_view.runUpdateWizard = [](CWzdSheetUpdate& sheet)
    {
        WizardRun<CWzdSheetUpdate> run(sheet);
        run.Flow().Start();
        run.Flow().PressNext();
        run.Flow().PressFinish();
        return run.Frame().endResult;
    };
    m_dlg.reset();
    Start();
    EXPECT_EQ(m_view.updateWizardsRun, 2);
    EXPECT_EQ(CSettings().GetProviderCheck(), 0);
    m_dlg.reset();
    Start();
    EXPECT_EQ(m_view.updateWizardsRun, 2);
}
