/*
 * Checks how questions to the user become message boxes of the toolkit and how the pressed button
 * becomes an answer. Two hooks on the toolkit's modal dialogs stand in for the user. One answers
 * before a box is shown and keeps its text and style; the other lets the box appear, photographs
 * it and presses Escape from a timer. A hook works from its construction to its destruction, so it
 * has to exist before the question is asked.
 */
#include "platform/wx/WxPrompter.h"

#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace
{
// Answers every modal dialog at once with the given result and notes what
// the dialog showed.
class AnswerHook : public wxModalDialogHook
{
  public:
    explicit AnswerHook(int result) : m_result(result) { Register(); }
    ~AnswerHook() override { Unregister(); }

    int Enter(wxDialog* dialog) override
    {
        // A dialog of another kind gives null here. It still gets the answer, but leaves the noted
        // texts as they were.
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (box)
        {
            message = box->GetMessage();
            caption = box->GetTitle();
            style = box->GetMessageDialogStyle();
        }
        // Any result but wxID_NONE makes ShowModal return it at once, without showing the dialog.
        return m_result;
    }
    void Exit(wxDialog*) override {}

    wxString message;
    wxString caption;
    long style = 0;

  private:
    int m_result;
};

using WxPrompterTest = platform::test::WindowTest;
} // namespace

TEST_F(WxPrompterTest, ButtonsIconsAndAnswersMapOntoTheToolkitsBox)
{
    struct Case
    {
        PromptButtons buttons;
        PromptIcon icon;
        // The toolkit's id that ShowModal is made to return; the prompter has to turn it into the
        // answer below. For Retry that is wxID_OK, as the box is built with wxOK and wxCANCEL.
        int pressed;
        PromptAnswer answer;
        long style;
    };
    const Case cases[] = {
        {PromptButtons::Ok, PromptIcon::Information, wxID_OK, PromptAnswer::Ok,
         wxOK | wxICON_INFORMATION},
        {PromptButtons::OkCancel, PromptIcon::Warning, wxID_CANCEL, PromptAnswer::Cancel,
         wxOK | wxCANCEL | wxICON_WARNING},
        {PromptButtons::YesNo, PromptIcon::Question, wxID_YES, PromptAnswer::Yes,
         wxYES_NO | wxICON_QUESTION},
        {PromptButtons::YesNoCancel, PromptIcon::Stop, wxID_NO, PromptAnswer::No,
         wxYES_NO | wxCANCEL | wxICON_ERROR},
        {PromptButtons::RetryCancel, PromptIcon::Stop, wxID_OK, PromptAnswer::Retry,
         wxOK | wxCANCEL | wxICON_ERROR},
    };
    platform::WxPrompter prompter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        AnswerHook hook(c.pressed);
        // The request holds one byte for the umlaut, and the box must show the same letter as
        // Unicode. The escape ends after F6 because the s that follows is no hex digit.
        platform::PromptRequest request{"Verbindung l\xF6schen?", "Dalvano 3.0", c.buttons, c.icon};
        EXPECT_EQ(prompter.Ask(request), c.answer);
        EXPECT_EQ(hook.message, wxString::FromUTF8("Verbindung löschen?"));
        EXPECT_EQ(hook.caption, wxString::FromUTF8("Dalvano 3.0"));
        // Only the bits for buttons and icon are compared; other style bits the box may carry,
        // such as its placement, do not count.
        const long kinds = wxOK | wxCANCEL | wxYES_NO | wxICON_MASK;
        EXPECT_EQ(hook.style & kinds, c.style);
    }
}

