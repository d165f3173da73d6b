/*
 * Runs a property sheet and a wizard in their real modal loops and checks how they move between
 * pages. Run blocks until the window ends, so each test queues its steps with Script beforehand;
 * they then act as the user inside the loop, one per turn. Clicks are sent as events, and the
 * results are read from the buttons, the flow's active page and the calls that the sample pages
 * recorded. The last step has to end the window, or Run would not return.
 */
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/SampleWindows.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <functional>

using platform::FindControl;

namespace
{
using SheetWindows = platform::test::WindowTest;

// Hands the click straight to the button's handlers and returns when they are done. The event
// takes no account of whether the button is shown or enabled, so the tests check that separately.
// A missing button ends this function only, not the test that called it.
void Press(wxWindow* sheet, int id)
{
    auto* button = FindControl<wxButton>(sheet, id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

// Runs the steps one after the other inside the sheet's modal loop.
void Script(wxWindow* sheet, std::vector<std::function<void()>> steps)
{
    // Ends the chain: each round queues one step and passes on a list that is shorter by one.
    if (steps.empty())
        return;
    sheet->CallAfter(
        [sheet, steps]() mutable
        {
            // Copied out first, because erasing the front element destroys the function that is
            // about to run.
            std::function<void()> step = steps.front();
            steps.erase(steps.begin());
            step();
            // The rest is queued after the step has run, so whatever the step itself posted to the
            // window is handled before the next step looks at the result.
            Script(sheet, std::move(steps));
        });
}

// What a click on a tab sends the book; answers whether the book may change.
bool ClickTab(wxNotebook* book, int index)
{
    // This is only the question whether the page may change; sending it does not switch the page.
    // If the selection differs afterwards, the sheet's own handler has done it.
    wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), index,
                             book->GetSelection());
    changing.SetEventObject(book);
    book->ProcessWindowEvent(changing);
    return changing.IsAllowed();
}

// Reports each fault as a non-fatal failure, so the remaining steps still run and the window gets
// closed.
void ExpectTidy(wxWindow* window)
{
    // a wizard's finish takes the place of its next
    for (const std::string& fault : platform::test::LayoutFaults(
             window, {{platform::kIdWizardNext, platform::kIdWizardFinish}}))
        ADD_FAILURE() << fault;
}
} // namespace

// Tries to leave the first page with an empty dial string, leaves it with a valid one, uses the
// second page's button and the help button, and ends with OK.
TEST_F(SheetWindows, ThePropertySheetMovesThroughItsPagesByTheFlowAndOkAppliesThem)
{
    platform::PropertySheet sheet(nullptr, "Korvex Dalvano Optionen",
                                  platform::PropertySheet::kHelpButton);
    sample::RecordingPage standard("Standard");
    sample::RecordingPage advanced("Erweitert");
    sample::BuildSheetPages(sheet, standard, advanced);
    std::vector<int> help;
    sheet.Flow().SetHelpHandler([&help](int page) { help.push_back(page); });
    EXPECT_EQ(FindControl<wxButton>(&sheet, platform::kIdApply), nullptr) << "asked for none";
    EXPECT_EQ(platform::FromWx(FindControl<wxButton>(&sheet, platform::kIdHelp)->GetLabel()),
              "&Hilfe");
    wxNotebook* book = nullptr;
    // The book has no number known to the test, so it is found by its type among the sheet's
    // direct children.
    for (wxWindow* child : sheet.GetChildren())
        if (auto* notebook = dynamic_cast<wxNotebook*>(child))
            book = notebook;
    ASSERT_NE(book, nullptr);

    Script(&sheet,
           {[&]
            {
                EXPECT_FALSE(
                    platform::test::SaveScreenshot(&sheet, "toolkit-sheet-standard").empty());
                ExpectTidy(sheet.PagePanel(0));
                ExpectTidy(&sheet);
                // the page does not let go of an empty dial string
                standard.view->SetItemText(1068, "");
                EXPECT_FALSE(ClickTab(book, 1)) << "the flow decides";
            },
            [&]
            {
                EXPECT_EQ(book->GetSelection(), 0);
                standard.view->SetItemText(1068, "0");
                // The answer is left unread here; the next step looks at the selection and the
                // flow's active page, which have to agree.
                ClickTab(book, 1);
            },
            [&]
            {
                EXPECT_EQ(book->GetSelection(), 1);
                EXPECT_EQ(sheet.Flow().ActivePage(), 1);
                // Two clicks with different receivers: 1000 belongs to the page and ends up in its
                // events, while help goes to the handler set on the flow.
                Press(sheet.PagePanel(1), 1000);
                Press(&sheet, platform::kIdHelp);
                EXPECT_FALSE(
                    platform::test::SaveScreenshot(&sheet, "toolkit-sheet-erweitert").empty());
                ExpectTidy(sheet.PagePanel(1));
            },
            [&] { Press(&sheet, platform::kIdOk); }});
    EXPECT_EQ(sheet.Run(0), platform::kIdOk);

    using Calls = std::vector<std::string>;
    // The first kill is the refused attempt with the empty text, the second the one that succeeded
    // with "0". Apply reaches this page on OK although the other page is the active one by then.
    EXPECT_EQ(standard.calls, (Calls{"init Standard", "active Standard", "kill Standard",
                                     "kill Standard", "apply Standard"}));
    EXPECT_EQ(advanced.calls,
              (Calls{"init Erweitert", "active Erweitert", "kill Erweitert", "apply Erweitert"}));
    ASSERT_EQ(advanced.events.size(), 1u);
    EXPECT_EQ(advanced.events[0].id, 1000) << "the page's own button goes to its logic";
    // The texts set by the steps and the row selected while building were not reported to the page
    // as input.
    EXPECT_TRUE(standard.events.empty());
    // Help was asked for once, with the second page active, whose index is 1.
    EXPECT_EQ(help, std::vector<int>{1});
}

