#pragma once
#include "platform/loop/LoopExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
// The numbers of a dialog's own buttons, as the dialogs' result codes are
// numbered; a close of the window or Escape counts as a click on kIdCancel.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHelp = 9;

// What the user did to a control. Texts, selections and check marks that the
// logic sets report nothing; only the user's own changes do.
enum class ControlAction
{
    Click,           // buttons, check boxes, radio buttons, links; a list view: a click on it
    DoubleClick,     // list boxes and list views: a double click or Enter on a row
    RightClick,      // list views: a right click on a row
    SelectionChange, // drop-down lists (picked and closed), list boxes, list view rows, tree items
    TextChange,      // edits, also the buddy edit of a spin control when the spin moves
    RowCheck,        // list views: the check mark of a row was switched
    Help             // F1: the id is that of the control with the focus, 0 for none
};

struct ControlEvent
{
    int id = 0;
    ControlAction action = ControlAction::Click;
    // the row the list event is about; -1 when none (a click beside the rows)
    int row = -1;
};

// The receiving end of a dialog's control events: the dialog's logic.
class PLATFORM_LOOP_API DialogHandler
{
  public:
    virtual ~DialogHandler();
    // False when the event is not the handler's: an unhandled click on
    // kIdOk or kIdCancel then ends the dialog with that code.
    virtual bool OnControl(const ControlEvent& event) = 0;
};

struct Rgb
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

enum class ColumnAlign
{
    Left,
    Right,
    Centre
};

// One line of a popup menu; command 0 is a separator.
struct MenuEntry
{
    int command = 0;
    std::string text;
};

// The order of a sorted list's rows: the system's order of texts
// (platform::CompareTexts), so an umlaut sorts beside its plain letter.
PLATFORM_LOOP_API bool ListTextBefore(const std::string& a, const std::string& b);

// A dialog's controls as its logic sees them, by the numbers the dialog gives
// them; texts in Windows-1252. Calls on an id that names no control of the
// fitting kind do nothing and read as empty, 0, -1 or false.
class PLATFORM_LOOP_API DialogView
{
  public:
    virtual ~DialogView();

    // ---- every control ----
    // An edit's content, else the control's label; a list's is the text of
    // its selected row (setting it selects the row of that text).
    virtual void SetItemText(int id, const std::string& text) = 0;
    virtual std::string GetItemText(int id) const = 0;
    virtual void EnableItem(int id, bool enable) = 0;
    virtual bool IsItemEnabled(int id) const = 0;
    // A hidden control keeps its place in the layout.
    virtual void ShowItem(int id, bool show) = 0;
    virtual bool IsItemShown(int id) const = 0;
    // The keyboard focus; an edit gets its whole text selected.
    virtual void SetFocus(int id) = 0;
    virtual void SetToolTip(int id, const std::string& text) = 0;
    // Check boxes and radio buttons; checking a radio button clears the
    // others of its group.
    virtual void SetCheck(int id, bool checked) = 0;
    virtual bool IsChecked(int id) const = 0;
    // The button Enter presses.
    virtual void SetDefaultButton(int id) = 0;
    // The address a link opens (http and https only); its text is SetItemText's.
    virtual void SetLinkAddress(int id, const std::string& url) = 0;

    // ---- the window ----
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetWaitCursor(bool wait) = 0;
    virtual void BringToFront() = 0;
    // Ends the dialog with the code once the handler has returned: a modal one
    // returns it, a non-modal one closes and is gone.
    virtual void EndDialog(int code) = 0;
    // Opens a popup menu under the image of a list view's row (its middle,
    // lower edge) and answers the command picked, 0 when none was.
    virtual int PopupRowMenu(int id, int row, const std::vector<MenuEntry>& entries) = 0;

