/*
 * Runs the shared contract on the headless view and then tests what lies beyond it: user actions
 * played by calls such as Click, Pick and Spin, scripted answers for popup menus, the end of the
 * dialog, and the text order of lists. Actions change the control and reach the handler as events,
 * while the setters used for preparation report none, so the recorded list can be compared as a
 * whole.
 */
#include "platform/loop/HeadlessDialogView.h"

#include "platform/loop/tests/DialogViewContract.h"

#include <gtest/gtest.h>

using namespace platform;

namespace
{
const test::ContractIds kIds{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007,
                             1008, 1009, 1010, 1011, 1012, 1013, 1014};

// The controls of kIds as a window's layout would declare them.
void DeclareLayout(HeadlessDialogView& view)
{
    // The contract's checks depend on these four properties, and a bare id does not tell the view
    // about them.
    view.SetSorted(kIds.sortedList);
    view.SetRadioGroup({kIds.radio1, kIds.radio2});
    view.SetBuddy(kIds.spin, kIds.buddy);
    view.SetTimePicker(kIds.time);
}

struct Taking : DialogHandler
{
    bool OnControl(const ControlEvent& event) override
    {
        events.push_back(event);
        return take;
    }
    std::vector<ControlEvent> events;
    // Cleared by a test to let events through to the view's own handling.
    bool take = true;
};
} // namespace

TEST(HeadlessDialogView, KeepsTheContractOfEveryDialogView)
{
    test::RecordingHandler handler;
    HeadlessDialogView view(&handler);
    DeclareLayout(view);
    test::ExpectDialogViewContract(view, kIds, handler);
}

TEST(HeadlessDialogView, TheUsersActionsChangeTheControlsAndReachTheHandler)
{
    Taking handler;
    HeadlessDialogView view(&handler);
    DeclareLayout(view);
    view.Click(kIds.check);
    EXPECT_TRUE(view.IsChecked(kIds.check));
    view.Click(kIds.radio2);
    EXPECT_TRUE(view.IsChecked(kIds.radio2));
    view.AddRow(kIds.dropDown, {"a"});
    view.AddRow(kIds.dropDown, {"b"});
    EXPECT_TRUE(view.Pick(kIds.dropDown, 1));
    EXPECT_EQ(view.GetItemText(kIds.dropDown), "b");
    EXPECT_FALSE(view.Pick(kIds.dropDown, 5)) << "no such row";
    view.SetSpinRange(kIds.spin, 0, 3);
    view.SetSpinPos(kIds.spin, 2);
    // From 2 by 5 is held at the upper end 3, and the event comes from the buddy as a text change,
    // not from the spin.
    view.Spin(kIds.spin, 5);
    EXPECT_EQ(view.GetSpinPos(kIds.spin), 3);
    view.InsertColumn(kIds.listView, 0, "Name", 100, ColumnAlign::Left);
    view.AddRow(kIds.listView, {"x"});
    view.CheckRow(kIds.listView, 0, true);
    view.ClickRow(kIds.listView, 0);
    EXPECT_EQ(view.GetSelectedRow(kIds.listView), 0);
    view.PressHelp(kIds.edit);

    const std::vector<std::pair<int, ControlAction>> expected = {
        {kIds.check, ControlAction::Click},
        {kIds.radio2, ControlAction::Click},
        {kIds.dropDown, ControlAction::SelectionChange},
        {kIds.buddy, ControlAction::TextChange},
        {kIds.listView, ControlAction::RowCheck},
        {kIds.listView, ControlAction::Click},
        {kIds.edit, ControlAction::Help}};
    // Stops here on a different count, as the loop and the indexes below rely on it. Seven events
    // are due: the refused Pick and the setters add none.
    ASSERT_EQ(handler.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(handler.events[i].id, expected[i].first) << i;
        EXPECT_EQ(handler.events[i].action, expected[i].second) << i;
    }
    EXPECT_EQ(handler.events[2].row, 1);
    EXPECT_EQ(handler.events[5].row, 0);
}

TEST(HeadlessDialogView, AnUnhandledOkOrCancelEndsTheDialogWithItsCode)
{
    Taking handler;
    HeadlessDialogView view(&handler);
    view.Click(kIdOk);
    EXPECT_FALSE(view.IsEnded()) << "the logic took it";
    handler.take = false;
    // An unhandled click ends the dialog for cancel below, but not for another id such as 1234.
    view.Click(1234);
    EXPECT_FALSE(view.IsEnded());
    view.Click(kIdCancel);
    EXPECT_TRUE(view.IsEnded());
    EXPECT_EQ(view.GetEndCode(), kIdCancel);
}

TEST(HeadlessDialogView, PopupMenusAnswerFromTheScriptAndAreRecorded)
{
    HeadlessDialogView view;
    // One answer for two menus: the first takes it, the second finds none and gives 0, yet both
    // are recorded.
    view.ScriptMenus({10001});
    const std::vector<MenuEntry> menu = {{10000, "Erlauben"}, {0, ""}, {10001, "Verbieten"}};
    EXPECT_EQ(view.PopupRowMenu(1187, 2, menu), 10001);
    EXPECT_EQ(view.PopupRowMenu(1187, 0, menu), 0) << "nothing picked";
    ASSERT_EQ(view.MenusShown().size(), 2u);
    EXPECT_EQ(view.MenusShown()[0].row, 2);
    EXPECT_EQ(view.MenusShown()[0].entries[2].text, "Verbieten");
}

TEST(ListTextBefore, LettersSortRegardlessOfCaseAndAccents)
{
    struct Case
    {
        const char* first;
        const char* second;
    };
    // A plain byte comparison would fail here: B is 66 and a is 97, so Berta would come before
    // anton. Masse precedes Maßen because it is the start of massen.
    const Case cases[] = {
        {"anton", "Berta"},
        {"\xC4rger", "Bach"},    // umlaut beside its letter
        {"Arzt", "\xE4rztlich"}, // and not before every a
        {"Masse", "Ma\xDF"
                  "en"}, // sharp s as ss
        {"abc", "ABC"},  // equal letters: lower case first, as the system has it
        {"\xC9"
         "cole",
         "Eden"}, // accented letter
        {"", "a"},
        {"\xDF", "Zebra"}, // "ss" among the s
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(ListTextBefore(c.first, c.second)) << c.first << " / " << c.second;
        EXPECT_FALSE(ListTextBefore(c.second, c.first)) << c.first << " / " << c.second;
    }
    // An equal text is not before itself, which sorting requires of a comparison.
    EXPECT_FALSE(ListTextBefore("gleich", "gleich"));
}
