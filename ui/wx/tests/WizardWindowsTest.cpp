/*
 * Walks through the setup wizard and the shorter update wizard as a user would, from inside their
 * modal loops. A test queues a list of steps and then calls RunWizard, which blocks while the
 * steps check the page, press buttons and move on. Dialogs opened on the way are closed by hooks
 * that must be in place before the wizard runs. Afterwards a fresh settings object shows what was
 * really stored. Each test starts with its own settings and provider controller from the fixture.
 */
#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/registry/Registry.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/AutostartItem.h"
#include "settings/Settings.h"
#include "ui/core/WzdSheetOption.h"
#include "ui/core/WzdSheetUpdate.h"
#include "ui/wx/AddDialerPrefixDlgWnd.h"
#include "ui/wx/DlgRasTakeoverWnd.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/WzdSheetOptionWnd.h"
#include "ui/wx/WzdSheetUpdateWnd.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using platform::FindControl;
using platform::FromWx;
using S = CWzdSheetOption;

// A missing control is recorded as a failure but the null is still returned, so a caller that uses
// the result unchecked depends on the control being there.
template <class T> T* Get(wxWindow* root, int id)
{
    T* control = FindControl<T>(root, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// A missing control gives "(none)" instead of a null access, so the comparison in the caller fails
// with a readable text.
std::string Text(wxWindow* root, int id)
{
    wxWindow* control = wxWindow::FindWindowById(id, root);
    return control ? FromWx(control->GetLabel()) : "(none)";
}

void Press(wxWindow* root, int id)
{
    auto* button = Get<wxButton>(root, id);
    if (!button)
        return;
    // A hidden or disabled button is reported, yet the click is still sent, since a synthetic
    // event does not care about the button's state.
    EXPECT_TRUE(button->IsShown() && button->IsEnabled()) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Runs the steps one after the other inside the wizard's modal loop.
void Script(wxWindow* window, std::vector<std::function<void()>> steps)
{
    if (steps.empty())
        return;
    // Only one step is queued at a time, and the next is queued after the current one has
    // returned. A step that opens a modal dialog therefore holds back the rest until that dialog
    // is closed, although the dialog runs an event loop of its own.
    window->CallAfter(
        [window, steps]() mutable
        {
            // The step is taken out of the list before it runs, so what is handed on holds just
            // the steps still to come.
            std::function<void()> step = steps.front();
            steps.erase(steps.begin());
            step();
            Script(window, std::move(steps));
        });
}

// Closes each modal dialog of type T once it shows, after the check.
template <class T> class WhenShown : public wxModalDialogHook
{
  public:
    // The hook is active from construction to destruction. Its queued call uses the object itself,
    // so it must outlive the dialogs it answers.
    explicit WhenShown(std::function<void(T&)> check) : m_check(std::move(check)) { Register(); }
    ~WhenShown() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        if (T* shown = dynamic_cast<T*>(dialog))
        {
            ++count;
            // Enter is called before the dialog's loop runs, too early to check or end it. The
            // queued call is handled once that loop is running.
            shown->CallAfter(
                [this, shown]
                {
                    m_check(*shown);
                    // Ending with cancel closes the dialog as if the user had turned it down, so
                    // the code that opened it goes on without an answer.
                    shown->EndModal(platform::kIdCancel);
                });
        }
        // wxID_NONE lets the dialog open normally; another value would be taken as its result and
        // it would never show.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
    int count = 0;

  private:
    std::function<void(T&)> m_check;
};

// Next and Finish are passed as a pair because they share one place in the window, as the setup
// test checks on its last page; the layout check has to know about that overlap.
void ExpectTidy(wxWindow* window, const std::string& what)
{
    for (const std::string& fault : platform::test::LayoutFaults(
             window, {{platform::kIdWizardNext, platform::kIdWizardFinish}}))
        ADD_FAILURE() << what << ": " << fault;
}

class WizardWindowsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, "PATH", "/opt/dalvano"),
                  platform::RegResult::Success);
        // The settings come first because the controller is given a bare pointer to them.
        m_settings = std::make_unique<CSettings>();
        m_controller =
            std::make_unique<CActiveProvider>(m_settings.get(), nullptr, nullptr, nullptr, nullptr);
        m_controller->GetSession().InitRAS();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        // The reverse of the set-up: the controller goes before the settings it points to.
        m_controller.reset();
        m_settings.reset();
        platform::SetProgramStringFile({});
    }

    platform::ScriptedPrompter m_prompter;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CActiveProvider> m_controller;
};
} // namespace