// Goes forward through three pages with one refusal, back once, and finishes; then shows the same
// wizard again and cancels it.
TEST_F(SheetWindows, TheWizardShowsItsPagesWithBackNextAndFinishInNextsPlace)
{
    platform::WizardSheet wizard(nullptr, "Wizard");
    sample::RecordingPage welcome("Willkommen");
    sample::RecordingPage device("Modem");
    sample::RecordingPage prefixes("Vorwahlen");
    sample::BuildWizardPages(wizard, welcome, device, prefixes);
    auto* back = FindControl<wxButton>(&wizard, platform::kIdWizardBack);
    auto* next = FindControl<wxButton>(&wizard, platform::kIdWizardNext);
    auto* finish = FindControl<wxButton>(&wizard, platform::kIdWizardFinish);
    ASSERT_TRUE(back && next && finish);
    EXPECT_EQ(platform::FromWx(back->GetLabel()), "< &Zur\xFC"
                                                  "ck");

    Script(&wizard,
           {[&]
            {
                // The wizard was created with the title "Wizard", so this text comes from its
                // first page.
                EXPECT_EQ(platform::FromWx(wizard.GetTitle()), "Korvex Dalvano Einstellungen");
                EXPECT_FALSE(back->IsEnabled());
                EXPECT_TRUE(next->IsShown() && next->IsEnabled());
                EXPECT_FALSE(finish->IsShown());
                EXPECT_FALSE(platform::test::SaveScreenshot(&wizard, "toolkit-wizard-1").empty());
                ExpectTidy(wizard.PagePanel(0));
                ExpectTidy(&wizard);
                Press(&wizard, platform::kIdWizardNext);
            },
            [&]
            {
                EXPECT_EQ(wizard.Flow().ActivePage(), 1);
                EXPECT_TRUE(back->IsEnabled());
                EXPECT_EQ(platform::FromWx(wizard.GetTitle()),
                          "Korvex Dalvano Einstellungen - Modem und Amtsholung");
                EXPECT_FALSE(platform::test::SaveScreenshot(&wizard, "toolkit-wizard-2").empty());
                ExpectTidy(wizard.PagePanel(1));
                device.view->SetItemText(1010, "");
                Press(&wizard, platform::kIdWizardNext); // refused: no dial string
                // Can be checked in the same step, because the flow has already decided when Press
                // returns.
                EXPECT_EQ(wizard.Flow().ActivePage(), 1);
                device.view->SetItemText(1010, "0");
                Press(&wizard, platform::kIdWizardNext);
            },
            [&]
            {
                EXPECT_EQ(wizard.Flow().ActivePage(), 2);
                EXPECT_FALSE(next->IsShown());
                EXPECT_TRUE(finish->IsShown() && finish->IsEnabled());
                // Next is hidden at this point but keeps its position, which is where finish has
                // to appear.
                EXPECT_EQ(finish->GetPosition(), next->GetPosition());
                EXPECT_FALSE(platform::test::SaveScreenshot(&wizard, "toolkit-wizard-3").empty());
                ExpectTidy(wizard.PagePanel(2));
                Press(&wizard, platform::kIdWizardBack);
                EXPECT_EQ(wizard.Flow().ActivePage(), 1);
                Press(&wizard, platform::kIdWizardNext);
                Press(&wizard, platform::kIdWizardFinish);
            }});
    EXPECT_EQ(wizard.Run(), platform::kIdWizardFinish);
    // In order: shown, refused while empty, left with "0", shown again by Back, left by Next.
    // There is one init, since coming back does not initialise a page a second time.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"init Modem", "active Modem", "kill Modem",
                                                      "kill Modem", "active Modem", "kill Modem"}));

    // a middle page that offers finish; the title bar cancels
    device.wizardButtons = platform::kWizardBack | platform::kWizardFinish;
    // The pages keep their controls from the first run, but the welcome page comes up first again,
    // so one Next leads to the middle page.
    Script(&wizard, {[&] { Press(&wizard, platform::kIdWizardNext); },
                     [&]
                     {
                         EXPECT_EQ(wizard.Flow().ActivePage(), 1);
                         EXPECT_TRUE(finish->IsShown());
                         EXPECT_FALSE(next->IsShown());
                         wizard.Close();
                     }});
    EXPECT_EQ(wizard.Run(), platform::kIdCancel);
    // The first run did reach page 2 and this one stopped at page 1, so a true here would be left
    // over from before.
    EXPECT_FALSE(wizard.Flow().IsInitialised(2)) << "a new showing starts afresh";
}
