/*
 * Checks a dialog view against the behaviour all views share, through the DialogView interface
 * alone. The caller lays out the controls, passes their ids and the handler attached to the view,
 * and ExpectDialogViewContract runs the parts in turn on that view. Each part sets values as the
 * program's logic would and reads them back; the closing check then shows that no such change came
 * back as an event. The functions are inline, so several test sources can include them.
 */
#pragma once
#include "platform/base/DateTime.h"
#include "platform/loop/DialogView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// What every dialog view does alike, the headless one of the tests and the
// toolkit's, checked on one set of controls of each kind.
namespace platform::test
{
// Filled by position, so the order of the fields is part of its use: as all are int, swapped ids
// would still compile.
struct ContractIds
{
    int edit;
    int label;
    int button;
    int check;
    int radio1;
    int radio2; // the same group as radio1
    int dropDown;
    int sortedList;
    int listView; // without columns, with check boxes
    int tree;     // empty
    int spin;
    int buddy; // the spin's edit
    int date;
    int time;
    int progress;
};

// A handler that takes every event and keeps it.
struct RecordingHandler : DialogHandler
{
    bool OnControl(const ControlEvent& event) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<ControlEvent> events;
};

inline void ExpectTextsAndStates(DialogView& view, const ContractIds& ids)
{
    // The literals are split because a hex escape takes in every hex digit that follows, and the e
    // after \xDF is one. The bytes above 0x7F and the ampersand must come back unchanged from each
    // of the three controls.
    const std::string umlauts = "Gr\xF6\xDF"
                                "e & Stra\xDF"
                                "e \x80";
    for (int id : {ids.edit, ids.label, ids.button})
    {
        view.SetItemText(id, umlauts);
        EXPECT_EQ(view.GetItemText(id), umlauts) << id;
    }
    view.EnableItem(ids.edit, false);
    view.ShowItem(ids.label, false);
    EXPECT_FALSE(view.IsItemEnabled(ids.edit));
    EXPECT_TRUE(view.IsItemEnabled(ids.label));
    EXPECT_FALSE(view.IsItemShown(ids.label));
    view.EnableItem(ids.edit, true);
    view.ShowItem(ids.label, true);
    EXPECT_TRUE(view.IsItemEnabled(ids.edit));
    EXPECT_TRUE(view.IsItemShown(ids.label));

    view.SetCheck(ids.check, true);
    EXPECT_TRUE(view.IsChecked(ids.check));
    view.SetCheck(ids.check, false);
    EXPECT_FALSE(view.IsChecked(ids.check));
    view.SetCheck(ids.radio1, true);
    view.SetCheck(ids.radio2, true);
    EXPECT_FALSE(view.IsChecked(ids.radio1)) << "one radio button of a group at a time";
    EXPECT_TRUE(view.IsChecked(ids.radio2));
}

inline void ExpectListRows(DialogView& view, const ContractIds& ids)
{
    const int list = ids.dropDown;
    EXPECT_EQ(view.AddRow(list, {"eins"}), 0);
    EXPECT_EQ(view.AddRow(list, {"drei"}), 1);
    EXPECT_EQ(view.InsertRow(list, 1, {"zwei"}), 1);
    // An index past the end appends: the rows are now eins, zwei, drei, vier, and carry the data
    // 100 to 103 after the loop.
    EXPECT_EQ(view.InsertRow(list, 99, {"vier"}), 3);
    for (int row = 0; row < 4; ++row)
    {
        view.SetRowData(list, row, 100 + row);
        view.SetRowKey(list, row, "id-" + std::to_string(row));
    }
    // Moves zwei to row 0 with its 101, and vier to row 2 with its key id-3.
    view.DeleteRow(list, 0);
    ASSERT_EQ(view.GetRowCount(list), 3);
    // what a row carries stays with it
    EXPECT_EQ(view.GetRowText(list, 0), "zwei");
    EXPECT_EQ(view.GetRowData(list, 0), 101);
    EXPECT_EQ(view.GetRowKey(list, 2), "id-3");
    EXPECT_EQ(view.GetRowData(list, 3), 0) << "past the end";

    EXPECT_EQ(view.GetSelectedRow(list), -1);
    view.SelectRow(list, 1);
    EXPECT_EQ(view.GetSelectedRow(list), 1);
    EXPECT_EQ(view.GetItemText(list), "drei");
    // Setting the text of a drop-down selects the row with that text, here vier at row 2.
    view.SetItemText(list, "vier");
    EXPECT_EQ(view.GetSelectedRow(list), 2);
    view.SetRowText(list, 2, 0, "f\xFCnf");
    EXPECT_EQ(view.GetRowText(list, 2), "f\xFCnf");
    view.SelectRow(list, -1);
    EXPECT_EQ(view.GetSelectedRow(list), -1);
    view.DeleteAllRows(list);
    EXPECT_EQ(view.GetRowCount(list), 0);

    // a sorted list: umlauts beside their letter, case aside
    const int sorted = ids.sortedList;
    // AddRow answers where the sorted row landed, so the data goes to the right row at once and
    // must then move with it. Each of these texts lands at row 0 and pushes the earlier ones down.
    for (const char* text : {"Zebra", "bach", "\xC4rger", "Anton"})
        view.SetRowData(sorted, view.AddRow(sorted, {text}), text[0]);
    const std::vector<std::string> order = {"Anton", "\xC4rger", "bach", "Zebra"};
    ASSERT_EQ(view.GetRowCount(sorted), 4);
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(view.GetRowText(sorted, row), order[row]);
        EXPECT_EQ(view.GetRowData(sorted, row), order[row][0]) << row;
    }
    // Asked for row 0, Berta lands behind Anton, Ärger and bach.
    EXPECT_EQ(view.InsertRow(sorted, 0, {"Berta"}), 3) << "the place comes from the order";
}

