/*
 * Checks the order in which SheetFlow calls its pages and its frame for tabbed sheets and wizards.
 * The fixture builds a flow over a recording Frame and numbered Pages that write into one shared
 * log, so the order across pages can be compared as a list. Tests set a page's answers, press
 * buttons on the flow and take the log after each step. Start must come first, as it opens a
 * showing, and calling it again opens a new one with no page initialised.
 */
#include "platform/loop/SheetFlow.h"

#include "platform/loop/DialogView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// The window side: what the flow showed and how it ended.
struct Frame : SheetFrame
{
    void ShowPage(int index) override { shown.push_back(index); }
    void ShowWizardButtons(unsigned value) override { buttons = value; }
    void EndSheet(int result) override { ended.push_back(result); }

    std::vector<int> shown;
    unsigned buttons = 0;
    // A list rather than a single value, so a sheet that ended twice would show.
    std::vector<int> ended;
};

// A page that writes each call into one log shared by all pages, answering
// as it is told.
struct Page : SheetPage
{
    Page(int number, std::vector<std::string>& log) : index(number), calls(log) {}

    void OnInitPage() override { Note("init"); }
    void OnSetActive() override
    {
        Note("active");
        // Zero leaves the flow's own choice of buttons alone. Any other value must win over that
        // choice, although it is set from inside the activation.
        if (buttons)
            Sheet()->SetWizardButtons(buttons);
    }
    bool OnKillActive() override { return Note("kill", leave); }
    bool OnApply() override { return Note("apply", apply); }
    void OnReset() override { Note("reset"); }
    int OnWizardNext() override { return Note("next", next); }
    int OnWizardBack() override { return Note("back", back); }
    bool OnWizardFinish() override { return Note("finish", finish); }

    // Logs the call with the page number, such as "kill2", and passes the configured answer
    // through as the callback's result.
    template <class T = int> T Note(const char* what, T answer = {})
    {
        calls.push_back(what + std::to_string(index));
        return answer;
    }

    int index;
    std::vector<std::string>& calls;
    bool leave = true;
    bool apply = true;
    // Lets the flow go to the adjoining page. A page index makes it jump, and kStay refuses the
    // move.
    int next = kNeighbour;
    int back = kNeighbour;
    bool finish = true;
    unsigned buttons = 0;
};

class SheetFlowTest : public testing::Test
{
  protected:
    SheetFlow& Make(SheetFlow::Kind kind, int pages)
    {
        flow = std::make_unique<SheetFlow>(frame, kind);
        for (int i = 0; i < pages; ++i)
        {
            // Pages are held by pointer so that their addresses stay the same while the vector
            // grows, as the flow is given the objects themselves.
            this->pages.push_back(std::make_unique<Page>(i, log));
            flow->AddPage(*this->pages.back());
        }
        return *flow;
    }
    // Empties the log as it returns it, so each comparison covers only the calls since the last
    // one.
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    Frame frame;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Page>> pages;
    // Declared last and so destroyed first, while the frame and the pages it was given still
    // exist.
    std::unique_ptr<SheetFlow> flow;
};

using Log = std::vector<std::string>;
} // namespace

TEST_F(SheetFlowTest, TabsStartOnTheStartPageAndInitialiseEachPageOnceWhenFirstShown)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Tabs, 3);
    sheet.Start(2);
    EXPECT_EQ(TakeLog(), (Log{"init2", "active2"}));
    EXPECT_TRUE(sheet.SetActivePage(0));
    EXPECT_TRUE(sheet.SetActivePage(2));
    // Page 2 is asked to leave before page 0 is set up. On the way back it is only activated,
    // since it was initialised earlier in this showing.
    EXPECT_EQ(TakeLog(), (Log{"kill2", "init0", "active0", "kill0", "active2"}));
    EXPECT_EQ(frame.shown, (std::vector<int>{2, 0, 2}));
    EXPECT_FALSE(sheet.IsInitialised(1));

    // a new showing initialises again; a start page out of range is page 0
    sheet.Start(7);
    EXPECT_EQ(sheet.ActivePage(), 0);
    EXPECT_EQ(TakeLog(), (Log{"init0", "active0"}));
    // Page 2 had been initialised in the first showing, and the second Start has cleared that
    // mark.
    EXPECT_FALSE(sheet.IsInitialised(2));
}

TEST_F(SheetFlowTest, APageThatRefusesToBeLeftKeepsItsTabAndTheSheetOpen)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Tabs, 2);
    sheet.Start();
    pages[0]->leave = false;
    EXPECT_FALSE(sheet.SetActivePage(1));
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_FALSE(sheet.PressApply());
    EXPECT_EQ(sheet.ActivePage(), 0);
    EXPECT_FALSE(sheet.IsEnded());
    EXPECT_TRUE(frame.ended.empty());
    // Each of the three attempts asked page 0 once and stopped there, so nothing was applied.
    EXPECT_EQ(TakeLog(), (Log{"init0", "active0", "kill0", "kill0", "kill0"}));
}

