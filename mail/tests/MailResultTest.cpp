/*
 * Pins down what follows a poll's count: a box at once, a ten-second timer or nothing, depending
 * on the POP3 mode, and then the web-mail offer with its link. Counts are fed straight into
 * OnResult, or come from a scripted peer where the whole path from socket to browser is wanted.
 * Boxes are read back as texts from the fixture's prompter, and the timer is brought due by moving
 * the fake clock and pumping the loop. Reset sets a mark before a step, and NewBoxes reads from
 * that mark on.
 */
#include "mail/MailCheck.h"

#include "mail/MakeMailLinkToken.h"
#include "mail/tests/MailTestSupport.h"
#include "tests/peers/ScriptedPeer.h"

#include <gtest/gtest.h>

using mailtest::MailFixture;
using peers::ScriptedPeer;
using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace
{
class MailResultTest : public MailFixture
{
  protected:
    bool ResultTimerArmed(uint64_t* due = nullptr) const
    {
        // HasTimer takes a non-const window, hence the cast in this const method.
        return m_loop.HasTimer(const_cast<mailtest::MainDialog*>(&m_main), IDT_MAIL_RESULT, due);
    }
    // Run before a step: a timer armed by the step before would otherwise pass for a new one. The
    // prompter keeps its old questions, so their number is noted as the mark.
    void Reset()
    {
        m_loop.KillTimer(&m_main, IDT_MAIL_RESULT);
        m_count = m_prompter.Questions().size();
    }
    // The boxes since the last Reset.
    std::vector<std::string> NewBoxes() const
    {
        std::vector<std::string> texts = Boxes();
        return {texts.begin() + static_cast<long>(m_count), texts.end()};
    }
    size_t m_count = 0;
};

// Split after each \xF6 because a hex escape swallows the hex digits that follow it, here the c
// and the f.
const char* const kOpenQuestion = "\nM\xF6"
                                  "chten Sie Ihr Mailvork Postfach \xF6"
                                  "ffnen?";
} // namespace

TEST_F(MailResultTest, ModeOneShowsTheCount)
{
    m_settings.SetPOP3("1");
    struct Step
    {
        int count;
        std::vector<std::string> boxes;
    };
    // only the run's first result tells of an empty mailbox
    const Step steps[] = {
        {0, {kNoMailBox}}, {0, {}}, {4, {CountBox(4)}}, {0, {}}, {1, {CountBox(1)}},
    };
    for (const Step& s : steps)
    {
        Reset();
        m_check.OnResult(s.count);
        EXPECT_EQ(NewBoxes(), s.boxes) << s.count;
        EXPECT_FALSE(ResultTimerArmed());
        EXPECT_EQ(m_check.m_nMode, 1);
        EXPECT_EQ(m_check.m_nCount, s.count);
    }
}

TEST_F(MailResultTest, ModesTwoAndThreeArmTheResultTimer)
{
    for (const char* mode : {"2", "3"})
    {
        SCOPED_TRACE(mode);
        m_settings.SetPOP3(mode);
        // Raised again for mode 3, since the results of mode 2 have used it up. With the flag set
        // the first 0 arms the timer; the second 0 does not, 3 does, and the 0 after it does not.
        m_check.m_bFirstResult = true;
        const std::pair<int, bool> steps[] = {{0, true}, {0, false}, {3, true}, {0, false}};
        for (const auto& [count, armed] : steps)
        {
            Reset();
            m_check.OnResult(count);
            uint64_t due = 0;
            EXPECT_EQ(ResultTimerArmed(&due), armed) << count;
            if (armed)
            {
                // The fake clock is not moved during the step, so the due time can be compared
                // exactly.
                EXPECT_EQ(due, platform::TickMs() + 10000);
            }
            EXPECT_TRUE(NewBoxes().empty());
        }
    }
}

TEST_F(MailResultTest, ModeZeroReportsNothing)
{
    m_settings.SetPOP3("0");
    m_check.OnResult(5);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(ResultTimerArmed());
}

TEST_F(MailResultTest, TenSecondsAfterAPollTheWebMailboxIsOffered)
{
    mailtest::Opener opener(m_root.File("opener"));
    m_settings.SetPOP3("2");
    m_settings.SetPOP3Postfach("max");
    m_settings.SetDefaultBit("83tbi4gxlr");
    ScriptedPeer peer;
    // A greeting, then four commands heard and answered; the count of 2 comes from the reply to
    // the third.
    ASSERT_TRUE(peer.Start(
        {ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n"),
         ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n"), ScriptedPeer::Hear(),
         ScriptedPeer::Say("+OK 2\r\n"), ScriptedPeer::Hear(), ScriptedPeer::Say("+OK\r\n")}));
    // The fixture sets SSL login to 0, so the poll goes to the plain port.
    PointAt(peer.Port(), 1);
    ASSERT_TRUE(Poll());
    EXPECT_TRUE(Boxes().empty());

    // Must be scripted before the pump, since the question is asked from inside the timer call.
    m_prompter.Script({PromptAnswer::Yes});
    // One millisecond short of the 10000; the single one added below makes the timer due.
    m_clock.AdvanceMs(9999);
    m_loop.PumpPending();
    EXPECT_TRUE(Boxes().empty());
    m_clock.AdvanceMs(1);
    m_loop.PumpPending();
    ASSERT_EQ(Boxes().size(), 1u);
    const platform::PromptRequest question = m_prompter.Questions()[0].request;
    EXPECT_EQ(question.text, CountBox(2) + kOpenQuestion);
    EXPECT_EQ(question.caption, "Korvex Dalvano 3.0");
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    EXPECT_EQ(question.icon, PromptIcon::Question);
    EXPECT_TRUE(question.systemModal);
    EXPECT_FALSE(ResultTimerArmed()) << "one shot";

    EXPECT_EQ(opener.Arguments(),
              std::vector<std::string>{"https://webmail.mailvork.example/online/?rv_uname=max"
                                       "&c_crypt=hV%2BPuJVZ/WVBWA%3D%3D&acc_id=124"
                                       "&acc_url=https://www.korvx.example/"});
}

TEST_F(MailResultTest, TheOfferCanBeDeclined)
{
    mailtest::Opener opener(m_root.File("opener"));
    m_check.m_strUser = "max";
    m_check.m_strPassword = "geheim";
    m_check.m_nCount = 0;
    m_prompter.Script({PromptAnswer::No});
    m_check.OpenWebMail();
    EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(kNoMailBox) + kOpenQuestion});
    // Showing that nothing was started costs the full wait, so 300 ms replace the default 5000.
    EXPECT_TRUE(opener.Arguments(300).empty());

    // without a password there is no token, and no link
    m_check.m_strPassword.clear();
    m_prompter.Script({PromptAnswer::Yes});
    m_check.OpenWebMail();
    EXPECT_TRUE(opener.Arguments(300).empty());
}

TEST_F(MailResultTest, TheLinksUserNameIsPercentEncoded)
{
    SetMachine("WebMailHost", "mail.test.example");
    SetMachine("WebMailPort", "8443");
    // The & and = in the name must come out as %26 and %3D, or the name would add a second acc_id
    // to the query.
    m_check.m_strUser = "Max M\xFCller&acc_id=1 x";
    EXPECT_EQ(m_check.WebMailLink("TOKEN"),
              "https://mail.test.example:8443/online/?rv_uname=Max%20M%FCller%26acc%5Fid%3D1%20x"
              "&c_crypt=TOKEN&acc_id=124&acc_url=https://www.korvx.example/");
}