inline void ExpectListView(DialogView& view, const ContractIds& ids)
{
    const int list = ids.listView;
    view.InsertColumn(list, 0, "Name", 120);
    view.InsertColumn(list, 1, "Rufnummer", 80, ColumnAlign::Right);
    EXPECT_EQ(view.GetColumnWidth(list, 1), 80);
    view.SetColumnWidth(list, 0, 150);
    EXPECT_EQ(view.GetColumnWidth(list, 0), 150);
    EXPECT_EQ(view.GetColumnWidth(list, 2), 0);

    EXPECT_EQ(view.AddRow(list, {"Erste", "0190"}, 1), 0);
    EXPECT_EQ(view.AddRow(list, {"Zweite", "0900"}, 0), 1);
    // Pushes Erste to row 1 and Zweite to row 2; the values set next by those numbers must follow
    // the rows when Nullte is deleted and they move back to 0 and 1.
    EXPECT_EQ(view.InsertRow(list, 0, {"Nullte", "01033"}, 2), 0);
    view.SetRowData(list, 1, 7);
    view.SetRowKey(list, 2, "zwei");
    view.SetRowChecked(list, 2, true);
    view.SetRowText(list, 1, 1, "0191");
    view.DeleteRow(list, 0);
    ASSERT_EQ(view.GetRowCount(list), 2);
    EXPECT_EQ(view.GetRowText(list, 0, 0), "Erste");
    EXPECT_EQ(view.GetRowText(list, 0, 1), "0191");
    EXPECT_EQ(view.GetRowData(list, 0), 7);
    EXPECT_EQ(view.GetRowImage(list, 0), 1);
    EXPECT_EQ(view.GetRowKey(list, 1), "zwei");
    EXPECT_TRUE(view.IsRowChecked(list, 1));
    EXPECT_FALSE(view.IsRowChecked(list, 0));
    view.SetRowImage(list, 1, 3);
    EXPECT_EQ(view.GetRowImage(list, 1), 3);

    view.SelectRow(list, 1);
    EXPECT_EQ(view.GetSelectedRow(list), 1);
    EXPECT_EQ(view.GetSelectedRows(list), std::vector<int>{1});
    view.SelectRow(list, 0);
    EXPECT_EQ(view.GetSelectedRows(list), std::vector<int>{0}) << "the row alone";
    // Nothing is read back from these three calls; they must run on an existing row and report no
    // event.
    view.EnsureRowVisible(list, 1);
    view.SetRowColours(list, 0, Rgb{255, 0, 0}, Rgb{255, 200, 200});
    view.SetRowTip(list, 0, "Diese Datei ist veraltet.");

    const int narrow = view.GetTextWidth(list, "i");
    EXPECT_GT(narrow, 0);
    EXPECT_GT(view.GetTextWidth(list, "WWWWWWWWWW"), 5 * narrow);
}

