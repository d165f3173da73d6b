// The dial-up entry dialogs' windows over their logic, on the simulated
// dial-up service: each builds with its controls, and a click or two.
#include "config/tests/RegistryTestValues.h"
#include "connection/ActiveProvider.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/base/Text.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "rasdial/RasEntryEditor.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/tests/TarifTestSupport.h"
#include "ui/core/DlgEditRasEntry.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/core/DlgRasAssign.h"
#include "ui/core/DlgRasSettings.h"
#include "ui/core/DlgRasTakeover.h"
#include "ui/core/DlgUserData.h"
#include "ui/wx/DlgEditRasEntryWnd.h"
#include "ui/wx/DlgNewRasEntryWnd.h"
#include "ui/wx/DlgRasAssignWnd.h"
#include "ui/wx/DlgRasSettingsWnd.h"
#include "ui/wx/DlgRasTakeoverWnd.h"
#include "ui/wx/DlgUserDataWnd.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/listbox.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <memory>
#include <string>

using namespace ui_wx_test;

namespace
{
// Drives the dial-up dialogs as a user would and checks what their windows show and what they
// leave behind. Each test sets up a logic object, lays a window over it and looks its controls up
// by numeric id. Run blocks until a button closes the window, so the checks and clicks are queued
// with CallAfter beforehand and execute inside its event loop. The outcome is then read from the
// logic object, the settings, the assignment store or the dial-up entry. The fixture supplies the
// shared tariff model and controller.
void ExpectTidy(wxWindow* window)
{
    // ADD_FAILURE is not fatal, so one run reports every fault in the window, not just the first.
    for (const std::string& fault : platform::test::LayoutFaults(window))
        ADD_FAILURE() << fault;
}

// Creates an entry on the simulated service through its tool. The fatal assertion leaves only this
// helper, so a test that calls it still goes on after a failure.
void MakeEntry(const std::string& name, const std::string& number)
{
    ASSERT_EQ(dialtest::RunTool({"create", name, number}), 0) << name;
}

// A tariff list in the installation folder, the model over it and the
// controller that the dialogs work with.
class RasWindowsTest : public platform::test::WindowTest
{
  protected:
    // Builds from the bottom up: the data files must lie in the folder before the model loads, and
    // the model needs the settings and the controller's session. The controller is therefore made
    // first and is given the model afterwards. A fatal failure here makes gtest skip the test
    // body, but TearDown still runs.
    void SetUp() override
    {
        WindowTest::SetUp();
        m_folder = MakeProgramFolder({"Dalvano.strings", "help"});
        // Only Anmeldenetz carries the anmeldepflichtig element. The numbers matter to the tests:
        // an entry dialling 019301002 matches Sekundenfunk.
        std::string tarif = tarif_test::TarifXml({
            {"id-1", "Minutenwerk", "019301001", "1.5", "60", "10"},
            {"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"},
            {"id-4", "Anmeldenetz", "019301004", "0.9", "60", "0",
             "<anmeldepflichtig>J</anmeldepflichtig>"},
        });
        // Scrambles the text in place, so the file written next holds the scrambled form and not
        // plain XML.
        ScrambleTarif(tarif);
        ASSERT_TRUE(platform::AtomicReplace(m_folder + "/tarif.dat", tarif));
        ASSERT_TRUE(platform::AtomicReplace(m_folder + "/Feiertags.dat", "<f/>"));
        m_settings = std::make_unique<CSettings>();
        m_controller = std::make_unique<CActiveProvider>(
            m_settings.get(), m_settings->GetDefaultProvider(), nullptr, nullptr, nullptr);
        m_model.Load(m_settings.get(), &m_controller->GetSession());
        m_controller->SetTarifModel(&m_model);
        CDlgRasTakeover::SetController(m_controller.get());
    }
    void TearDown() override
    {
        // SetController is static and was given a bare pointer, so it is cleared before the
        // controller is destroyed. Otherwise it would point at a dead object when the next test
        // begins.
        CDlgRasTakeover::SetController(nullptr);
        m_controller.reset();
        platform::SetProgramStringFile({});
        WindowTest::TearDown();
    }

    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
    CTarifModel m_model;
    // Holds a pointer to the model and was built with the settings. It is declared after both and
    // also reset in TearDown, so it goes before either of them.
    std::unique_ptr<CActiveProvider> m_controller;
    platform::ScriptedPrompter m_prompter;
};
} // namespace