    // ---- lists: drop-down lists, list boxes, list views ----
    // A row's cells are its columns' texts (one for drop-down lists and list
    // boxes), image the index in a list view's image list (-1 none). A row
    // past the end or -1 goes to the end; a sorted list puts it in its place.
    // Answers the row's index.
    virtual int InsertRow(int id, int row, const std::vector<std::string>& cells,
                          int image = -1) = 0;
    int AddRow(int id, const std::vector<std::string>& cells, int image = -1)
    {
        return InsertRow(id, -1, cells, image);
    }
    virtual void DeleteRow(int id, int row) = 0;
    virtual void DeleteAllRows(int id) = 0;
    virtual int GetRowCount(int id) const = 0;
    virtual void SetRowText(int id, int row, int column, const std::string& text) = 0;
    virtual std::string GetRowText(int id, int row, int column = 0) const = 0;
    // What the logic attaches to a row: a number, a text (a provider id), or both.
    virtual void SetRowData(int id, int row, int64_t data) = 0;
    virtual int64_t GetRowData(int id, int row) const = 0;
    virtual void SetRowKey(int id, int row, const std::string& key) = 0;
    virtual std::string GetRowKey(int id, int row) const = 0;
    // The first selected row, -1 when none; all of them for lists with
    // multiple selection.
    virtual int GetSelectedRow(int id) const = 0;
    virtual std::vector<int> GetSelectedRows(int id) const = 0;
    // The row becomes the only selected one; -1 clears the selection.
    virtual void SelectRow(int id, int row) = 0;
    virtual void EnsureRowVisible(int id, int row) = 0;

    // ---- list views; widths in the dialogs' pixels, which a larger screen
    // font widens alike ----
    virtual void InsertColumn(int id, int column, const std::string& heading, int width,
                              ColumnAlign align = ColumnAlign::Left) = 0;
    virtual int GetColumnWidth(int id, int column) const = 0;
    virtual void SetColumnWidth(int id, int column, int width) = 0;
    // The width of the text in the control's font, in the same pixels.
    virtual int GetTextWidth(int id, const std::string& text) const = 0;
    virtual void SetRowImage(int id, int row, int image) = 0;
    virtual int GetRowImage(int id, int row) const = 0;
    virtual void SetRowChecked(int id, int row, bool checked) = 0;
    virtual bool IsRowChecked(int id, int row) const = 0;
    // Colours of a row's text and background; nullopt keeps the list's own.
    virtual void SetRowColours(int id, int row, std::optional<Rgb> text,
                               std::optional<Rgb> background) = 0;
    // The tip shown while the mouse rests on the row.
    virtual void SetRowTip(int id, int row, const std::string& tip) = 0;

    // ---- tree: items by handles the view gives, never 0 ----
    using TreeItem = uint64_t;
    static constexpr TreeItem kTreeRoot = 0;
    // after: the sibling it follows, kTreeRoot to come first, kTreeLast to come last.
    static constexpr TreeItem kTreeLast = ~TreeItem(0);
    virtual TreeItem InsertTreeItem(int id, TreeItem parent, TreeItem after,
                                    const std::string& text, int64_t data) = 0;
    virtual void DeleteTreeItem(int id, TreeItem item) = 0;
    virtual void DeleteAllTreeItems(int id) = 0;
    virtual std::string GetTreeItemText(int id, TreeItem item) const = 0;
    virtual int64_t GetTreeItemData(int id, TreeItem item) const = 0;
    // 0 when none is selected.
    virtual TreeItem GetSelectedTreeItem(int id) const = 0;
    virtual void SelectTreeItem(int id, TreeItem item) = 0;
    virtual void ExpandTreeItem(int id, TreeItem item, bool expand) = 0;

    // ---- spin controls, by the spin's id: its buddy edit shows the position ----
    virtual void SetSpinRange(int id, int low, int high) = 0;
    // Writes the position, kept inside the range, into the buddy edit.
    virtual void SetSpinPos(int id, int pos) = 0;
    // The buddy edit's number kept inside the range; the low end when it holds none.
    virtual int GetSpinPos(int id) const = 0;

    // ---- date and time pickers: days since 30 December 1899 ----
    // A date picker shows and answers the day (at 00:00), a time picker the
    // time of day (the day's fraction).
    virtual void SetDateTime(int id, double value) = 0;
    virtual double GetDateTime(int id) const = 0;

    // ---- progress bars: 0 to the range (at least 1) ----
    virtual void SetProgressRange(int id, int range) = 0;
    virtual void SetProgressPos(int id, int pos) = 0;
    virtual int GetProgressPos(int id) const = 0;
};
} // namespace platform