inline void ExpectTree(DialogView& view, const ContractIds& ids)
{
    using Item = DialogView::TreeItem;
    const int tree = ids.tree;
    const Item general =
        view.InsertTreeItem(tree, DialogView::kTreeRoot, DialogView::kTreeLast, "Allgemein", 1);
    const Item numbers =
        view.InsertTreeItem(tree, DialogView::kTreeRoot, DialogView::kTreeLast, "Rufnummern", 4);
    const Item first =
        view.InsertTreeItem(tree, DialogView::kTreeRoot, DialogView::kTreeRoot, "Vorn", 0);
    const Item between =
        view.InsertTreeItem(tree, DialogView::kTreeRoot, general, "Verbindungen", 3);
    const Item child = view.InsertTreeItem(tree, numbers, DialogView::kTreeLast, "Kind", 9);
    for (Item item : {general, numbers, first, between, child})
        EXPECT_NE(item, Item(0));
    // The child lies under numbers, so it cannot name a place among the root's items; the insert
    // must fail with 0.
    EXPECT_EQ(view.InsertTreeItem(tree, DialogView::kTreeRoot, child, "falsch", 0), Item(0))
        << "after an item of another parent";
    EXPECT_EQ(view.GetTreeItemText(tree, between), "Verbindungen");
    EXPECT_EQ(view.GetTreeItemData(tree, numbers), 4);
    EXPECT_EQ(view.GetSelectedTreeItem(tree), Item(0));
    view.ExpandTreeItem(tree, numbers, true);
    view.SelectTreeItem(tree, child);
    EXPECT_EQ(view.GetSelectedTreeItem(tree), child);

    view.DeleteTreeItem(tree, numbers);
    EXPECT_EQ(view.GetTreeItemText(tree, child), "") << "gone with its parent";
    // Which item is selected after the deletion is left open, only not the deleted one.
    EXPECT_EQ(view.GetSelectedTreeItem(tree) == child, false);
    // The old handle must stay invalid as a parent too.
    EXPECT_EQ(view.InsertTreeItem(tree, numbers, DialogView::kTreeLast, "x", 0), Item(0));
    EXPECT_EQ(view.GetTreeItemData(tree, general), 1);
    view.DeleteAllTreeItems(tree);
    EXPECT_EQ(view.GetTreeItemText(tree, general), "");
    EXPECT_NE(view.InsertTreeItem(tree, DialogView::kTreeRoot, DialogView::kTreeLast, "neu", 0),
              Item(0));
}

inline void ExpectSpinDateAndProgress(DialogView& view, const ContractIds& ids)
{
    view.SetSpinRange(ids.spin, 0, 100);
    // The position is held to the range both ways: 150 reaches the buddy as 100, and 250 put into
    // the buddy is read as 100.
    view.SetSpinPos(ids.spin, 150);
    EXPECT_EQ(view.GetItemText(ids.buddy), "100");
    view.SetItemText(ids.buddy, "7");
    EXPECT_EQ(view.GetSpinPos(ids.spin), 7);
    view.SetItemText(ids.buddy, "250");
    EXPECT_EQ(view.GetSpinPos(ids.spin), 100);
    view.SetItemText(ids.buddy, "");
    EXPECT_EQ(view.GetSpinPos(ids.spin), 0);

    const double leapDay = MakeDate(2024, 2, 29, 13, 5, 42);
    view.SetDateTime(ids.date, leapDay);
    view.SetDateTime(ids.time, leapDay);
    // The date control drops the time of day, and the time control puts the time on 30 December
    // 1899; the small tolerance there allows for rounding of the day's fraction.
    EXPECT_DOUBLE_EQ(view.GetDateTime(ids.date), MakeDate(2024, 2, 29));
    EXPECT_NEAR(view.GetDateTime(ids.time), MakeDate(1899, 12, 30, 13, 5, 42), 1e-9);

    view.SetProgressRange(ids.progress, 7);
    view.SetProgressPos(ids.progress, 3);
    EXPECT_EQ(view.GetProgressPos(ids.progress), 3);
    view.SetProgressPos(ids.progress, 9);
    EXPECT_EQ(view.GetProgressPos(ids.progress), 7);
    // Shrinking the range pulls the position 7 down to 2.
    view.SetProgressRange(ids.progress, 2);
    EXPECT_EQ(view.GetProgressPos(ids.progress), 2);
}

// Runs every part; what the logic changes reports nothing to the handler.
inline void ExpectDialogViewContract(DialogView& view, const ContractIds& ids,
                                     const RecordingHandler& handler)
{
    // The parts need fresh controls: they expect the first row added at 0, and leave five rows in
    // the sorted list and two in the list view, so a second run on the same view would fail.
    ExpectTextsAndStates(view, ids);
    ExpectListRows(view, ids);
    ExpectListView(view, ids);
    ExpectTree(view, ids);
    ExpectSpinDateAndProgress(view, ids);
    EXPECT_TRUE(handler.events.empty()) << handler.events.size() << " events, the first for "
                                        << (handler.events.empty() ? 0 : handler.events[0].id);
}
} // namespace platform::test