// Carries one assignment through two nested dialogs: the take-over window opens the assign window,
// a provider is picked there, and the pair must end up in the controller's store.
TEST_F(RasWindowsTest, TheTakeOverAssignsThroughTheAssignWindow)
{
    MakeEntry("Sekunden", "019301002");
    MakeEntry("Fremd", "0301234");
    CDlgRasTakeover logic;
    CDlgRasTakeoverWnd window(nullptr, logic);
    EXPECT_EQ(platform::FromWx(window.GetTitle()), CDlgRasTakeover::kCaption);
    for (int id : {1096, 1097, 1, 9})
        ASSERT_NE(Get<wxButton>(&window, id), nullptr) << id;
    auto* unassigned = Get<platform::ReportList>(&window, 1105);
    auto* assigned = Get<platform::ReportList>(&window, 1102);
    ASSERT_TRUE(unassigned && assigned);

    // The expectations in the handler below count only if the dialog really opens. Without this
    // flag the test could pass them by never running them.
    bool assignSeen = false;
    // Must stand ready before button 1096 is clicked, because that click is expected to return
    // only when the assign dialog has been handled and closed.
    WhenShown<CDlgRasAssignWnd> assign(
        [&](CDlgRasAssignWnd& dialog)
        {
            assignSeen = true;
            EXPECT_EQ(platform::FromWx(dialog.GetTitle()), CDlgRasAssign::kCaption);
            EXPECT_EQ(TextOf(&dialog, 1106), ""); // nothing proposed for this number
            auto* providers = Get<wxChoice>(&dialog, 1104);
            ASSERT_NE(providers, nullptr);
            // One row more than the three tariffs. Minutenwerk stands at index 2 and Sekundenfunk
            // at 3, which is not their order in the tariff file.
            EXPECT_EQ(providers->GetCount(), 4u);
            Pick(&dialog, 1104, 2); // Minutenwerk
            // Picking the provider fills the fields from its tariff record: the number as it
            // stands, and the price 1.5 shown with two decimals as 1.50.
            EXPECT_EQ(TextOf(&dialog, 1106), "019301001");
            EXPECT_EQ(TextOf(&dialog, 1107), "1.50");
            EXPECT_EQ(TextOf(&dialog, 1108), "Nein");
            ExpectTidy(&dialog);
            EXPECT_FALSE(platform::test::SaveScreenshot(&dialog, "ras-assign").empty());
            Click(&dialog, 1);
        });
    window.CallAfter(
        [&]
        {
            // from the options: the matching entry waits for the user too
            EXPECT_EQ(window.View().GetRowCount(1105), 2);
            EXPECT_EQ(window.View().GetRowCount(1102), 0);
            window.View().SelectRow(1105, 1); // "Fremd"
            // Makes sure the selected row is the unmatched entry before it is assigned. Row 0
            // would be "Sekunden".
            ASSERT_EQ(window.View().GetRowText(1105, 1, 0), "Fremd");
            Click(&window, 1096);
            EXPECT_TRUE(assignSeen);
            EXPECT_EQ(window.View().GetRowCount(1102), 1);
            EXPECT_EQ(window.View().GetRowText(1102, 0, 1), "Minutenwerk");
            ExpectTidy(&window);
            EXPECT_FALSE(platform::test::SaveScreenshot(&window, "ras-takeover").empty());
            Click(&window, 1);
        });
    // Set before Run. By default "Sekunden" would be assigned at once through its matching number,
    // and the lists would start with one row each instead of two and none.
    logic.SetAutoAssign(false);
    EXPECT_EQ(window.Run(), 1);
    std::string entry;
    double date = 0.0;
    // The store is looked up by provider id and gives back the name of the entry, so this proves
    // that the choice outlived the dialog.
    ASSERT_TRUE(m_controller->GetAssignmentStore().Lookup("id-1", entry, date));
    EXPECT_EQ(entry, "Fremd");
}

