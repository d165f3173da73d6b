/*
 * Drives the sortable list control in a real frame and checks its order, widths, item data and
 * selection. The fixture fills the list with three rows in which numeric and textual order differ.
 * The tests then send heading clicks as synthetic events and read the cells back in row order.
 * Because a click is handled before the helper returns, the result can be checked on the next
 * line. The bulk-fill and profile tests feed the list both good and ill-fitting input and pin down
 * what remains in it afterwards.
 */
#include "ui/wx/SortListCtrl.h"
#include "config/Registry.h"
#include "platform/registry/Registry.h"

#include "platform/base/Files.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "ui/core/SortListLogic.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
class SortListCtrlTest : public platform::test::WindowTest
{
  protected:
    // The control number 1173 is also the name of the registry value that holds the column widths,
    // so the profile test depends on it. Each heading is given as text and width; the width is in
    // dialog pixels, which FromDialogPixels turns into screen pixels.
    void SetUp() override
    {
        WindowTest::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "Dalvano");
        list = new CSortListCtrl(frame, 1173);
        ASSERT_TRUE(list->SetHeadings("Anm.,36;Preis,47;Speed,56;Name,129"));
        list->AddItem("", "9,50 Ct", "56", "Tolvi Call");
        list->AddItem("!", "10,00 Ct", "48", "Arcor by Call");
        list->AddItem("", "2,50 Ct", "0 unbek.",
                      "\xD6"
                      "kotel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(360, 160);
    }

    // Reads one column from top to bottom as the list stands now, so comparing the result checks
    // the row order as well as the texts.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(list->GetCellText(row, column));
        return texts;
    }

    // Sends the event a real heading click would cause, without a mouse or a visible window.
    // ProcessWindowEvent runs the handlers at once, so the rows are already sorted on return.
    void ClickHeading(int column)
    {
        wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
        click.SetEventObject(list);
        click.m_col = column;
        list->ProcessWindowEvent(click);
    }

    wxFrame* frame = nullptr;
    CSortListCtrl* list = nullptr;
};
} // namespace

TEST_F(SortListCtrlTest, HeadingClicksSortByThatColumnAndASecondReverses)
{
    int column = 0;
    bool ascending = false;
    // Before the first click there is no sort column, and the call says so by returning false.
    EXPECT_FALSE(list->GetSortState(column, ascending));
    ClickHeading(1);
    // The prices must compare as numbers: as plain text "10,00 Ct" would come before "2,50 Ct".
    EXPECT_EQ(Column(1), (std::vector<std::string>{"2,50 Ct", "9,50 Ct", "10,00 Ct"}));
    ASSERT_TRUE(list->GetSortState(column, ascending));
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(ascending);
    // The first click on a new column sorts it ascending, whatever column was sorted before; only
    // the second one turns the order round.
    ClickHeading(3);
    ClickHeading(3);
    // names as the system compares them: the umlaut among the O
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Tolvi Call",
                                                   "\xD6"
                                                   "kotel",
                                                   "Arcor by Call"}));
    ASSERT_TRUE(list->GetSortState(column, ascending));
    EXPECT_FALSE(ascending);
    EXPECT_FALSE(platform::test::SaveScreenshot(frame, "sort-list").empty());
}

TEST_F(SortListCtrlTest, AfterAHeadingClickTheSelectedRowIsSelectedAndInView)
{
    // With the three rows of the fixture this makes 43, more than the small frame can show, so the
    // last row lies outside the first page and the list has to scroll to it.
    for (int i = 0; i < 40; ++i)
        list->AddItem("", "1,00 Ct", "0 unbek.", "Netz " + std::to_string(100 + i));
    platform::test::ShowAndSettle(frame);
    // The search goes by the first column, where "!" marks the Arcor row alone.
    const long arcor = list->FindItem(-1, "!");
    ASSERT_EQ(list->SetSel(arcor, true), 1);
    ClickHeading(3); // "Arcor by Call" comes first
    ClickHeading(3); // and then last, out of the first page
    const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    ASSERT_EQ(selected, list->GetItemCount() - 1);
    EXPECT_EQ(list->GetCellText(selected, 3), "Arcor by Call");
    // Focus has to travel with the selection; otherwise the keyboard would go on from a different
    // row than the one highlighted.
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), selected);
    platform::test::ShowAndSettle(frame, 100);
    // The rows in view run from the top item up to, but not including, top item plus rows per
    // page.
    EXPECT_GE(selected, list->GetTopItem());
    EXPECT_LT(selected, list->GetTopItem() + list->GetCountPerPage());
}

