/*
 * Keeps a dialog's controls as plain data in memory, so that dialog logic can run without a
 * window. Layout calls give controls their roles; calls that play the user change the state and
 * then pass an event through Send to the handler; the handler reads and changes the same state
 * through the DialogView methods. Further getters report what the logic left behind. Layout calls
 * belong first, because sorting, spin buddies and radio groups are consulted by the later calls.
 */
#include "platform/loop/HeadlessDialogView.h"

#include "platform/base/DateTime.h"

#include <algorithm>
#include <cstdlib>

namespace platform
{
// A null handler is allowed: Send then counts the event as unhandled, so a click on kIdOk or
// kIdCancel still ends the dialog.
HeadlessDialogView::HeadlessDialogView(DialogHandler* handler) : m_handler(handler) {}

HeadlessDialogView::~HeadlessDialogView() = default;

const HeadlessDialogView::Control* HeadlessDialogView::Find(int id) const
{
    // The lookup adds nothing, so const readers can ask about an unknown id; they turn the nullptr
    // into an empty, 0, -1 or false answer.
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : &it->second;
}

const HeadlessDialogView::Row* HeadlessDialogView::FindRow(int id, int row) const
{
    const Control* control = Find(id);
    if (!control || row < 0 || row >= static_cast<int>(control->rows.size()))
        return nullptr;
    // The pointer leads into the control's own rows, so it must not be kept across an insert or
    // erase there.
    return &control->rows[row];
}

HeadlessDialogView::Row* HeadlessDialogView::FindRow(int id, int row)
{
    // Reuses the bounds check of the const overload; the cast takes off a const that was added
    // just for this call.
    return const_cast<Row*>(static_cast<const HeadlessDialogView*>(this)->FindRow(id, row));
}

// ---- the layout ----

void HeadlessDialogView::SetSorted(int id)
{
    // Rows already present are not reordered. Set this before the first InsertRow, whose binary
    // search relies on ordered rows.
    At(id).sorted = true;
}

void HeadlessDialogView::SetBuddy(int spinId, int editId)
{
    // The link is kept on the spin's side, and the spin methods read a buddy of 0 as none, so an
    // edit numbered 0 cannot serve.
    At(spinId).buddy = editId;
    At(editId);
}

void HeadlessDialogView::SetRadioGroup(std::initializer_list<int> ids)
{
    // Taken before the group is added, so the first group has index 0; this is why membership is
    // tested with >= 0.
    const int group = static_cast<int>(m_radioGroups.size());
    m_radioGroups.emplace_back(ids);
    for (int id : ids)
        At(id).radioGroup = group;
}

void HeadlessDialogView::SetTimePicker(int id)
{
    At(id).timePicker = true;
}

// ---- the user ----

bool HeadlessDialogView::Send(int id, ControlAction action, int row)
{
    // The handler decides first. If it returns false for a click on kIdCancel, the dialog ends
    // with code 2; if it returns true, the dialog stays open unless the handler ended it itself.
    const bool handled = m_handler && m_handler->OnControl({id, action, row});
    if (!handled && action == ControlAction::Click && (id == kIdOk || id == kIdCancel))
        EndDialog(id);
    return handled;
}

bool HeadlessDialogView::Click(int id)
{
    Control& control = At(id);
    // The state changes before the event goes out, so the handler reads the new check mark. A
    // radio button goes through SetCheck and stays checked when clicked again, while other
    // controls without rows or columns toggle.
    if (control.radioGroup >= 0)
        SetCheck(id, true);
    else if (!control.rows.empty() || !control.columns.empty())
        ; // a click on a list beside its rows
    else
        control.checked = !control.checked;
    return Send(id, ControlAction::Click);
}

bool HeadlessDialogView::ClickRow(int id, int row)
{
    // A row that does not exist keeps the old selection and is reported as -1, a click beside the
    // rows.
    if (FindRow(id, row))
        SelectRow(id, row);
    return Send(id, ControlAction::Click, FindRow(id, row) ? row : -1);
}

bool HeadlessDialogView::RightClickRow(int id, int row)
{
    if (FindRow(id, row))
        SelectRow(id, row);
    return Send(id, ControlAction::RightClick, FindRow(id, row) ? row : -1);
}

bool HeadlessDialogView::DoubleClickRow(int id, int row)
{
    // Without a row there is no event at all; the false then looks the same to the caller as an
    // event the handler did not take.
    if (!FindRow(id, row))
        return false;
    SelectRow(id, row);
    return Send(id, ControlAction::DoubleClick, row);
}

bool HeadlessDialogView::Pick(int id, int row)
{
    if (!FindRow(id, row))
        return false;
    // SelectRow sends nothing itself, so the handler hears of the pick once and finds the row
    // already selected.
    SelectRow(id, row);
    return Send(id, ControlAction::SelectionChange, row);
}

bool HeadlessDialogView::PickTreeItem(int id, TreeItem item)
{
    SelectTreeItem(id, item);
    // SelectTreeItem ignores an unknown handle, so a selection that differs from the item means
    // there was nothing to pick.
    if (GetSelectedTreeItem(id) != item)
        return false;
    return Send(id, ControlAction::SelectionChange);
}

bool HeadlessDialogView::Type(int id, const std::string& text)
{
    // Written directly, because SetItemText would look for a matching row if the control had rows.
    At(id).text = text;
    return Send(id, ControlAction::TextChange);
}

bool HeadlessDialogView::CheckRow(int id, int row, bool checked)
{
    Row* target = FindRow(id, row);
    if (!target)
        return false;
    // Set before the event, so IsRowChecked already gives the new state inside the handler.
    target->checked = checked;
    return Send(id, ControlAction::RowCheck, row);
}

bool HeadlessDialogView::Spin(int spinId, int steps)
{
    const Control& spin = At(spinId);
    if (!spin.buddy)
        return false;
    // The sum is formed in long long, so a large step cannot overflow an int before the clamp.
    // With range 1 to 10, position 9 and 5 steps, 14 becomes 10.
    const int pos = ClampSpin(spin, static_cast<long long>(GetSpinPos(spinId)) + steps);
    // The event carries the buddy edit's id, not the spin's, as if the user had typed the number.
    return Type(spin.buddy, std::to_string(pos));
}

bool HeadlessDialogView::PressHelp(int focusId)
{
    return Send(focusId, ControlAction::Help);
}

void HeadlessDialogView::ScriptMenus(std::initializer_list<int> commands)
{
    // Answers are appended, so repeated calls queue up; PopupRowMenu takes one from the front for
    // each menu.
    m_menuAnswers.insert(m_menuAnswers.end(), commands);
}

// ---- what the logic did ----

std::string HeadlessDialogView::GetToolTip(int id) const
{
    const Control* control = Find(id);
    return control ? control->tip : std::string();
}

std::string HeadlessDialogView::GetLinkAddress(int id) const
{
    const Control* control = Find(id);
    return control ? control->link : std::string();
}

std::vector<DialogView::TreeItem> HeadlessDialogView::GetTreeChildren(int id, TreeItem parent) const
{
    // The tree is one flat list in which siblings stand in their display order, so a single pass
    // gives the direct children in order, without grandchildren.
    std::vector<TreeItem> children;
    if (const Control* control = Find(id))
        for (const TreeNode& node : control->tree)
            if (node.parent == parent)
                children.push_back(node.handle);
    return children;
}

std::string HeadlessDialogView::GetColumnHeading(int id, int column) const
{
    const Control* control = Find(id);
    if (!control || column < 0 || column >= static_cast<int>(control->columns.size()))
        return {};
    return control->columns[column].heading;
}

std::optional<Rgb> HeadlessDialogView::GetRowTextColour(int id, int row) const
{
    const Row* target = FindRow(id, row);
    // nullopt stands both for a missing row and for a row that keeps the list's own colour.
    return target ? target->text : std::nullopt;
}

std::optional<Rgb> HeadlessDialogView::GetRowBackground(int id, int row) const
{
    const Row* target = FindRow(id, row);
    return target ? target->background : std::nullopt;
}

std::string HeadlessDialogView::GetRowTip(int id, int row) const
{
    const Row* target = FindRow(id, row);
    return target ? target->tip : std::string();
}

int HeadlessDialogView::GetSpinLow(int id) const
{
    const Control* control = Find(id);
    return control ? control->spinLow : 0;
}

int HeadlessDialogView::GetSpinHigh(int id) const
{
    const Control* control = Find(id);
    return control ? control->spinHigh : 0;
}

int HeadlessDialogView::GetProgressRange(int id) const
{
    const Control* control = Find(id);
    return control ? control->progressRange : 0;
}

// ---- every control ----

void HeadlessDialogView::SetItemText(int id, const std::string& text)
{
    Control& control = At(id);
    // Having rows is what makes a control a list here; a list that is still empty takes the text
    // like an edit.
    if (control.rows.empty())
    {
        control.text = text;
        return;
    }
    // a list: the row of that text becomes the selection
    for (size_t i = 0; i < control.rows.size(); ++i)
        if (control.rows[i].cells[0] == text)
        {
            // The first of several equal rows wins; when no row matches, the selection stays as it
            // was.
            SelectRow(id, static_cast<int>(i));
            return;
        }
}

std::string HeadlessDialogView::GetItemText(int id) const
{
    const Control* control = Find(id);
    if (!control)
        return {};
    if (!control->rows.empty())
    {
        // With rows present the stored text is passed over, so a list without a selection reads as
        // empty.
        const int row = GetSelectedRow(id);
        return row >= 0 ? GetRowText(id, row, 0) : std::string();
    }
    return control->text;
}

void HeadlessDialogView::EnableItem(int id, bool enable)
{
    At(id).enabled = enable;
}

bool HeadlessDialogView::IsItemEnabled(int id) const
{
    const Control* control = Find(id);
    return control && control->enabled;
}

void HeadlessDialogView::ShowItem(int id, bool show)
{
    At(id).shown = show;
}

bool HeadlessDialogView::IsItemShown(int id) const
{
    const Control* control = Find(id);
    return control && control->shown;
}

void HeadlessDialogView::SetFocus(int id)
{
    At(id);
    m_focus = id;
}

void HeadlessDialogView::SetToolTip(int id, const std::string& text)
{
    At(id).tip = text;
}

void HeadlessDialogView::SetCheck(int id, bool checked)
{
    Control& control = At(id);
    if (checked && control.radioGroup >= 0)
        for (int other : m_radioGroups[control.radioGroup])
            At(other).checked = false;
    // Must come last: the loop above clears the whole group, this button included.
    At(id).checked = checked;
}

bool HeadlessDialogView::IsChecked(int id) const
{
    const Control* control = Find(id);
    return control && control->checked;
}

void HeadlessDialogView::SetDefaultButton(int id)
{
    At(id);
    m_defaultButton = id;
}

void HeadlessDialogView::SetLinkAddress(int id, const std::string& url)
{
    At(id).link = url;
}

// ---- the window ----

void HeadlessDialogView::SetCaption(const std::string& text)
{
    m_caption = text;
}

void HeadlessDialogView::SetWaitCursor(bool wait)
{
    m_waitCursor = wait;
}

void HeadlessDialogView::BringToFront()
{
    ++m_fronts;
}

void HeadlessDialogView::EndDialog(int code)
{
    // Ending is merely recorded, so the controls can still be read afterwards; a second call
    // replaces the code.
    m_ended = true;
    m_endCode = code;
}

int HeadlessDialogView::PopupRowMenu(int id, int row, const std::vector<MenuEntry>& entries)
{
    // Recorded before an answer is sought, so a menu with no scripted answer is kept too and reads
    // as nothing picked.
    m_menus.push_back({id, row, entries});
    if (m_menuAnswers.empty())
        return 0;
    const int command = m_menuAnswers.front();
    m_menuAnswers.pop_front();
    return command;
}

// ---- lists ----

int HeadlessDialogView::InsertRow(int id, int row, const std::vector<std::string>& cells, int image)
{
    Control& control = At(id);
    Row added;
    // A row has at least one cell, which SetItemText and the sorted search rely on when they read
    // cells[0].
    added.cells = cells.empty() ? std::vector<std::string>{std::string()} : cells;
    added.image = image;
    const int count = static_cast<int>(control.rows.size());
    if (control.sorted)
    {
        // The requested row is ignored in a sorted list. upper_bound places equal texts after
        // those already there: "b" put into a, b, c lands at index 2.
        const auto place =
            std::upper_bound(control.rows.begin(), control.rows.end(), added.cells[0],
                             [](const std::string& text, const Row& other)
                             { return ListTextBefore(text, other.cells[0]); });
        row = static_cast<int>(place - control.rows.begin());
    }
    else if (row < 0 || row > count)
        row = count;
    // By now row lies between 0 and count, so the insert position is valid, with count meaning the
    // end.
    control.rows.insert(control.rows.begin() + row, std::move(added));
    return row;
}

void HeadlessDialogView::DeleteRow(int id, int row)
{
    if (FindRow(id, row))
        At(id).rows.erase(At(id).rows.begin() + row);
}

void HeadlessDialogView::DeleteAllRows(int id)
{
    At(id).rows.clear();
}

int HeadlessDialogView::GetRowCount(int id) const
{
    const Control* control = Find(id);
    return control ? static_cast<int>(control->rows.size()) : 0;
}

void HeadlessDialogView::SetRowText(int id, int row, int column, const std::string& text)
{
    Row* target = FindRow(id, row);
    if (!target || column < 0)
        return;
    // Cells grow on demand: writing column 3 of a row with one cell leaves four cells, with
    // columns 1 and 2 blank.
    if (column >= static_cast<int>(target->cells.size()))
        target->cells.resize(column + 1);
    target->cells[column] = text;
}

std::string HeadlessDialogView::GetRowText(int id, int row, int column) const
{
    const Row* target = FindRow(id, row);
    if (!target || column < 0 || column >= static_cast<int>(target->cells.size()))
        return {};
    return target->cells[column];
}

void HeadlessDialogView::SetRowData(int id, int row, int64_t data)
{
    if (Row* target = FindRow(id, row))
        target->data = data;
}

int64_t HeadlessDialogView::GetRowData(int id, int row) const
{
    const Row* target = FindRow(id, row);
    return target ? target->data : 0;
}

void HeadlessDialogView::SetRowKey(int id, int row, const std::string& key)
{
    if (Row* target = FindRow(id, row))
        target->key = key;
}

std::string HeadlessDialogView::GetRowKey(int id, int row) const
{
    const Row* target = FindRow(id, row);
    return target ? target->key : std::string();
}

int HeadlessDialogView::GetSelectedRow(int id) const
{
    const std::vector<int> rows = GetSelectedRows(id);
    // The rows come in ascending order, so the front is the topmost selected one.
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> HeadlessDialogView::GetSelectedRows(int id) const
{
    std::vector<int> rows;
    if (const Control* control = Find(id))
        for (size_t i = 0; i < control->rows.size(); ++i)
            if (control->rows[i].selected)
                rows.push_back(static_cast<int>(i));
    return rows;
}

void HeadlessDialogView::SelectRow(int id, int row)
{
    Control& control = At(id);
    // An index that matches no row, such as -1, clears the selection.
    for (size_t i = 0; i < control.rows.size(); ++i)
        control.rows[i].selected = static_cast<int>(i) == row;
}

// There is no scrolling to imitate, so the call leaves the state untouched.
void HeadlessDialogView::EnsureRowVisible(int id, int row)
{
    (void)id;
    (void)row;
}

// ---- list views ----

void HeadlessDialogView::InsertColumn(int id, int column, const std::string& heading, int width,
                                      ColumnAlign align)
{
    (void)align;
    Control& control = At(id);
    const int count = static_cast<int>(control.columns.size());
    // A position outside the present columns appends; inserting at count does the same.
    if (column < 0 || column > count)
        column = count;
    control.columns.insert(control.columns.begin() + column, Column{heading, width});
}

int HeadlessDialogView::GetColumnWidth(int id, int column) const
{
    const Control* control = Find(id);
    if (!control || column < 0 || column >= static_cast<int>(control->columns.size()))
        return 0;
    return control->columns[column].width;
}

void HeadlessDialogView::SetColumnWidth(int id, int column, int width)
{
    Control& control = At(id);
    if (column >= 0 && column < static_cast<int>(control.columns.size()))
        control.columns[column].width = width;
}

int HeadlessDialogView::GetTextWidth(int id, const std::string& text) const
{
    (void)id;
    // Texts are in Windows-1252, one byte to a character, so the byte count gives a width that
    // depends on no installed font.
    return static_cast<int>(text.size()) * kCharWidth;
}

void HeadlessDialogView::SetRowImage(int id, int row, int image)
{
    if (Row* target = FindRow(id, row))
        target->image = image;
}

int HeadlessDialogView::GetRowImage(int id, int row) const
{
    const Row* target = FindRow(id, row);
    return target ? target->image : -1;
}

void HeadlessDialogView::SetRowChecked(int id, int row, bool checked)
{
    if (Row* target = FindRow(id, row))
        target->checked = checked;
}

bool HeadlessDialogView::IsRowChecked(int id, int row) const
{
    const Row* target = FindRow(id, row);
    return target && target->checked;
}

void HeadlessDialogView::SetRowColours(int id, int row, std::optional<Rgb> text,
                                       std::optional<Rgb> background)
{
    if (Row* target = FindRow(id, row))
    {
        // Both colours are replaced together, so passing nullopt takes back one set earlier.
        target->text = text;
        target->background = background;
    }
}

void HeadlessDialogView::SetRowTip(int id, int row, const std::string& tip)
{
    if (Row* target = FindRow(id, row))
        target->tip = tip;
}

// ---- tree ----

DialogView::TreeItem HeadlessDialogView::InsertTreeItem(int id, TreeItem parent, TreeItem after,
                                                        const std::string& text, int64_t data)
{
    Control& control = At(id);
    auto& tree = control.tree;
    // Makes a predicate that matches one handle; the handle is captured by value because the
    // predicate is used after this call has returned.
    auto handleIs = [](TreeItem handle)
    { return [handle](const TreeNode& node) { return node.handle == handle; }; };
    // A parent has to be in the tree before its children; otherwise nothing is inserted and the 0
    // returned is no valid handle.
    if (parent != kTreeRoot && std::none_of(tree.begin(), tree.end(), handleIs(parent)))
        return 0;
    auto place = tree.end();
    // To come first, the item goes before the parent's first child; a parent without children
    // gives end(), which is just as good.
    if (after == kTreeRoot)
        place = std::find_if(tree.begin(), tree.end(),
                             [parent](const TreeNode& node) { return node.parent == parent; });
    else if (after != kTreeLast)
    {
        auto sibling = std::find_if(tree.begin(), tree.end(), handleIs(after));
        // The item to follow must be a child of the same parent, or the requested position would
        // have no meaning.
        if (sibling == tree.end() || sibling->parent != parent)
            return 0;
        // Order counts among siblings alone, so other nodes may lie between them. With roots A, B
        // and then a child of A in the list, C after A gives A, C, B, child.
        place = sibling + 1;
    }
    // Taken after the checks, so a refused insert uses up no handle; the counter is shared by the
    // trees of this view.
    const TreeItem handle = m_nextTreeItem++;
    tree.insert(place, TreeNode{handle, parent, text, data, false});
    return handle;
}

void HeadlessDialogView::DeleteTreeItem(int id, TreeItem item)
{
    Control& control = At(id);
    // Collects the item and its descendants level by level: the list grows while the outer loop
    // walks it, so children found now have their own children looked up later.
    std::vector<TreeItem> doomed{item};
    // Indexes are used because push_back may move the elements, which would break iterators or
    // references into the list.
    for (size_t i = 0; i < doomed.size(); ++i)
        for (const TreeNode& node : control.tree)
            if (node.parent == doomed[i])
                doomed.push_back(node.handle);
    std::erase_if(control.tree, [&doomed](const TreeNode& node)
                  { return std::find(doomed.begin(), doomed.end(), node.handle) != doomed.end(); });
    // The selection may sit on a descendant, so it is checked against the whole list; otherwise it
    // would name a node that is gone.
    if (std::find(doomed.begin(), doomed.end(), control.selectedTree) != doomed.end())
        control.selectedTree = 0;
}

void HeadlessDialogView::DeleteAllTreeItems(int id)
{
    At(id).tree.clear();
    // Handles are not reused after this, so the old selection would match no later item.
    At(id).selectedTree = 0;
}

std::string HeadlessDialogView::GetTreeItemText(int id, TreeItem item) const
{
    if (const Control* control = Find(id))
        for (const TreeNode& node : control->tree)
            if (node.handle == item)
                return node.text;
    return {};
}

int64_t HeadlessDialogView::GetTreeItemData(int id, TreeItem item) const
{
    if (const Control* control = Find(id))
        for (const TreeNode& node : control->tree)
            if (node.handle == item)
                return node.data;
    return 0;
}

DialogView::TreeItem HeadlessDialogView::GetSelectedTreeItem(int id) const
{
    const Control* control = Find(id);
    return control ? control->selectedTree : 0;
}

void HeadlessDialogView::SelectTreeItem(int id, TreeItem item)
{
    Control& control = At(id);
    // An unknown handle leaves the present selection in place, which PickTreeItem depends on.
    for (const TreeNode& node : control.tree)
        if (node.handle == item)
            control.selectedTree = item;
}

void HeadlessDialogView::ExpandTreeItem(int id, TreeItem item, bool expand)
{
    for (TreeNode& node : At(id).tree)
        if (node.handle == item)
            node.expanded = expand;
}

// ---- spin controls ----

int HeadlessDialogView::ClampSpin(const Control& spin, long long value) const
{
    // The range may have been given high end first, and std::clamp needs ordered bounds. For a
    // range of 10 to 1, the value 12 becomes 10.
    const int low = std::min(spin.spinLow, spin.spinHigh);
    const int high = std::max(spin.spinLow, spin.spinHigh);
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

void HeadlessDialogView::SetSpinRange(int id, int low, int high)
{
    Control& spin = At(id);
    // The buddy's text is left alone; a number now outside the range is clamped when GetSpinPos
    // reads it.
    spin.spinLow = low;
    spin.spinHigh = high;
}

void HeadlessDialogView::SetSpinPos(int id, int pos)
{
    const Control& spin = At(id);
    // Without a buddy there is nowhere to keep a position, so the call has no effect.
    if (spin.buddy)
        At(spin.buddy).text = std::to_string(ClampSpin(spin, pos));
}

int HeadlessDialogView::GetSpinPos(int id) const
{
    const Control* spin = Find(id);
    if (!spin)
        return 0;
    const Control* buddy = spin->buddy ? Find(spin->buddy) : nullptr;
    const std::string text = buddy ? buddy->text : std::string();
    char* end = nullptr;
    // A number too large for long long comes back as that type's limit, which ClampSpin then
    // brings to the nearer end of the range.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text has to be a number: "12x" reads as the low end. Empty text needs its own
    // test, because there the end pointer also stands on the terminator.
    if (text.empty() || *end != '\0')
        return std::min(spin->spinLow, spin->spinHigh);
    return ClampSpin(*spin, value);
}

// ---- date and time pickers ----

void HeadlessDialogView::SetDateTime(int id, double value)
{
    Control& picker = At(id);
    const DateParts parts = SplitDate(value);
    // Keeps the half that the picker shows. For 2.75, which is 18:00 on 1 January 1900, a time
    // picker stores 0.75 on day zero and a date picker stores 2.
    picker.date = picker.timePicker ? MakeDate(1899, 12, 30, parts.hour, parts.minute, parts.second)
                                    : MakeDate(parts.year, parts.month, parts.day);
}

double HeadlessDialogView::GetDateTime(int id) const
{
    const Control* control = Find(id);
    return control ? control->date : 0.0;
}

// ---- progress bars ----

void HeadlessDialogView::SetProgressRange(int id, int range)
{
    Control& bar = At(id);
    // At least 1, which also keeps the bounds of the clamps ordered.
    bar.progressRange = std::max(range, 1);
    // A smaller range pulls the position along: position 80 of 100 becomes 50 when the range drops
    // to 50.
    bar.progressPos = std::clamp(bar.progressPos, 0, bar.progressRange);
}

void HeadlessDialogView::SetProgressPos(int id, int pos)
{
    Control& bar = At(id);
    // Clamped against the range in force now, so set the range first; a position cut off here does
    // not come back when the range grows.
    bar.progressPos = std::clamp(pos, 0, bar.progressRange);
}

int HeadlessDialogView::GetProgressPos(int id) const
{
    const Control* control = Find(id);
    return control ? control->progressPos : 0;
}
} // namespace platform