TEST_F(RasWindowsTest, TheTakeOverListsAlignTheirHeadingsAlikeAndKeepTheirColumnsInSight)
{
    MakeEntry("Sekunden", "019301002");
    MakeEntry("Fremd", "0301234");
    // the desktop's font, and one a third larger: the columns grow with the
    // font, the lists keep their size
    for (const double scale : {1.0, 1.3})
    {
        // Names the font scale in any failure message, since both passes go through the same
        // checks.
        SCOPED_TRACE("font scaled by " + std::to_string(scale));
        CDlgRasTakeover logic; // from the wizard: "Sekunden" is assigned at once
        CDlgRasTakeoverWnd window(nullptr, logic);
        for (int id : {1105, 1102})
        {
            auto* list = Get<platform::ReportList>(&window, id);
            ASSERT_NE(list, nullptr);
            list->SetFont(list->GetFont().Scaled(static_cast<float>(scale)));
        }
        window.CallAfter(
            [&]
            {
                // "Sekunden" has moved to the assigned list through its number, which leaves only
                // "Fremd" here.
                EXPECT_EQ(window.View().GetRowCount(1105), 1);
                EXPECT_EQ(window.View().GetRowCount(1102), 1);
                for (int id : {1105, 1102})
                {
                    auto* list = Get<platform::ReportList>(&window, id);
                    for (int column = 0; column < list->GetColumnCount(); ++column)
                    {
                        wxListItem heading;
                        // GetColumn fills in only what the mask asks for, so without the format
                        // flag GetAlign would say nothing about the column.
                        heading.SetMask(wxLIST_MASK_FORMAT);
                        list->GetColumn(column, heading);
                        EXPECT_EQ(heading.GetAlign(), wxLIST_FORMAT_LEFT)
                            << "list " << id << ", column " << column;
                    }
                    EXPECT_TRUE(platform::test::ColumnsInSight(list)) << "list " << id;
                }
                // Each scale has its own picture name, so the second pass does not overwrite the
                // first.
                EXPECT_FALSE(platform::test::SaveScreenshot(&window, scale > 1.0
                                                                         ? "ras-takeover-large-font"
                                                                         : "ras-takeover-lists")
                                 .empty());
                Click(&window, 1);
            });
        EXPECT_EQ(window.Run(), 1);
    }
}