TEST_F(SortListCtrlTest, RowsThatCompareEqualKeepTheirOrder)
{
    // as the ranking adds them: its order among equal prices stays
    ASSERT_TRUE(list->DeleteAllItems());
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i)
    {
        // 37 and 60 share no factor, so the 60 names are all different but scrambled: 100, 137,
        // 114 and so on. A sort that broke ties by name, or was not stable, would change this
        // order.
        names.push_back("Netz " + std::to_string((i * 37) % 60 + 100));
        list->AddItem("", i < 30 ? "1,00 Ct" : "1,20 Ct", "0 unbek.", names.back());
    }
    ClickHeading(2); // every speed is the same
    EXPECT_EQ(Column(3), names);
    ClickHeading(1); // two prices, each as added
    EXPECT_EQ(Column(3), names);
    ClickHeading(1); // the higher price first, each price as added
    // Descending order swaps the two price blocks but keeps the order inside each. Simply reading
    // the ascending list backwards would fail here.
    std::vector<std::string> reversed(names.begin() + 30, names.end());
    reversed.insert(reversed.end(), names.begin(), names.begin() + 30);
    EXPECT_EQ(Column(3), reversed);
}

TEST_F(SortListCtrlTest, TheSortArrowLeavesTheHeadingReadable)
{
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(0, heading);
    const int text = list->GetTextExtent(heading.GetText()).x;
    // A precondition of the test: the column must start too narrow for its text plus 20 pixels for
    // the arrow, or the widening below would prove nothing.
    ASSERT_LT(list->GetColumnWidth(0), text + 20) << "the narrow heading of the marks";
    ClickHeading(0);
    EXPECT_GE(list->GetColumnWidth(0), text + 20);
    const int wide = list->GetColumnWidth(3);
    ClickHeading(3);
    EXPECT_EQ(list->GetColumnWidth(3), wide) << "a wide column keeps its width";
    EXPECT_FALSE(platform::test::SaveScreenshot(frame, "sort-list-marks").empty());
}

TEST_F(SortListCtrlTest, RowsKeepTheirDataAndSelectionStaysInRange)
{
    ASSERT_TRUE(list->SetItemData(0, 4711));
    // The fixture has rows 0 to 2, so row 3 is just past the end and is refused.
    EXPECT_FALSE(list->SetItemData(3, 1));
    ClickHeading(1); // the row with the data moves to the middle
    // Row 0 costs 9,50 Ct, which lies between 2,50 and 10,00, so its data is now found at row 1.
    EXPECT_EQ(list->GetItemData(1), 4711);
    EXPECT_EQ(list->SetSel(-1, true), -1);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
    // The second argument does not switch the selection off: with false the call still answers 1
    // and row 2 ends up selected.
    EXPECT_EQ(list->SetSel(2, false), 1);
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 2);
    // Two texts for four columns are refused with -1 instead of leaving a half-filled row.
    EXPECT_EQ(list->AddItem("zu", "wenig"), -1);
    EXPECT_TRUE(list->DeleteAllItems());
    EXPECT_EQ(list->GetItemCount(), 0);
    // Asking for the data of a row that no longer exists gives 0.
    EXPECT_EQ(list->GetItemData(0), 0);
}

