// Floating windows take clicks and keys while a modal dialog of the program
// is open, whether they opened before it or while it runs, and their keys
// stay theirs.
#include "platform/loop/DialogView.h"
#include "platform/wx/FloatingDialog.h"
#include "platform/wx/WxDialogView.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace platform::test;

constexpr int kFirst = 4711;
constexpr int kSecond = 4712;

void ClickOn(wxWindow* control)
{
    const wxPoint centre =
        control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2));
    ClickAt(centre.x, centre.y);
}

// A floating window with two buttons that note their presses.
platform::FloatingDialog* OpenFloating(std::vector<int>& pressed)
{
    auto* floating = new platform::FloatingDialog("Warnung");
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    for (int id : {kFirst, kSecond})
    {
        auto* button = new wxButton(floating, id, id == kFirst ? "Trennen" : "Ignorieren");
        button->Bind(wxEVT_BUTTON,
                     [&pressed, id](wxCommandEvent& event)
                     {
                         pressed.push_back(id);
                         event.Skip(); // on to the window's logic, where it has one
                     });
        sizer->Add(button, 0, wxALL, 12);
    }
    floating->SetSizerAndFit(sizer);
    // beside the modal dialog, which is centred
    floating->Move(40, 40);
    floating->ShowOnTop();
    return floating;
}

// Runs the steps one after the other while the dialog is modal, each once
// the input before it has been handled, and ends the dialog after them.
void WhileModal(wxDialog& modal, std::vector<std::function<void()>> steps)
{
    size_t next = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   if (!modal.IsModal())
                       return;
                   if (next == steps.size())
                   {
                       modal.EndModal(wxID_OK);
                       return;
                   }
                   steps[next++]();
                   timer.StartOnce(400);
               });
    timer.StartOnce(400);
    modal.ShowModal();
}

class BesideModalTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(WaitForDesktop());
    }
};
} // namespace

TEST_F(BesideModalTest, AFloatingWindowTakesClicksAndKeysWhileAModalDialogIsOpen)
{
    for (bool openedBefore : {true, false})
    {
        SCOPED_TRACE(openedBefore ? "opened before the modal dialog" : "opened while it runs");
        std::vector<int> pressed;
        platform::FloatingDialog* floating = openedBefore ? OpenFloating(pressed) : nullptr;
        if (floating)
            ShowAndSettle(floating);

        // a modal dialog without an owner, as a message box; its edit keeps
        // what the user typed, and it notes every key it gets
        wxDialog modal(nullptr, wxID_ANY, "Optionen", wxDefaultPosition, wxSize(420, 260));
        auto* edit =
            new wxTextCtrl(&modal, wxID_ANY, "meine Eingabe", wxPoint(20, 20), wxSize(300, -1));
        std::vector<int> modalKeys;
        modal.Bind(wxEVT_CHAR_HOOK,
                   [&](wxKeyEvent& key)
                   {
                       modalKeys.push_back(key.GetKeyCode());
                       key.Skip();
                   });
        bool stillModal = true;
        WhileModal(modal,
                   {[&]
                    {
                        if (!floating)
                            floating = OpenFloating(pressed);
                    },
                    [&] { ClickOn(floating->FindWindow(kFirst)); }, [&] { PressKey("Tab"); },
                    [&] { PressKey("space"); },
                    [&]
                    {
                        EXPECT_FALSE(SaveScreenScreenshot(openedBefore ? "beside-modal-before"
                                                                       : "beside-modal-while")
                                         .empty());
                        PressKey("Escape");
                    },
                    [&] { stillModal = modal.IsModal(); }});
        // the click, then the keyboard moved on to the next button and pressed it
        EXPECT_EQ(pressed, (std::vector<int>{kFirst, kSecond}));
        EXPECT_TRUE(modalKeys.empty()) << "a key of the floating window reached the dialog";
        EXPECT_TRUE(stillModal) << "Escape closed the dialog behind";
        EXPECT_EQ(edit->GetValue(), "meine Eingabe");
        if (floating && !floating->IsBeingDeleted())
            floating->Destroy();
        RunUntil([] { return false; }, 100);
    }
}

TEST_F(BesideModalTest, AFloatingWindowIsNeverTheOwnerOfADialogWithoutOne)
{
    std::vector<int> pressed;
    platform::FloatingDialog* floating = OpenFloating(pressed);
    ShowAndSettle(floating);
    floating->SetFocus();
    wxDialog modal(nullptr, wxID_ANY, "Frage");
    bool asked = false;
    wxWindow* owner = nullptr;
    WhileModal(modal, {[&]
                       {
                           owner = modal.GetParentForModalDialog();
                           asked = true;
                       }});
    ASSERT_TRUE(asked) << "the step inside the modal loop never ran";
    EXPECT_NE(owner, floating);
    floating->Destroy();
}

TEST_F(BesideModalTest, WhileItsOwnQuestionIsOpenAFloatingWindowTakesNothing)
{
    std::vector<int> pressed;
    platform::FloatingDialog* floating = OpenFloating(pressed);
    ShowAndSettle(floating);
    // its logic asks a question when its first button is pressed
    struct Logic : platform::DialogHandler
    {
        std::function<void()> ask;
        std::vector<int> handled;
        bool OnControl(const platform::ControlEvent& event) override
        {
            handled.push_back(event.id);
            if (event.id == kFirst)
                ask();
            return true;
        }
    } logic;
    platform::WxDialogView view(floating, &logic);
    bool disabledMeanwhile = false;
    logic.ask = [&]
    {
        wxDialog question(nullptr, wxID_ANY, "Frage", wxDefaultPosition, wxSize(300, 120));
        WhileModal(question, {[&] { ClickOn(floating->FindWindow(kSecond)); },
                              [&] { disabledMeanwhile = !floating->IsEnabled(); }});
    };
    ClickOn(floating->FindWindow(kFirst));
    EXPECT_TRUE(RunUntil([&] { return logic.handled.size() == 1 && floating->IsEnabled(); }));
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(logic.handled, std::vector<int>{kFirst}) << "a click came in under its own question";
    EXPECT_TRUE(disabledMeanwhile);
    // its question answered, it takes clicks again
    ClickOn(floating->FindWindow(kSecond));
    EXPECT_TRUE(RunUntil([&] { return logic.handled.size() == 2; }));
    floating->Destroy();
}