TEST_F(WxPrompterTest, AQuestionFromAnotherThreadIsAnsweredOnTheLoopThread)
{
    platform::WxPrompter prompter;
    platform::SetPrompter(&prompter);
    // Registered before the worker starts, so the box cannot open without it.
    AnswerHook hook(wxID_YES);
    PromptAnswer answer = PromptAnswer::None;
    bool done = false;
    std::thread worker(
        [&]
        {
            answer = platform::AskUser("Jetzt w\xE4hlen?", "Dalvano 3.0", PromptButtons::YesNo,
                                       PromptIcon::Question);
            done = true;
        });
    // AskUser holds the worker until this thread has answered, so the loop has to run here: up to
    // 200 rounds of 10 ms, about 2 seconds.
    for (int i = 0; i < 200 && !done; ++i)
        Loop().Wait(10);
    worker.join();
    // The prompter is a local of this test and must not stay installed after it. It is taken out
    // after the join, when the worker is done with it.
    platform::SetPrompter(nullptr);
    EXPECT_EQ(answer, PromptAnswer::Yes);
    EXPECT_EQ(hook.message, wxString::FromUTF8("Jetzt wählen?"));
}

namespace
{
// Lets the box show, takes its picture and closes it with Escape, as a user would.
class ShotHook : public wxModalDialogHook
{
  public:
    explicit ShotHook(std::string name) : m_name(std::move(name)) { Register(); }
    ~ShotHook() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        m_timer.Bind(wxEVT_TIMER,
                     [this, dialog](wxTimerEvent&)
                     {
                         // An empty name means that no picture was saved, so the next tick tries
                         // again. The count starts from 0 each time and does not add up over the
                         // tries.
                         if (shot.empty())
                         {
                             shot = platform::test::SaveScreenshot(dialog, m_name);
                             icons = 0;
                             for (wxWindow* child : dialog->GetChildren())
                                 if (auto* picture = dynamic_cast<wxStaticBitmap*>(child))
                                     icons += picture->GetBitmap().IsOk();
                         }
                         // again until it is gone: without a window manager
                         // the box may not have the keys at once
                         dialog->Raise();
                         wxUIActionSimulator().Char(WXK_ESCAPE);
                     });
        // Repeats every 200 ms within the dialog's own loop until Exit stops it. The handler keeps
        // the dialog's pointer, so it must not tick after the dialog has closed.
        m_timer.Start(200);
        // No answer from the hook: the toolkit goes on and shows the box.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_timer.Stop(); }
    std::string shot;
    // Stays -1 if no tick came, which differs from a box seen with 0 pictures.
    int icons = -1; // the pictures the box shows

  private:
    std::string m_name;
    wxTimer m_timer;
};
} // namespace

TEST_F(WxPrompterTest, EveryKindOfBoxShowsItsIconAndClosesWithoutAnAssertion)
{
    // The toolkit's assertions fail the test (the window tests' main): a
    // box the toolkit cannot make shows its own box first.
    struct Case
    {
        PromptIcon icon;
        PromptButtons buttons;
        const char* shot;
        int icons;
        // What Escape gives: Cancel where the box has such a button, and Ok where Ok is the only
        // one.
        PromptAnswer escape;
    };
    const Case cases[] = {
        {PromptIcon::None, PromptButtons::Ok, "message-box-none", 0, PromptAnswer::Ok},
        {PromptIcon::Information, PromptButtons::Ok, "message-box-information", 1,
         PromptAnswer::Ok},
        {PromptIcon::Question, PromptButtons::YesNoCancel, "message-box-question", 1,
         PromptAnswer::Cancel},
        {PromptIcon::Warning, PromptButtons::OkCancel, "message-box-warning", 1,
         PromptAnswer::Cancel},
        {PromptIcon::Stop, PromptButtons::RetryCancel, "message-box-stop", 1, PromptAnswer::Cancel},
    };
    platform::WxPrompter prompter;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shot);
        // A new hook for each box, as it keeps the first picture it took and binds its handler on
        // entering.
        ShotHook hook(c.shot);
        platform::PromptRequest request{"Die Verbindung ist noch aktiv.\nSoll sie getrennt werden?",
                                        "Dalvano 3.0", c.buttons, c.icon};
        EXPECT_EQ(prompter.Ask(request), c.escape) << "Escape closes it";
        EXPECT_FALSE(hook.shot.empty());
        EXPECT_EQ(hook.icons, c.icons);
    }
}