TEST_F(WizardWindowsTest, TheSetupWizardGoesThroughItsTenPagesAndItsFinishStoresTheAnswers)
{
    S sheet;
    sheet.SetActiveProvider(m_controller.get());
    // a program with a long path, which widens its column
    CAutostartList autostart;
    autostart.push_back(std::make_unique<CAutostartItem>(
        "Wetter", "/opt/wetterdienst/bin/wetter-anzeige --im-hintergrund --stadt Berlin", 4));
    sheet.SetAutostartItems(&autostart);
    CWzdSheetOptionWnd window(nullptr, sheet);
    auto* next = Get<wxButton>(&window, platform::kIdWizardNext);
    auto* finish = Get<wxButton>(&window, platform::kIdWizardFinish);
    ASSERT_TRUE(next && finish);
    EXPECT_EQ(FromWx(Get<wxButton>(&window, platform::kIdCancel)->GetLabel()), "Abbrechen");
    EXPECT_EQ(FromWx(Get<wxButton>(&window, platform::kIdHelp)->GetLabel()), "Hilfe");

    // All three hooks have to live through RunWizard. Without them a dialog would wait for a user
    // who isn't there and the script would stand still. Their counts are checked at the end, so a
    // dialog that never opened is noticed too.
    WhenShown<CRichTextDialog> help(
        [](CRichTextDialog& dialog)
        { EXPECT_EQ(FromWx(dialog.GetTitle()), CDlgRichInfo::kHelpCaption); });
    WhenShown<CDlgRasTakeoverWnd> takeover([](CDlgRasTakeoverWnd&) {});
    WhenShown<CAddDialerPrefixDlgWnd> addPrefix([](CAddDialerPrefixDlgWnd&) {});

    // each page: its caption, its controls' texts, a tidy layout, its picture
    auto page = [&](int step, std::vector<std::pair<int, std::string>> texts)
    {
        // Step and texts are captured by value because the returned function runs long after this
        // call has ended; the window lives in the test itself and can be held by reference.
        return [&window, &sheet, step, texts]
        {
            // This ends only the current step. The script goes on, so one wrong page tends to
            // bring further failures after it; the first one reported is the one to look at.
            ASSERT_EQ(window.Flow().ActivePage(), step);
            EXPECT_EQ(FromWx(window.GetTitle()), S::PageTitle(step));
            wxWindow* panel = window.PagePanel(step);
            for (const auto& [id, text] : texts)
                EXPECT_EQ(Text(panel, id), text) << "step " << step + 1 << ", control " << id;
            // The hint promises a finish on the autostart page, the last one, and a next page on
            // the others.
            EXPECT_EQ(Text(panel, CWzdPage::kHintLine),
                      step == S::kStepAutostart ? CWzdPage::kFinishHint : CWzdPage::kNextHint);
            for (wxWindow* child : panel->GetChildren())
            {
                auto* list = dynamic_cast<platform::ReportList*>(child);
                // The message is put together only when the check fails, which needs a list, so a
                // child that is no list does not lead to a null access.
                EXPECT_TRUE(!list || platform::test::ColumnsInSight(list))
                    << "step " << step + 1 << ": list " << list->GetId() << " cuts a column";
            }
            ExpectTidy(panel, "step " + std::to_string(step + 1));
            ExpectTidy(&window, "wizard at step " + std::to_string(step + 1));
            EXPECT_FALSE(
                platform::test::SaveScreenshot(&window, "setup-wizard-" + std::to_string(step + 1))
                    .empty());
            (void)sheet;
        };
    };
    // Page checks and user actions alternate: a check runs first, then a step that changes
    // something and presses Next. Texts are Windows-1252, and some literals are split after an
    // escape because a following letter such as the b in "bernahme" would be read as another hex
    // digit.
    Script(
        &window,
        {page(S::kStepWelcome, {{CWzdPageOption1::kStandard, "Standard (empfohlene Einstellung)"},
                                {CWzdPageOption1::kExpert, "Expertenmodus"}}),
         [&]
         {
             EXPECT_TRUE(Get<wxRadioButton>(&window, CWzdPageOption1::kStandard)->GetValue());
             // There is nothing before the first page to go back to.
             EXPECT_FALSE(Get<wxButton>(&window, platform::kIdWizardBack)->IsEnabled());
             Press(&window, platform::kIdHelp);
             // Expert mode is set before Next is pressed; the steps below count on all ten pages
             // coming up in turn.
             window.PageView(S::kStepWelcome).SetCheck(CWzdPageOption1::kExpert, true);
             Press(&window, platform::kIdWizardNext);
         },
         page(S::kStepDevice, {}),
         [&]
         {
             auto* devices =
                 Get<wxChoice>(window.PagePanel(S::kStepDevice), CWzdPageOption2::kDevice);
             ASSERT_NE(devices, nullptr);
             EXPECT_EQ(devices->GetCount(), 2u);
             // The device is left as preselected, and the same name is expected in the stored
             // settings at the end.
             EXPECT_EQ(FromWx(devices->GetStringSelection()), "Standardmodem");
             auto* dial =
                 Get<wxTextCtrl>(window.PagePanel(S::kStepDevice), CWzdPageOption2::kDialString);
             // ChangeValue sends no text event, so the "0" reaches the settings only if the wizard
             // reads the field itself when the page is left.
             dial->ChangeValue("0");
             Press(&window, platform::kIdWizardNext);
         },
         page(S::kStepMailbox, {{CWzdPageOption3::kCheckEachDialIn, "Bei jeder Einwahl abfragen"},
                                {CWzdPageOption3::kOpenMailbox, "Mailvork Postfach \xF6"
                                                                "ffnen"},
                                {CWzdPageOption3::kSavePassword, "Passwort speichern"}}),
         [&]
         {
             wxWindow* panel = window.PagePanel(S::kStepMailbox);
             // In the setup wizard the line asking for the password again is hidden and the
             // mailbox button is disabled; the update wizard's test below expects the opposite of
             // both.
             EXPECT_FALSE(Get<wxWindow>(panel, CWzdPageOption3::kPasswordAgain)->IsShown());
             EXPECT_FALSE(Get<wxWindow>(panel, CWzdPageOption3::kOpenMailbox)->IsEnabled());
             EXPECT_EQ(FromWx(Get<wxTextCtrl>(panel, CWzdPageOption3::kUser)->GetValue()),
                       "Benutzer");
             Press(&window, platform::kIdWizardNext);
         },
         page(S::kStepProviderTest, {{CWzdPageOption5::kActive, "Anbieter-Test aktivieren bei"}}),
         [&] { Press(&window, platform::kIdWizardNext); },
         page(S::kStepTakeover, {{CWzdPageOption4::kTakeover, "\xDC"
                                                              "bernahme"}}),
         [&]
         {
             EXPECT_TRUE(next->IsShown()); // expert mode goes on
             // Opens the takeover dialog, which the hook closes. Next is pressed in a step of its
             // own, so it comes after the dialog is gone.
             Press(window.PagePanel(S::kStepTakeover), CWzdPageOption4::kTakeover);
         },
         [&] { Press(&window, platform::kIdWizardNext); },
         page(S::kStepProtection,
              {{CWzdPageOption6::kAutostart, "Dalvano bei Starten des Computers ausf\xFChren"},
               {CWzdPageOption6::kProtection, "Dialerschutz aktivieren"}}),
         [&]
         {
             auto* levels = Get<wxChoice>(window.PagePanel(S::kStepProtection),
                                          CWzdPageOption6::kConnectionWatch);
             ASSERT_NE(levels, nullptr);
             EXPECT_EQ(levels->GetCount(), 4u);
             // The best size is the one that fits the widest entry, so a narrower control would
             // cut a level's text.
             EXPECT_GE(levels->GetSize().x, levels->GetBestSize().x) << "the longest level fits";
             Press(&window, platform::kIdWizardNext);
         },
         page(S::kStepPrefixes, {{CWzdPageOption7::kAdd, "Hinzuf\xFCgen"},
                                 {CWzdPageOption7::kChange, "\xC4ndern"},
                                 {CWzdPageOption7::kRemove, "Entfernen"}}),
         [&]
         {
             auto* prefixes = Get<platform::ReportList>(window.PagePanel(S::kStepPrefixes),
                                                        CWzdPageOption7::kList);
             EXPECT_GT(prefixes->GetItemCount(), 5);
             EXPECT_EQ(prefixes->GetTopItem(), 0) << "opens at its top, 0190 in sight";
             Press(window.PagePanel(S::kStepPrefixes), CWzdPageOption7::kAdd);
         },
         [&] { Press(&window, platform::kIdWizardNext); },
         page(S::kStepEntries, {}),
         [&] { Press(&window, platform::kIdWizardNext); },
         page(S::kStepNumbers, {{CWzdPageOption9::kAdd, "Hinzuf\xFCgen"},
                                {CWzdPageOption9::kChange, "\xC4ndern"},
                                {CWzdPageOption9::kRemove, "Entfernen"}}),
         [&] { Press(&window, platform::kIdWizardNext); },
         page(S::kStepAutostart, {{CWzdPageOption10::kDeleteFile, "Datei l\xF6schen"},
                                  {CWzdPageOption10::kDeleteValue, "Registry-Eintrag l\xF6schen"}}),
         [&]
         {
             // The one row is the item given to the sheet at the start of the test.
             EXPECT_EQ(Get<platform::ReportList>(window.PagePanel(S::kStepAutostart),
                                                 CWzdPageOption10::kList)
                           ->GetItemCount(),
                       1);
             EXPECT_TRUE(finish->IsShown() && finish->IsEnabled());
             // Finish appears exactly where Next was, so the user finds the way on in the same
             // spot.
             EXPECT_EQ(finish->GetPosition(), next->GetPosition());
             EXPECT_EQ(FromWx(finish->GetLabel()), "Fertig stellen");
             Press(&window, platform::kIdWizardFinish);
         }});
    // Blocks until the last step presses Finish; by then the whole script has run.
    EXPECT_EQ(window.RunWizard(), platform::kIdWizardFinish);
    EXPECT_EQ(help.count, 1);
    EXPECT_EQ(takeover.count, 1);
    EXPECT_EQ(addPrefix.count, 1);
    // A new object, so the values below come from what was stored and not from the memory of the
    // fixture's settings.
    CSettings stored;
    EXPECT_EQ(stored.GetDefaultDFUDeviceName(), "Standardmodem");
    EXPECT_EQ(stored.GetDefaultDialString(), "0");
    EXPECT_TRUE(stored.HasAutostartLink());
    EXPECT_EQ(m_prompter.Questions().size(), 0u);
}