TEST_F(SortListCtrlTest, RowsGivenAtOnceReplaceTheOldOnesAndSortAsAdded)
{
    // three rows of four texts each, one after the other
    std::string texts;
    std::vector<uint32_t> ends;
    for (const char* cell :
         {"__", "1,20 Ct", "9", "Beta", "_A", "0,90 Ct", "10", "Alpha", "__", "1,20 Ct", "8", ""})
    {
        texts += cell;
        // Each entry is the offset just past its cell, so a cell starts where the one before it
        // ended: 2, 9, 10, 14 for the first row. The last cell is empty and repeats the offset 40.
        ends.push_back(static_cast<uint32_t>(texts.size()));
    }
    ASSERT_TRUE(list->SetItems(texts, ends, {1, 0, 1}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Beta", "Alpha", ""}));
    EXPECT_EQ(list->GetItemData(2), 2); // its place among the rows given
    ClickHeading(1);
    // Alpha is cheapest at 0,90 Ct; the two rows at 1,20 Ct keep the order in which they were
    // given.
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Alpha", "Beta", ""}));
    EXPECT_EQ(list->GetItemData(0), 1);
    ClickHeading(2); // "10" after "9": numbers, not texts
    EXPECT_EQ(Column(2), (std::vector<std::string>{"8", "9", "10"}));

    // a row short of a text, ends that go back or past the texts: nothing
    std::vector<uint32_t> back = ends;
    // The offsets 16 and 23 change places, so one cell would end before it starts.
    std::swap(back[4], back[5]);
    std::vector<uint32_t> past = ends;
    // 41 is one past the 40 characters of the texts.
    past.back() = static_cast<uint32_t>(texts.size() + 1);
    for (const auto& [given, images] :
         std::vector<std::pair<std::vector<uint32_t>, std::vector<int>>>{
             {std::vector<uint32_t>(ends.begin(), ends.end() - 1), {1, 0, 1}},
             {ends, {1, 0}},
             {back, {1, 0, 1}},
             {past, {1, 0, 1}}})
    {
        EXPECT_FALSE(list->SetItems(texts, given, images));
        // A refused call leaves the list empty; the rows shown before it are not kept.
        EXPECT_EQ(list->GetItemCount(), 0);
    }
}

TEST_F(SortListCtrlTest, ColumnWidthsComeFromTheProfileWhenTheyFit)
{
    const std::string section = std::string(CRegistry::kUserKeyPath) + "\\ListCtrls";
    auto write = [&](const std::vector<int>& widths)
    {
        // The assertion leaves only this lambda, not the test; the test would go on after a failed
        // write.
        ASSERT_EQ(platform::Registry::WriteBinary(platform::RegRoot::CurrentUser, section, "1173",
                                                  EncodeColumnWidths(widths)),
                  platform::RegResult::Success);
    };
    list->LoadColumnInfo();
    EXPECT_EQ(list->GetColumnWidth(1), list->FromDialogPixels(47))
        << "no profile value: the headings' widths";
    // Three widths for four columns: none of them is applied, not even the first three.
    write({10, 20, 30});
    list->LoadColumnInfo();
    EXPECT_EQ(list->GetColumnWidth(1), list->FromDialogPixels(47))
        << "another column count is ignored";
    write({40, 60, 70, 150});
    list->LoadColumnInfo();
    EXPECT_EQ(list->GetColumnWidth(0), list->FromDialogPixels(40));
    EXPECT_EQ(list->GetColumnWidth(3), list->FromDialogPixels(150));
}

TEST_F(SortListCtrlTest, DialogWidthsGrowWithTheListsFont)
{
    const int before = list->FromDialogPixels(120);
    wxFont larger = list->GetFont();
    larger.SetPointSize(larger.GetPointSize() * 3);
    list->SetFont(larger);
    // The font grows threefold but the check asks only for more than double, which leaves room for
    // rounding and font metrics.
    EXPECT_GT(list->FromDialogPixels(120), before * 2);
}
