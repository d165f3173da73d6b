/*
 * Follows a question from AskUser to the installed prompter and its answer back to the caller. A
 * ScriptedPrompter takes the questions while it exists, hands out the answers given to Script in
 * order and keeps each request with the thread it was shown on. A question from a worker thread
 * travels as a send through the loop set with SetLoop, so the loop thread must dispatch for it to
 * be answered. PromptAnswer::None stands for no valid answer: a wrong or missing script entry, a
 * loop that ended or no prompter. User messages take the same path as OK boxes.
 */
#include "platform/loop/Prompter.h"
#include "platform/base/UserMessage.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/loop/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

namespace
{
// Makes the test's loop the process's loop for the test.
class InstalledLoop
{
  public:
    InstalledLoop() { SetLoop(&loop); }
    // The pointer is cleared in the destructor's body, before the member loop is destroyed, so
    // SetLoop's pointer does not outlast the loop.
    ~InstalledLoop() { SetLoop(nullptr); }
    HeadlessLoop loop;
};

// One question's buttons and icon with the answer scripted for it, which has to be a button of
// that set.
struct Case
{
    PromptButtons buttons;
    PromptIcon icon;
    PromptAnswer answer;
};
} // namespace

TEST(Prompter, EveryButtonSetAndIconReachesThePrompter)
{
    const Case cases[] = {
        {PromptButtons::Ok, PromptIcon::None, PromptAnswer::Ok},
        {PromptButtons::OkCancel, PromptIcon::Information, PromptAnswer::Ok},
        {PromptButtons::OkCancel, PromptIcon::Warning, PromptAnswer::Cancel},
        {PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::Yes},
        {PromptButtons::YesNo, PromptIcon::Question, PromptAnswer::No},
        {PromptButtons::YesNoCancel, PromptIcon::Question, PromptAnswer::Cancel},
        {PromptButtons::YesNoCancel, PromptIcon::Warning, PromptAnswer::No},
        {PromptButtons::RetryCancel, PromptIcon::Warning, PromptAnswer::Retry},
        {PromptButtons::RetryCancel, PromptIcon::Stop, PromptAnswer::Cancel},
    };
    ScriptedPrompter prompter;
    Window owner;
    int n = 0;
    for (const Case& c : cases)
    {
        prompter.Script({c.answer});
        // The line break and the bytes above 0x7F, which are not valid UTF-8, must reach the
        // prompter unchanged.
        const std::string text = "Frage " + std::to_string(n) + "\nZeile zwei: \xE4\xF6\xFC";
        const bool systemModal = n % 2 == 1;
        // With the modal flag on odd n and no owner on multiples of three, the first four cases
        // cover all four combinations of the two.
        Window* const ownerOrNone = n % 3 == 0 ? nullptr : &owner;
        EXPECT_EQ(AskUser(text, "Dalvano 3.0", c.buttons, c.icon, ownerOrNone, systemModal),
                  c.answer)
            << n;
        const auto asked = prompter.Questions();
        // Questions() keeps the earlier ones too, so after case n there are n + 1 and the last
        // belongs to this case.
        ASSERT_EQ(asked.size(), static_cast<size_t>(n + 1));
        const PromptRequest& r = asked.back().request;
        EXPECT_EQ(r.text, text);
        EXPECT_EQ(r.caption, "Dalvano 3.0");
        EXPECT_EQ(r.buttons, c.buttons) << n;
        EXPECT_EQ(r.icon, c.icon) << n;
        EXPECT_EQ(r.owner, ownerOrNone) << n;
        EXPECT_EQ(r.systemModal, systemModal) << n;
        ++n;
    }
    EXPECT_EQ(prompter.Unscripted(), 0u);
}

TEST(Prompter, AnAnswerOutsideTheSetOrNoneLeftIsUnscripted)
{
    ScriptedPrompter prompter;
    prompter.Script({PromptAnswer::Yes});
    EXPECT_EQ(AskUser("Hinweis", "Fehler", PromptButtons::Ok, PromptIcon::Warning),
              PromptAnswer::None)
        << "Yes is no button of an OK box";
    // The rejected Yes was used up by the first question. Had it stayed in the script, it would be
    // a valid answer here.
    EXPECT_EQ(AskUser("Noch eine?", "Frage", PromptButtons::YesNo, PromptIcon::Question),
              PromptAnswer::None);
    EXPECT_EQ(prompter.Unscripted(), 2u);
    EXPECT_EQ(prompter.Left(), 0u);
}

TEST(Prompter, ButtonSets)
{
    using A = PromptAnswer;
    using B = PromptButtons;
    EXPECT_TRUE(IsAnswerOf(B::Ok, A::Ok));
    EXPECT_FALSE(IsAnswerOf(B::Ok, A::Cancel));
    EXPECT_TRUE(IsAnswerOf(B::RetryCancel, A::Retry));
    EXPECT_FALSE(IsAnswerOf(B::RetryCancel, A::Ok));
    EXPECT_TRUE(IsAnswerOf(B::YesNoCancel, A::Cancel));
    EXPECT_FALSE(IsAnswerOf(B::YesNo, A::Cancel));
    // None is the mark for no answer, so no button set may accept it.
    for (B b : {B::Ok, B::OkCancel, B::YesNo, B::YesNoCancel, B::RetryCancel})
        EXPECT_FALSE(IsAnswerOf(b, A::None));
}