TEST_F(WizardWindowsTest, TheSetupWizardClosedFromItsTitleBarWritesNothing)
{
    S sheet;
    sheet.SetActiveProvider(m_controller.get());
    CWzdSheetOptionWnd window(nullptr, sheet);
    // The wizard is moved off its first page before it is closed, so there is a page already
    // passed whose answers could wrongly have been kept.
    Script(&window, {[&] { Press(&window, platform::kIdWizardNext); }, [&] { window.Close(); }});
    EXPECT_EQ(window.RunWizard(), platform::kIdCancel);
    CSettings stored;
    // "DEFAULT" is what the settings answer when no device was stored; after a finished wizard it
    // would be "Standardmodem".
    EXPECT_EQ(stored.GetDefaultDFUDeviceName(), "DEFAULT");
    EXPECT_FALSE(stored.HasAutostartLink());
}

TEST_F(WizardWindowsTest, TheUpdateWizardAsksThePasswordAgainAndFinishesOnItsSecondPage)
{
    // Set before the sheet receives the settings, so the mailbox page finds the value when it is
    // built.
    m_settings->SetPOP3("1");
    CWzdSheetUpdate sheet;
    sheet.SetSettings(m_settings.get());
    CWzdSheetUpdateWnd window(nullptr, sheet);
    auto* back = Get<wxButton>(&window, platform::kIdWizardBack);
    auto* finish = Get<wxButton>(&window, platform::kIdWizardFinish);
    ASSERT_TRUE(back && finish);
    Script(&window,
           {[&]
            {
                wxWindow* panel = window.PagePanel(CWzdSheetUpdate::kPageMailbox);
                EXPECT_EQ(FromWx(window.GetTitle()), CWzdPageOption3::kCaption);
                // The mailbox page is the first of this wizard, so there is no way back from it.
                EXPECT_FALSE(back->IsEnabled());
                EXPECT_TRUE(Get<wxWindow>(panel, CWzdPageOption3::kPasswordAgain)->IsShown());
                EXPECT_EQ(Text(panel, CWzdPageOption3::kPasswordAgain),
                          "Bitte tragen Sie das Passwort erneut ein.");
                EXPECT_TRUE(Get<wxWindow>(panel, CWzdPageOption3::kOpenMailbox)->IsEnabled());
                ExpectTidy(panel, "mailbox page");
                EXPECT_FALSE(platform::test::SaveScreenshot(&window, "update-wizard-1").empty());
                Press(&window, platform::kIdWizardNext);
            },
            [&]
            {
                wxWindow* panel = window.PagePanel(CWzdSheetUpdate::kPageProviderTest);
                EXPECT_EQ(FromWx(window.GetTitle()), CWzdPageOption5::kCaption);
                // The second page is already the last, so Finish has to be there and ready.
                EXPECT_TRUE(finish->IsShown() && finish->IsEnabled());
                EXPECT_EQ(Text(panel, CWzdPage::kHintLine), CWzdPage::kFinishHint);
                ExpectTidy(panel, "speed-test page");
                EXPECT_FALSE(platform::test::SaveScreenshot(&window, "update-wizard-2").empty());
                // SetValue sends no event, so the wizard has to read the box when Finish is
                // pressed.
                Get<wxCheckBox>(panel, CWzdPageOption5::kActive)->SetValue(true);
                Press(&window, platform::kIdWizardFinish);
            }});
    // Fatal on purpose: after any other result there would be no finished answers to save below.
    ASSERT_EQ(window.RunWizard(), platform::kIdWizardFinish);
    // Here the test itself asks the sheet to save after the window has closed, whereas the setup
    // test finds its answers stored once RunWizard returns.
    sheet.SaveSettings();
    // The ticked box has to come back as 1 from a newly read settings object.
    EXPECT_EQ(CSettings().GetProviderCheck(), 1);
}