// Covers two login windows in turn. The inner block destroys the first window and its logic before
// the second is built.
TEST_F(RasWindowsTest, TheLoginWindowsShowTheirFields)
{
    {
        CDlgUserData logic(m_controller.get(), true, false);
        logic.SetProviderName("Anmeldenetz");
        logic.SetUserName("anna");
        CDlgUserDataWnd window(nullptr, logic);
        for (int id : {1057, 1069})
            ASSERT_NE(Get<wxTextCtrl>(&window, id), nullptr) << id;
        ASSERT_NE(Get<wxCheckBox>(&window, 1060), nullptr);
        ASSERT_NE(Get<wxDatePickerCtrl>(&window, 1090), nullptr);
        EXPECT_TRUE(Get<wxTextCtrl>(&window, 1069)->HasFlag(wxTE_PASSWORD));
        window.CallAfter(
            [&]
            {
                EXPECT_EQ(platform::FromWx(window.GetTitle()), "Anmeldungsdaten 'Anmeldenetz'");
                EXPECT_EQ(TextOf(&window, 1057), "anna");
                // The date control exists in this window, as asserted above, but must stay hidden
                // here.
                EXPECT_FALSE(Get<wxWindow>(&window, 1090)->IsShown());
                EXPECT_TRUE(Get<wxButton>(&window, 3)->IsEnabled());
                ExpectTidy(&window);
                EXPECT_FALSE(platform::test::SaveScreenshot(&window, "user-data").empty());
                // A blank user name must be refused: OK raises exactly one question and the window
                // stays open. The answer is scripted before the click, because the question comes
                // up during it.
                Type(&window, 1057, " ");
                m_prompter.Script({platform::PromptAnswer::Ok});
                Click(&window, 1);
                EXPECT_EQ(m_prompter.Questions().size(), 1u);
                EXPECT_TRUE(window.IsShown());
                Type(&window, 1057, "bert");
                Click(&window, 1);
            });
        EXPECT_EQ(window.Run(), 1);
        EXPECT_EQ(logic.GetUserName(), "bert");
    }
    CDlgNewRasEntry logic;
    logic.SetProvider(m_model.FindProvider("id-1"));
    logic.SetActiveProvider(m_controller.get());
    logic.SetRasConnection(&m_controller->GetSession());
    // With the provider fixed, the user name and date controls are expected to be disabled, while
    // the entry name can still be edited.
    logic.SetFixedProvider(true);
    logic.SetEntryName("Minutenwerk");
    logic.SetUserName("user-id-1");
    logic.SetPassword("pw-id-1");
    CDlgNewRasEntryWnd window(nullptr, logic);
    EXPECT_EQ(platform::FromWx(window.GetTitle()), CDlgNewRasEntry::kCaption);
    for (int id : {1059, 1057, 1058})
        ASSERT_NE(Get<wxTextCtrl>(&window, id), nullptr) << id;
    window.CallAfter(
        [&]
        {
            EXPECT_FALSE(Get<wxWindow>(&window, 1057)->IsEnabled());
            EXPECT_FALSE(Get<wxWindow>(&window, 1090)->IsEnabled());
            EXPECT_TRUE(Get<wxCheckBox>(&window, 1060)->GetValue());
            ExpectTidy(&window);
            EXPECT_FALSE(platform::test::SaveScreenshot(&window, "new-ras-entry").empty());
            Type(&window, 1059, "Mein Minutenwerk");
            Click(&window, 1);
        });
    EXPECT_EQ(window.Run(), 1);
    EXPECT_EQ(logic.GetEntryName(), "Mein Minutenwerk");
    // Only the entry name was typed over, so the password given beforehand must come back
    // unchanged.
    EXPECT_EQ(logic.GetPassword(), "pw-id-1");
}