TEST(Prompter, AQuestionFromAWorkerIsAnsweredOnTheLoopThread)
{
    // Installed before the worker starts, so that AskUser finds a loop to send the question to.
    InstalledLoop installed;
    ScriptedPrompter prompter;
    prompter.Script({PromptAnswer::Retry});
    std::atomic<PromptAnswer> answer{PromptAnswer::None};
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // the "e" of the next part is one.
            answer = AskUser("Bitte schlie\xDF"
                             "en Sie Dalvano.",
                             "Dalvano", PromptButtons::RetryCancel, PromptIcon::Warning);
            done = true;
        });
    // Waiting pumps the loop, which is what gets the worker's question shown. Joining the worker
    // straight away would block both threads.
    while (!done)
        installed.loop.Wait(5);
    worker.join();
    EXPECT_EQ(answer.load(), PromptAnswer::Retry);
    const auto asked = prompter.Questions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].thread, std::this_thread::get_id()) << "shown on the loop's thread";
    EXPECT_NE(asked[0].thread, worker.get_id());
}

TEST(Prompter, AWorkerWhoseLoopEndsGetsNone)
{
    ScriptedPrompter prompter;
    prompter.Script({PromptAnswer::Yes});
    // Begins as Yes, the scripted answer, so None can only have been stored by AskUser's return.
    std::atomic<PromptAnswer> answer{PromptAnswer::Yes};
    // Declared outside the block because the worker is joined only after the loop has gone.
    std::thread worker;
    {
        InstalledLoop installed;
        worker =
            std::thread([&] { answer = AskUser("?", "", PromptButtons::YesNo, PromptIcon::None); });
        // The question must be pending when the loop goes away, otherwise the test would not cover
        // a send cut off in the middle.
        while (installed.loop.QueuedSends() == 0)
            std::this_thread::yield();
    } // the loop goes away without dispatching
    worker.join();
    EXPECT_EQ(answer.load(), PromptAnswer::None);
    // The scripted Yes was there to be had, but the question did not get as far as the prompter.
    EXPECT_TRUE(prompter.Questions().empty());
}

TEST(Prompter, WithoutAPrompterNothingIsAnswered)
{
    // A prompter still installed from elsewhere would answer the question and make the check below
    // meaningless.
    ASSERT_EQ(GetPrompter(), nullptr);
    EXPECT_EQ(AskUser("Text", "Titel", PromptButtons::YesNo, PromptIcon::Question),
              PromptAnswer::None);
}

TEST(Prompter, UserMessagesBecomeOkBoxesWhileAPrompterIsInstalled)
{
    {
        ScriptedPrompter prompter;
        prompter.Script({PromptAnswer::Ok, PromptAnswer::Ok, PromptAnswer::Ok});
        ShowUserMessage("Die Feiertagsliste konnte nicht gelesen werden.", "Korvex Dalvano 3.0",
                        MessageIcon::Error);
        ShowUserMessage("Info", "Dalvano 3.0", MessageIcon::Information);
        ShowUserMessage("Achtung", "Dalvano 3.0", MessageIcon::Warning);
        const auto asked = prompter.Questions();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].request.text, "Die Feiertagsliste konnte nicht gelesen werden.");
        EXPECT_EQ(asked[0].request.caption, "Korvex Dalvano 3.0");
        EXPECT_EQ(asked[0].request.buttons, PromptButtons::Ok);
        // MessageIcon::Error maps to the Stop icon. The other two keep their names.
        EXPECT_EQ(asked[0].request.icon, PromptIcon::Stop);
        EXPECT_EQ(asked[1].request.icon, PromptIcon::Information);
        EXPECT_EQ(asked[2].request.icon, PromptIcon::Warning);
        EXPECT_EQ(prompter.Unscripted(), 0u);
    }
    // with the prompter gone, a handler installed before it is in force again
    int handled = 0;
    // The handler captures a local by reference, so the previous one has to be put back before the
    // test returns.
    const UserMessageHandler previous = SetUserMessageHandler(
        [&](const std::string&, const std::string&, MessageIcon) { ++handled; });
    {
        ScriptedPrompter prompter;
        prompter.Script({PromptAnswer::Ok});
        ShowUserMessage("a", "b", MessageIcon::Information);
        EXPECT_EQ(prompter.Questions().size(), 1u);
    }
    ShowUserMessage("a", "b", MessageIcon::Information);
    // Only the message shown after the prompter's end was counted. The one before it became a
    // question instead.
    EXPECT_EQ(handled, 1);
    SetUserMessageHandler(previous);
}