TEST_F(SheetFlowTest, OkAppliesTheShownPagesInOrderAndAPageThatRefusesComesToTheFront)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Tabs, 3);
    sheet.Start(2);
    // Pages 2 and 0 have now been shown and page 1 has not, so page 1 takes no part in what
    // follows.
    sheet.SetActivePage(0);
    pages[2]->apply = false;
    TakeLog();
    EXPECT_FALSE(sheet.PressOk());
    // The active page is asked to leave first, then the shown pages apply by index, not in the
    // order they were visited. Page 2 refuses and is activated without a second init.
    EXPECT_EQ(TakeLog(), (Log{"kill0", "apply0", "apply2", "active2"}));
    EXPECT_EQ(sheet.ActivePage(), 2);
    EXPECT_FALSE(sheet.IsEnded());

    pages[2]->apply = true;
    EXPECT_TRUE(sheet.PressApply()); // stays open
    EXPECT_FALSE(sheet.IsEnded());
    EXPECT_TRUE(sheet.PressOk());
    // Apply and OK make the same calls, and only OK ends the sheet afterwards.
    EXPECT_EQ(TakeLog(), (Log{"kill2", "apply0", "apply2", "kill2", "apply0", "apply2"}));
    EXPECT_EQ(frame.ended, (std::vector<int>{kIdOk}));
    EXPECT_EQ(sheet.Result(), kIdOk);
    EXPECT_FALSE(sheet.SetActivePage(1)) << "an ended sheet stays ended";
}

TEST_F(SheetFlowTest, CancelResetsTheShownPagesAndEndsWithTheCancelCode)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Tabs, 3);
    sheet.Start(1);
    TakeLog();
    EXPECT_TRUE(sheet.PressCancel());
    // Only page 1 was shown, so only it is reset. There is no "kill1", as cancelling does not ask
    // the page for leave.
    EXPECT_EQ(TakeLog(), (Log{"reset1"}));
    EXPECT_EQ(frame.ended, (std::vector<int>{kIdCancel}));
}

TEST_F(SheetFlowTest, AWizardOffersNextThenBackAndNextThenFinishOnTheLastPage)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Wizard, 3);
    sheet.Start();
    EXPECT_EQ(frame.buttons, unsigned(kWizardNext));
    // Back and Finish are not offered on the first page, so the flow refuses them without asking
    // it: the log below has no "back0" or "finish0".
    EXPECT_FALSE(sheet.PressBack());
    EXPECT_FALSE(sheet.PressFinish());
    EXPECT_TRUE(sheet.PressNext());
    EXPECT_EQ(frame.buttons, unsigned(kWizardBack | kWizardNext));
    EXPECT_TRUE(sheet.PressNext());
    EXPECT_EQ(frame.buttons, unsigned(kWizardBack | kWizardFinish));
    EXPECT_FALSE(sheet.PressNext()) << "finish stands where next stood";
    EXPECT_TRUE(sheet.PressBack());
    EXPECT_EQ(sheet.ActivePage(), 1);
    EXPECT_EQ(TakeLog(), (Log{"init0", "active0", "next0", "kill0", "init1", "active1", "next1",
                              "kill1", "init2", "active2", "back2", "kill2", "active1"}));
    sheet.PressNext();
    EXPECT_TRUE(sheet.PressFinish());
    // Next asks the page where to go before asking it to leave, while Finish asks for leave first
    // and then for consent to finish.
    EXPECT_EQ(TakeLog(), (Log{"next1", "kill1", "active2", "kill2", "finish2"}));
    EXPECT_EQ(sheet.Result(), kIdWizardFinish);
}

TEST_F(SheetFlowTest, AWizardPageDecidesWhereNextAndBackLeadAndWhichButtonsShow)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Wizard, 4);
    pages[0]->next = SheetPage::kStay; // a value it does not accept
    sheet.Start();
    EXPECT_FALSE(sheet.PressNext());
    EXPECT_EQ(sheet.ActivePage(), 0);

    pages[0]->next = 2; // a jump
    // Needed because page 2 was reached by a jump. Going to the neighbour would lead to page 1,
    // which was skipped.
    pages[2]->back = 0;
    EXPECT_TRUE(sheet.PressNext());
    EXPECT_EQ(sheet.ActivePage(), 2);
    EXPECT_TRUE(sheet.PressBack());
    EXPECT_EQ(sheet.ActivePage(), 0);

    // a middle page that ends the wizard, and one that refuses to finish
    pages[2]->buttons = kWizardBack | kWizardFinish;
    pages[2]->finish = false;
    EXPECT_TRUE(sheet.PressNext());
    EXPECT_EQ(frame.buttons, unsigned(kWizardBack | kWizardFinish));
    // Page 2 has a neighbour after it, but its own button choice leaves out Next, and that is what
    // counts.
    EXPECT_FALSE(sheet.PressNext());
    EXPECT_FALSE(sheet.PressFinish());
    EXPECT_FALSE(sheet.IsEnded());
    pages[2]->finish = true;
    EXPECT_TRUE(sheet.PressFinish());
    EXPECT_EQ(frame.ended, (std::vector<int>{kIdWizardFinish}));
    EXPECT_FALSE(sheet.IsInitialised(3));

    // a disabled finish is shown but cannot be pressed
    sheet.Start();
    sheet.SetWizardButtons(kWizardBack | kWizardDisabledFinish);
    EXPECT_FALSE(sheet.PressFinish());
    EXPECT_FALSE(sheet.PressNext());
    EXPECT_FALSE(sheet.IsEnded());
}

TEST_F(SheetFlowTest, HelpGoesToTheHandlerWithTheActivePage)
{
    SheetFlow& sheet = Make(SheetFlow::Kind::Tabs, 2);
    std::vector<int> asked;
    sheet.PressHelp(); // no handler: nothing
    sheet.SetHelpHandler([&asked](int page) { asked.push_back(page); });
    sheet.Start(1);
    sheet.PressHelp();
    sheet.SetActivePage(0);
    sheet.PressHelp();
    // The press before the handler was set left nothing behind to be delivered later.
    EXPECT_EQ(asked, (std::vector<int>{1, 0}));
}