// Follows two edits to their storage: the redial count into the settings, and the phone number
// through the nested editor into the dial-up entry.
TEST_F(RasWindowsTest, TheAdvancedSettingsEditTheOwnEntryInTheProgramsEditor)
{
    config_test::WriteUserValue("MaxDialAttempts", "3");
    MakeEntry("Dalvano2000", "01925555");
    CRasEntryEditorWindows editor;
    // Registers a local object for the whole program, so it must be taken out again before the
    // test returns.
    ASSERT_TRUE(CRasEntryEditor::Install(&editor));
    CDlgRasSettings logic;
    logic.SetTarifModel(&m_model);
    logic.SetSettings(m_settings.get());
    logic.SetController(m_controller.get());
    CDlgRasSettingsWnd window(nullptr, logic);
    EXPECT_EQ(platform::FromWx(window.GetTitle()), CDlgRasSettings::kCaption);
    for (int id : {1043, 1044, 1100, 1119, 1})
        ASSERT_NE(Get<wxButton>(&window, id), nullptr) << id;
    ASSERT_NE(Get<wxListBox>(&window, 1039), nullptr);
    ASSERT_NE(Get<wxListBox>(&window, 1040), nullptr);

    bool editorSeen = false;
    WhenShown<CDlgEditRasEntryWnd> edit(
        [&](CDlgEditRasEntryWnd& dialog)
        {
            editorSeen = true;
            EXPECT_EQ(platform::FromWx(dialog.GetTitle()), "Eigenschaften von Dalvano2000");
            EXPECT_EQ(TextOf(&dialog, CDlgEditRasEntry::kNumber), "01925555");
            ExpectTidy(&dialog);
            EXPECT_FALSE(platform::test::SaveScreenshot(&dialog, "ras-entry-editor").empty());
            Type(&dialog, CDlgEditRasEntry::kNumber, "0191111");
            Click(&dialog, 1);
        });
    window.CallAfter(
        [&]
        {
            EXPECT_EQ(TextOf(&window, 1056), "Dalvano2000");
            // The field shows one less than the stored value: 3 is shown as 2, and the 4 typed
            // below is stored as 5.
            EXPECT_EQ(TextOf(&window, 1011), "2");
            EXPECT_EQ(Get<wxListBox>(&window, 1039)->GetCount(), 3u);
            ExpectTidy(&window);
            EXPECT_FALSE(platform::test::SaveScreenshot(&window, "ras-settings").empty());
            Type(&window, 1011, "4");
            Click(&window, 1043);
            EXPECT_TRUE(editorSeen);
            Click(&window, 1);
        });
    EXPECT_EQ(window.Run(), 1);
    CRasEntryEditor::Install(nullptr);
    // A newly made CSettings shows what was really stored, not what the dialog's own settings
    // object remembers.
    EXPECT_EQ(CSettings().GetMaxDialAttempts(), 5);
    EXPECT_EQ(std::string(dialtest::ReadEntry("Dalvano2000").localNumber), "0191111");
}

// Each arrow control keeps a value of its own beside the text field, and the two must agree from
// the start. A spin button left at its minimum would refuse to go down.
TEST_F(RasWindowsTest, TheRedialArrowsStandOnTheStoredNumbers)
{
    config_test::WriteUserValue("MaxDialAttempts", "3");
    config_test::WriteUserValue("WaitingTimeForDialAttempts", "5");
    CDlgRasSettings logic;
    logic.SetTarifModel(&m_model);
    logic.SetSettings(m_settings.get());
    logic.SetController(m_controller.get());
    CDlgRasSettingsWnd window(nullptr, logic);
    window.CallAfter(
        [&]
        {
            auto* attempts = Get<wxSpinButton>(&window, CDlgRasSettings::kAttemptsSpin);
            auto* wait = Get<wxSpinButton>(&window, CDlgRasSettings::kWaitSpin);
            ASSERT_TRUE(attempts && wait);
            EXPECT_EQ(TextOf(&window, CDlgRasSettings::kAttempts), "2");
            EXPECT_EQ(attempts->GetValue(), 2) << "so its down arrow is not greyed";
            EXPECT_EQ(TextOf(&window, CDlgRasSettings::kWait), "5");
            EXPECT_EQ(wait->GetValue(), 5);
            EXPECT_FALSE(platform::test::SaveScreenshot(&window, "ras-settings-spins").empty());
            // the down arrow, as the user presses it
            wxSpinEvent down(wxEVT_SPIN_DOWN, CDlgRasSettings::kAttemptsSpin);
            down.SetEventObject(attempts);
            // Runs the handlers at once, so the text can be checked on the next line. It falls
            // from 2 to 1, and OK then stores 2.
            attempts->ProcessWindowEvent(down);
            EXPECT_EQ(TextOf(&window, CDlgRasSettings::kAttempts), "1");
            Click(&window, 1);
        });
    EXPECT_EQ(window.Run(), 1);
    EXPECT_EQ(CSettings().GetMaxDialAttempts(), 2);
}

