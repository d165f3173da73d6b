/*
 * Tests CMessageHelper from both sides: the box it puts up through the prompter, and the messages
 * it sends to the window bound as its parent. A scripted prompter answers the boxes and keeps each
 * request for checking, while a small window class records the last message it received. The
 * fixture loads the program's string file, which LoadText and the caption need.
 */
#include "ui/core/MessageHelper.h"

#include "platform/base/StringTable.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/loop/Window.h"

#include <gtest/gtest.h>

namespace
{
class Parent : public platform::Window
{
  public:
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override
    {
        last = {msg, wParam, lParam};
        // A reply unlike 0, so a message that was delivered can be told from the 0 of an unbound
        // helper.
        return 77;
    }
    std::tuple<uint32_t, uint64_t, int64_t> last{0, 0, 0};
};

class MessageHelperTest : public testing::Test
{
  protected:
    void SetUp() override { platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings"); }
    void TearDown() override { platform::SetProgramStringFile({}); }
};
} // namespace

TEST_F(MessageHelperTest, ShowsItsTextWithTheProgramsCaptionAndBothStyleWords)
{
    platform::ScriptedPrompter prompter;
    // The answers are used up in this order: No returns as 7 and Retry as 4, the Windows values of
    // IDNO and IDRETRY.
    prompter.Script({platform::PromptAnswer::No, platform::PromptAnswer::Retry});
    Parent parent;
    CMessageHelper helper;
    helper.SetParent(&parent);
    helper.SetText("Verbindung trennen?");
    EXPECT_EQ(helper.ShowMessage(kMbYesNo, kMbIconQuestion), 7);
    helper.LoadText(138);
    EXPECT_EQ(helper.GetText(), "Korvex Dalvano 3.0");
    // The two style words travel separately: buttons and modality in the first, the icon in the
    // second.
    EXPECT_EQ(helper.ShowMessage(kMbRetryCancel | kMbSystemModal, kMbIconStop), 4);
    const auto questions = prompter.Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].request.text, "Verbindung trennen?");
    EXPECT_EQ(questions[0].request.caption, "Dalvano 3.0");
    EXPECT_EQ(questions[0].request.buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(questions[0].request.icon, platform::PromptIcon::Question);
    EXPECT_EQ(questions[0].request.owner, &parent);
    EXPECT_FALSE(questions[0].request.systemModal);
    EXPECT_EQ(questions[1].request.buttons, platform::PromptButtons::RetryCancel);
    EXPECT_EQ(questions[1].request.icon, platform::PromptIcon::Stop);
    EXPECT_TRUE(questions[1].request.systemModal);
}

TEST_F(MessageHelperTest, SendsToTheBoundDialogOnlyOnceBound)
{
    platform::HeadlessLoop loop;
    platform::SetLoop(&loop);
    CMessageHelper helper;
    EXPECT_EQ(helper.SendToParent(platform::kMsgUser + 1, 1026, 2), 0) << "nothing bound yet";
    Parent parent;
    helper.SetParent(&parent);
    EXPECT_EQ(helper.GetParent(), &parent);
    EXPECT_EQ(helper.SendToParent(platform::kMsgUser + 1, 1028, 0), 77);
    EXPECT_EQ(parent.last, std::make_tuple(platform::kMsgUser + 1, uint64_t{1028}, int64_t{0}));
    // The loop is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    platform::SetLoop(nullptr);
}