TEST_F(RasWindowsTest, TheNewEntryWindowShowsItsWholeCaption)
{
    ASSERT_TRUE(platform::test::WaitForDesktop());
    CDlgNewRasEntry logic;
    logic.SetProvider(m_model.FindProvider("id-4"));
    logic.SetActiveProvider(m_controller.get());
    logic.SetRasConnection(&m_controller->GetSession());
    CDlgNewRasEntryWnd window(nullptr, logic);
    window.CallAfter(
        [&]
        {
            platform::test::ScreenRect frame;
            // The window manager frames the window in its own time, so the test waits for the
            // title to appear. The caption is held in code page 1252 and is converted to UTF-8 for
            // the comparison.
            EXPECT_TRUE(platform::test::RunUntil(
                [&]
                {
                    return platform::test::FindWindowByTitle(
                        platform::Cp1252ToUtf8(CDlgNewRasEntry::kCaption), frame);
                },
                5000));
            // as the window manager frames it: room for the bold caption
            // beside the window's icon and its three buttons
            const wxFont bold = window.GetFont().Bold();
            int caption = 0;
            window.GetTextExtent(window.GetTitle(), &caption, nullptr, nullptr, nullptr, &bold);
            // FromDIP scales the allowance for icon and buttons with the screen's resolution, as
            // the measured text does.
            EXPECT_GE(frame.width, caption + window.FromDIP(100));
            EXPECT_FALSE(platform::test::SaveScreenScreenshot("new-ras-entry-caption").empty());
            Click(&window, 2);
        });
    EXPECT_EQ(window.Run(), 2);
}

// Real key presses need the event loop to run between them, so a timer plays one step per tick
// instead of a single queued callback.
TEST_F(RasWindowsTest, EnterOnTheProviderChoiceOfTheAssignWindowOpensItsList)
{
    ASSERT_TRUE(platform::test::WaitForDesktop());
    CDlgRasAssign logic(&m_model, m_settings.get());
    logic.SetEntryNumber("019301002");
    CDlgRasAssignWnd window(nullptr, logic);
    auto* providers = Get<wxChoice>(&window, CDlgRasAssign::kProvider);
    ASSERT_NE(providers, nullptr);
    wxTimer keys;
    int step = 0;
    keys.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  switch (++step)
                  {
                  case 1:
                      // The proposal comes from the entry number set above, which is
                      // Sekundenfunk's.
                      EXPECT_EQ(providers->GetSelection(), 3) << "Sekundenfunk proposed";
                      break;
                  case 2:
                      // the choice to check holds the keyboard from the start
                      platform::test::PressKey("Return"); // opens the list
                      break;
                  case 3:
                      // Return must reach the choice and not the default button, which would have
                      // closed the dialog.
                      EXPECT_TRUE(window.IsShown()) << "not ended by the Return";
                      EXPECT_FALSE(
                          platform::test::SaveScreenScreenshot("ras-assign-list-open").empty());
                      platform::test::PressKey("Up");
                      break;
                  case 4:
                      platform::test::PressKey("Return"); // picks the row above
                      break;
                  case 5:
                      EXPECT_EQ(providers->GetSelection(), 2);
                      EXPECT_EQ(TextOf(&window, CDlgRasAssign::kNumber), "019301001");
                      Click(&window, 1);
                      break;
                  default:
                      // A sixth tick means that the click on OK did not close the window. Ending
                      // with 2 keeps the test from hanging and makes the check on Run fail.
                      window.EndModal(2); // a fault: the window still stands
                  }
              });
    // Started from the queue, so that the ticks begin once the dialog's loop is running.
    window.CallAfter([&] { keys.Start(500); });
    EXPECT_EQ(window.Run(), 1);
    keys.Stop();
    // Exactly five ticks show that every step ran and the fallback did not.
    EXPECT_EQ(step, 5);
    ASSERT_NE(logic.GetProvider(), nullptr);
    EXPECT_EQ(logic.GetProvider()->GetId(), "id-1");
}
