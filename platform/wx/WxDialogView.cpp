/*
 * Translates calls that name a control by number into wxWidgets calls on the controls under one
 * root window, and carries their events back to a DialogHandler. A call looks the control up,
 * tries the kinds it supports by dynamic_cast, and does nothing or gives a neutral answer when
 * none fits. Events arrive because the view is pushed onto the root's handler chain; they pass
 * through Forward, whose answer decides whether default handling follows. Changes that could raise
 * events run under a Quiet guard, so the logic does not hear its own changes. Tree handles are
 * recorded per control and checked before use. Once the root is destroyed, its pointer is cleared
 * and lookups find nothing.
 */
#include "platform/wx/WxDialogView.h"

#include "platform/base/DateTime.h"
#include "platform/wx/BuddySpin.h"
#include "platform/wx/LinkLabel.h"
#include "platform/wx/MenuIds.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/SortedListBox.h"
#include "platform/wx/WrapLabel.h"
#include "platform/wx/WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

namespace platform
{
namespace
{
// What the logic attaches to a row of a drop-down list or a list box.
class RowData : public wxClientData
{
  public:
    // Both fields start with the values that GetRowData and GetRowKey also answer for a row that
    // is not there, so callers cannot tell the two cases apart.
    int64_t data = 0;
    std::string key;
};

// Carries the logic's number on a tree item. The tree control owns it once it is passed in and
// deletes it together with the item.
class TreeData : public wxTreeItemData
{
  public:
    explicit TreeData(int64_t value) : data(value) {}
    int64_t data;
};

// The handle is the address inside the wx item id, turned into a number. An invalid item holds a
// null address and so gives 0, the answer the tree methods use for "no item".
DialogView::TreeItem HandleOf(const wxTreeItemId& item)
{
    return reinterpret_cast<uintptr_t>(item.GetID());
}

// The reverse of HandleOf. It turns the number back into a pointer without a check, so handles
// coming from the logic have to pass Knows before they get here.
wxTreeItemId ItemOf(DialogView::TreeItem handle)
{
    return wxTreeItemId(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)));
}

// Null for a row outside the list or a list whose rows hold no client objects. HasClientObjectData
// is asked first because wx asserts when GetClientObject is called on a container without them.
RowData* DataOf(wxItemContainer* list, int row)
{
    if (row < 0 || row >= static_cast<int>(list->GetCount()) || !list->HasClientObjectData())
        return nullptr;
    return dynamic_cast<RowData*>(list->GetClientObject(row));
}

// Gives the row interface shared by drop-down lists and list boxes, or null for other controls. A
// null window is fine too, since dynamic_cast passes null through, so callers hand over Control's
// result unchecked.
wxItemContainer* RowsOf(wxWindow* window)
{
    if (auto* choice = dynamic_cast<wxChoice*>(window))
        return choice;
    return dynamic_cast<wxListBox*>(window);
}

// An absent colour becomes wxNullColour, which stands for no colour of the row's own, not for
// black.
wxColour ColourOf(const std::optional<Rgb>& colour)
{
    return colour ? wxColour(colour->red, colour->green, colour->blue) : wxNullColour;
}

int FormatOf(ColumnAlign align)
{
    switch (align)
    {
    case ColumnAlign::Right:
        return wxLIST_FORMAT_RIGHT;
    case ColumnAlign::Centre:
        return wxLIST_FORMAT_CENTRE;
    default:
        return wxLIST_FORMAT_LEFT;
    }
}
} // namespace

// While one of these lives, OnButton and OnCommand do not forward to the logic. It counts instead
// of setting a flag because guards nest: SetItemText holds one and calls SelectRow, which takes a
// second, so the count goes 1, 2, 1, 0 and the inner end does not open the gate early. It covers
// events sent during its lifetime, not ones queued for later.
class WxDialogView::Quiet
{
  public:
    explicit Quiet(const WxDialogView& view) : m_view(const_cast<WxDialogView&>(view))
    {
        ++m_view.m_quiet;
    }
    ~Quiet() { --m_view.m_quiet; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    WxDialogView& m_view;
};

// Binds the events on the view itself, which has no effect on the window until SetHandler pushes
// the view onto it. Without a handler the view is a plain accessor that sees no events.
WxDialogView::WxDialogView(wxWindow* root, DialogHandler* handler) : m_root(root)
{
    Bind(wxEVT_BUTTON, &WxDialogView::OnButton, this);
    // Which wx event the logic sees as which action. A new entry must be a command event class,
    // since OnCommand takes it as one and other events do not travel up from a child to the root.
    const std::pair<wxEventType, ControlAction> commands[] = {
        {wxEVT_CHECKBOX, ControlAction::Click},
        {wxEVT_RADIOBUTTON, ControlAction::Click},
        {wxEVT_CHOICE, ControlAction::SelectionChange},
        {wxEVT_LISTBOX, ControlAction::SelectionChange},
        {wxEVT_LISTBOX_DCLICK, ControlAction::DoubleClick},
        {wxEVT_TEXT, ControlAction::TextChange},
        {wxEVT_TREE_SEL_CHANGED, ControlAction::SelectionChange},
        {EVT_REPORT_ROW_CLICK, ControlAction::Click},
        {wxEVT_LIST_ITEM_SELECTED, ControlAction::SelectionChange},
        {wxEVT_LIST_ITEM_ACTIVATED, ControlAction::DoubleClick},
        {wxEVT_LIST_ITEM_RIGHT_CLICK, ControlAction::RightClick},
        {wxEVT_LIST_ITEM_CHECKED, ControlAction::RowCheck},
        {wxEVT_LIST_ITEM_UNCHECKED, ControlAction::RowCheck}};
    // The loop's names are structured bindings, so action is copied into the lambda by an explicit
    // initialiser. The type is known at run time only, hence the tag built around it for Bind.
    for (const auto& [type, action] : commands)
        // every one of them a command event, so it comes up from the control
        Bind(wxEventTypeTag<wxCommandEvent>(type),
             [this, action = action](wxCommandEvent& event) { OnCommand(event, action); });
    Bind(wxEVT_CLOSE_WINDOW, &WxDialogView::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &WxDialogView::OnCharHook, this);
    Bind(wxEVT_DESTROY, &WxDialogView::OnDestroy, this);
    SetHandler(handler);
}

// Gives back what the view still holds: its share of the busy cursor and its place in the root's
// handler chain. If the window went first, OnDestroy has already cleared m_pushed and m_root, so
// the dead window is not touched.
WxDialogView::~WxDialogView()
{
    if (m_busy)
        wxEndBusyCursor();
    if (m_pushed && m_root)
        m_root->RemoveEventHandler(this);
}

// The first handler pushes the view; later calls just swap the pointer, so the view is not pushed
// twice. Setting null afterwards leaves the view in the chain: Forward then answers false, and the
// default handling, such as ending the dialog on kIdCancel, still runs.
void WxDialogView::SetHandler(DialogHandler* handler)
{
    m_handler = handler;
    if (handler && !m_pushed && m_root)
    {
        // Being pushed puts the view ahead of the window's own handlers. wx wants pushed handlers
        // removed before the window is gone, which OnDestroy and the destructor see to.
        m_root->PushEventHandler(this);
        m_pushed = true;
    }
}

void WxDialogView::SetMenuPicture(int command, const wxBitmap& picture)
{
    m_menuPictures[command] = picture;
}

// Searches down through nested panels and takes the first match, so a number has to be unique
// below the root. wxID_ANY names no particular control and is refused. The answer is null once the
// root has been destroyed.
wxWindow* WxDialogView::Control(int id) const
{
    if (!m_root || id == wxID_ANY)
        return nullptr;
    return wxWindow::FindWindowById(id, m_root);
}

// The root itself for a dialog, the window around it for a page's panel.
wxTopLevelWindow* WxDialogView::TopLevel() const
{
    return m_root ? dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(m_root)) : nullptr;
}

// ---- events ----

namespace
{
// the top-level windows whose logic is in a handler, innermost last
std::vector<const wxWindow*> g_handling;
} // namespace

// The null test matters because Forward may have recorded a null entry for a view without a
// top-level window, and a null argument would match it.
bool WxDialogView::IsHandling(const wxWindow* topLevel)
{
    return topLevel &&
           std::find(g_handling.begin(), g_handling.end(), topLevel) != g_handling.end();
}

// Passes one event to the logic and tells whether it was handled. Callers such as OnButton go on
// to use the view after false, so logic that lets the view be destroyed has to answer true.
bool WxDialogView::Forward(int id, ControlAction action, int row)
{
    if (!m_handler)
        return false;
    // the window may go while its logic runs: only its address is kept
    g_handling.push_back(TopLevel());
    // The logic may open a modal question here, whose own events run through Forward and push
    // further entries. Those calls return first, so the pop below takes off the entry made by this
    // call. No member is read after this line.
    const bool handled = m_handler->OnControl({id, action, row});
    g_handling.pop_back();
    return handled;
}

void WxDialogView::OnButton(wxCommandEvent& event)
{
    // numberless parts of compound controls (a picker's edit) are no controls of the dialog
    if (m_quiet || event.GetId() <= 0)
    {
        event.Skip();
        return;
    }
    // The logic is asked first. What it leaves unhandled ends the dialog for kIdOk and kIdCancel
    // and otherwise goes on to the window's own handlers.
    const int id = event.GetId();
    if (Forward(id, ControlAction::Click))
        return;
    if (id == kIdOk || id == kIdCancel)
        EndDialog(id);
    else
        event.Skip();
}

void WxDialogView::OnCommand(wxCommandEvent& event, ControlAction action)
{
    // Skipped from the start, so that other handlers still get the event when the view is quiet or
    // the logic declines it. The skip is taken back only after Forward reports it handled.
    event.Skip();
    if (m_quiet || event.GetId() <= 0)
        return;
    // Stays -1 for events that carry no row here, such as a selection change in a list box; the
    // logic can then ask GetSelectedRow. A double click on the third row of a list box gives 2.
    int row = -1;
    const wxEventType type = event.GetEventType();
    if (auto* listEvent = dynamic_cast<wxListEvent*>(&event))
        row = static_cast<int>(listEvent->GetIndex());
    else if (type == EVT_REPORT_ROW_CLICK || type == wxEVT_LISTBOX_DCLICK)
        row = event.GetInt();
    if (Forward(event.GetId(), action, row))
        event.Skip(false);
}

void WxDialogView::OnClose(wxCloseEvent& event)
{
    // Takes over only a close of the root itself that may be refused. A forced close, or a root
    // that is a panel, goes on to the default handling.
    if (event.GetEventObject() != m_root || !event.CanVeto() || !m_root->IsTopLevel())
    {
        event.Skip();
        return;
    }
    // The event is not skipped on this path, so the default close does not run. When the logic
    // handles the click without ending the dialog, the window stays open.
    if (!Forward(kIdCancel, ControlAction::Click))
        EndDialog(kIdCancel);
}

void WxDialogView::OnCharHook(wxKeyEvent& event)
{
    // Keys pressed with a modifier, Shift included, are left to others, so Shift+F1 does not ask
    // for help here.
    if (!m_root || !m_root->IsTopLevel() || event.HasAnyModifiers())
    {
        event.Skip();
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE)
    {
        if (!Forward(kIdCancel, ControlAction::Click))
            EndDialog(kIdCancel);
    }
    else if (event.GetKeyCode() == WXK_F1)
    {
        wxWindow* focus = wxWindow::FindFocus();
        // The help event names the focused control. It carries 0 when the focus is nowhere, in
        // another window or on the dialog itself.
        const bool inside = focus && wxGetTopLevelParent(focus) == m_root && focus != m_root;
        if (!Forward(inside ? focus->GetId() : 0, ControlAction::Help))
            event.Skip();
    }
    else
        event.Skip();
}

void WxDialogView::OnDestroy(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events of child controls come up to this handler as well, so the object is compared
    // with the root. For the root, the view leaves the chain while the window still exists and
    // then drops the pointer, which turns later calls into lookups that find nothing.
    if (event.GetEventObject() == m_root && m_root)
    {
        if (m_pushed)
            m_root->RemoveEventHandler(this);
        m_pushed = false;
        m_root = nullptr;
    }
}

// ---- every control ----

void WxDialogView::SetItemText(int id, const std::string& text)
{
    // What the text does depends on the control: an edit takes it as content, a list selects the
    // row that carries it, and other controls show it as their label.
    wxWindow* window = Control(id);
    if (!window)
        return;
    Quiet quiet(*this);
    const wxString value = ToWx(text);
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
    {
        edit->ChangeValue(value);
        // no change event: the arrows beside it learn the number here
        if (BuddySpin* spin = BuddySpin::Of(edit))
            spin->FollowBuddy();
    }
    else if (wxItemContainer* rows = RowsOf(window))
    {
        // The match is exact, case included. Without one the present selection stays as it is.
        if (const int row = rows->FindString(value, true); row != wxNOT_FOUND)
            SelectRow(id, row);
    }
    else if (auto* report = dynamic_cast<ReportList*>(window))
    {
        // Compares the first column only and stops at the first equal row, so of several equal
        // rows the topmost is selected.
        for (long row = 0; row < report->GetItemCount(); ++row)
            if (report->GetCell(row, 0) == value)
            {
                SelectRow(id, static_cast<int>(row));
                break;
            }
    }
    else if (auto* label = dynamic_cast<wxStaticTextBase*>(window))
    {
        // a text of the program, not a control's name: "&" is shown as it is
        label->SetLabelText(value);
        // a longer text must not be cut off by the size the label had
        if (window->GetParent())
            window->GetParent()->Layout();
    }
    else
        window->SetLabel(value);
}

// The counterpart of SetItemText: a list answers with the text of its selected row, or an empty
// text without a selection. For static text the "&" escaping is undone, so "R & D" written there
// reads back as "R & D" and not as "R && D".
std::string WxDialogView::GetItemText(int id) const
{
    wxWindow* window = Control(id);
    if (!window)
        return {};
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
        return FromWx(edit->GetValue());
    if (auto* choice = dynamic_cast<wxChoice*>(window))
        return FromWx(choice->GetStringSelection());
    if (auto* list = dynamic_cast<wxListBox*>(window))
        return FromWx(list->GetStringSelection());
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        const std::vector<long> rows = report->GetSelectedRows();
        return rows.empty() ? std::string() : FromWx(report->GetCell(rows.front(), 0));
    }
    if (auto* label = dynamic_cast<wxStaticTextBase*>(window))
        return FromWx(label->GetLabelText());
    return FromWx(window->GetLabel());
}

void WxDialogView::EnableItem(int id, bool enable)
{
    if (wxWindow* window = Control(id))
        window->Enable(enable);
}

bool WxDialogView::IsItemEnabled(int id) const
{
    const wxWindow* window = Control(id);
    // The control's own state, whatever its parents are. While a parent is disabled, a control
    // that was not disabled itself still counts as enabled.
    return window && window->IsThisEnabled();
}

void WxDialogView::ShowItem(int id, bool show)
{
    if (wxWindow* window = Control(id))
        window->Show(show);
}

bool WxDialogView::IsItemShown(int id) const
{
    const wxWindow* window = Control(id);
    // This too is the control's own flag: on a page that is hidden at the moment, a control can
    // still count as shown.
    return window && window->IsShown();
}

void WxDialogView::SetFocus(int id)
{
    wxWindow* window = Control(id);
    if (!window)
        return;
    window->SetFocus();
    // With the whole text selected, typing replaces the old content.
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
        edit->SelectAll();
}

void WxDialogView::SetToolTip(int id, const std::string& text)
{
    wxWindow* window = Control(id);
    if (!window)
        return;
    if (text.empty())
        window->UnsetToolTip();
    else
        window->SetToolTip(ToWx(text));
}

// Checking a radio button also clears the others of its group. Controls of other kinds are left
// alone, and IsChecked answers false for them.
void WxDialogView::SetCheck(int id, bool checked)
{
    Quiet quiet(*this);
    if (auto* box = Find<wxCheckBox>(id))
        box->SetValue(checked);
    else if (auto* radio = Find<wxRadioButton>(id))
        radio->SetValue(checked);
}

bool WxDialogView::IsChecked(int id) const
{
    if (auto* box = Find<wxCheckBox>(id))
        return box->GetValue();
    if (auto* radio = Find<wxRadioButton>(id))
        return radio->GetValue();
    return false;
}

void WxDialogView::SetDefaultButton(int id)
{
    if (auto* button = Find<wxButton>(id))
        button->SetDefault();
}

void WxDialogView::SetLinkAddress(int id, const std::string& url)
{
    if (auto* link = Find<LinkLabel>(id))
        link->SetUrl(url);
}

// ---- the window ----

void WxDialogView::SetCaption(const std::string& text)
{
    if (wxTopLevelWindow* window = TopLevel())
        window->SetTitle(ToWx(text));
}

void WxDialogView::SetWaitCursor(bool wait)
{
    // wx counts nested busy cursors, so a second begin would need a second end. Ignoring repeated
    // calls keeps this view's share at one at most, which the destructor can return.
    if (wait == m_busy)
        return;
    m_busy = wait;
    if (wait)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

void WxDialogView::BringToFront()
{
    if (wxTopLevelWindow* window = TopLevel())
        window->Raise();
}

// Ends the whole top-level window, also when the view's root is a page inside it. For a modal
// dialog the code becomes the result of ShowModal, and whoever ran the dialog keeps it.
void WxDialogView::EndDialog(int code)
{
    wxTopLevelWindow* window = TopLevel();
    if (!window)
        return;
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal())
        dialog->EndModal(code);
    else
    {
        if (dialog)
            dialog->SetReturnCode(code);
        // For a top-level window wx normally puts the deletion off until idle time, so the event
        // handler that led here can still finish.
        window->Destroy();
    }
}

int WxDialogView::PopupRowMenu(int id, int row, const std::vector<MenuEntry>& entries)
{
    auto* list = Find<ReportList>(id);
    if (!list || entries.empty())
        return 0;
    wxMenu menu;
    for (const MenuEntry& entry : entries)
    {
        // Command 0 marks a separator. It is also the answer for "nothing picked", so a real entry
        // needs another number.
        if (entry.command == 0)
        {
            menu.AppendSeparator();
            continue;
        }
        // The menu owns the item after Append and deletes it when the menu goes out of scope.
        auto* item = new wxMenuItem(&menu, ToMenuItemId(entry.command), ToWx(entry.text));
        if (const auto picture = m_menuPictures.find(entry.command);
            picture != m_menuPictures.end())
            item->SetBitmap(picture->second);
        menu.Append(item);
    }
    // under the middle of the row's image, or of the list's top when the row
    // is not there
    wxPoint place(list->GetClientSize().x / 2, 0);
    wxRect rect;
    // An image at x 4 and y 20, 16 pixels wide and high, puts the menu at x 12 and y 35.
    if (row >= 0 && row < list->GetItemCount() && list->GetItemRect(row, rect, wxLIST_RECT_ICON))
        place = wxPoint(rect.x + rect.width / 2, rect.GetBottom());
    // Blocks until the user picks an entry or closes the menu. The menu's own ids are turned back
    // into commands below.
    const int picked = list->GetPopupMenuSelectionFromUser(menu, place);
    return picked == wxID_NONE ? 0 : FromMenuItemId(picked);
}

// ---- lists ----

int WxDialogView::InsertRow(int id, int row, const std::vector<std::string>& cells, int image)
{
    // Returns where the row really ended up, or -1 for a control without rows. Callers must use
    // that index for SetRowData and the like. Drop-down lists and list boxes take the first cell
    // only and ignore the image.
    wxWindow* window = Control(id);
    Quiet quiet(*this);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        std::vector<wxString> texts;
        for (const std::string& cell : cells)
            texts.push_back(ToWx(cell));
        return static_cast<int>(report->InsertRow(row, texts, image));
    }
    wxItemContainer* rows = RowsOf(window);
    if (!rows)
        return -1;
    const wxString text = ToWx(cells.empty() ? std::string() : cells.front());
    const int count = static_cast<int>(rows->GetCount());
    // A sorted list box chooses the place itself and the requested row is ignored. Elsewhere a row
    // out of range is appended: with 3 rows, both -1 and 7 become 3.
    int index;
    if (auto* sorted = dynamic_cast<SortedListBox*>(window))
        index = sorted->InsertSorted(text);
    else
        index = rows->Insert(text, row < 0 || row > count ? count : row);
    // The row gets its holder at once, because SetRowData and SetRowKey write into an existing one
    // and do not create it. The container owns it and deletes it with the row.
    rows->SetClientObject(index, new RowData);
    return index;
}

void WxDialogView::DeleteRow(int id, int row)
{
    wxWindow* window = Control(id);
    Quiet quiet(*this);
    if (auto* report = dynamic_cast<ReportList*>(window))
        report->DeleteRow(row);
    else if (wxItemContainer* rows = RowsOf(window);
             rows && row >= 0 && row < static_cast<int>(rows->GetCount()))
        rows->Delete(row);
}

void WxDialogView::DeleteAllRows(int id)
{
    wxWindow* window = Control(id);
    Quiet quiet(*this);
    if (auto* report = dynamic_cast<ReportList*>(window))
        report->DeleteAllRows();
    else if (wxItemContainer* rows = RowsOf(window))
        rows->Clear();
}

int WxDialogView::GetRowCount(int id) const
{
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
        return report->GetItemCount();
    wxItemContainer* rows = RowsOf(window);
    return rows ? static_cast<int>(rows->GetCount()) : 0;
}

void WxDialogView::SetRowText(int id, int row, int column, const std::string& text)
{
    // Drop-down lists and list boxes have one column, so a text for another column is dropped.
    wxWindow* window = Control(id);
    Quiet quiet(*this);
    if (auto* report = dynamic_cast<ReportList*>(window))
        report->SetCell(row, column, ToWx(text));
    else if (wxItemContainer* rows = RowsOf(window);
             rows && column == 0 && row >= 0 && row < static_cast<int>(rows->GetCount()))
        rows->SetString(row, ToWx(text));
}

std::string WxDialogView::GetRowText(int id, int row, int column) const
{
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
        return FromWx(report->GetCell(row, column));
    wxItemContainer* rows = RowsOf(window);
    if (!rows || column != 0 || row < 0 || row >= static_cast<int>(rows->GetCount()))
        return {};
    return FromWx(rows->GetString(row));
}

void WxDialogView::SetRowData(int id, int row, int64_t data)
{
    // A row that does not exist, or that has no holder, is passed over silently; SetRowKey works
    // the same way.
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        if (ReportList::RowExtra* extra = report->Extra(row))
            extra->data = data;
    }
    else if (wxItemContainer* rows = RowsOf(window))
        if (RowData* extra = DataOf(rows, row))
            extra->data = data;
}

int64_t WxDialogView::GetRowData(int id, int row) const
{
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        const ReportList::RowExtra* extra = report->Extra(row);
        return extra ? extra->data : 0;
    }
    wxItemContainer* rows = RowsOf(window);
    const RowData* extra = rows ? DataOf(rows, row) : nullptr;
    return extra ? extra->data : 0;
}

void WxDialogView::SetRowKey(int id, int row, const std::string& key)
{
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        if (ReportList::RowExtra* extra = report->Extra(row))
            extra->key = key;
    }
    else if (wxItemContainer* rows = RowsOf(window))
        if (RowData* extra = DataOf(rows, row))
            extra->key = key;
}

std::string WxDialogView::GetRowKey(int id, int row) const
{
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        const ReportList::RowExtra* extra = report->Extra(row);
        return extra ? extra->key : std::string();
    }
    wxItemContainer* rows = RowsOf(window);
    const RowData* extra = rows ? DataOf(rows, row) : nullptr;
    return extra ? extra->key : std::string();
}

// The first of the selected rows, or -1 without a selection.
int WxDialogView::GetSelectedRow(int id) const
{
    const std::vector<int> rows = GetSelectedRows(id);
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> WxDialogView::GetSelectedRows(int id) const
{
    wxWindow* window = Control(id);
    std::vector<int> selected;
    if (auto* report = dynamic_cast<ReportList*>(window))
        for (long row : report->GetSelectedRows())
            selected.push_back(static_cast<int>(row));
    else if (auto* list = dynamic_cast<wxListBox*>(window))
    {
        wxArrayInt rows;
        list->GetSelections(rows);
        selected.assign(rows.begin(), rows.end());
        // wx does not promise an order for the selections of a list box, so they are sorted to
        // give callers ascending rows.
        std::sort(selected.begin(), selected.end());
    }
    else if (auto* choice = dynamic_cast<wxChoice*>(window); choice && choice->GetSelection() >= 0)
        selected.push_back(choice->GetSelection());
    return selected;
}

// Replaces the selection instead of adding to it. A row out of range, such as -1, therefore just
// clears it.
void WxDialogView::SelectRow(int id, int row)
{
    wxWindow* window = Control(id);
    Quiet quiet(*this);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        // A list that allows several selected rows would keep the old ones, so they are cleared
        // one by one first. The new row also gets the focus, so that the arrow keys go on from
        // there.
        for (long selected : report->GetSelectedRows())
            report->SetItemState(selected, 0, wxLIST_STATE_SELECTED);
        if (row >= 0 && row < report->GetItemCount())
            report->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    else if (auto* list = dynamic_cast<wxListBox*>(window))
    {
        list->SetSelection(wxNOT_FOUND);
        if (row >= 0 && row < static_cast<int>(list->GetCount()))
            list->SetSelection(row);
    }
    else if (auto* choice = dynamic_cast<wxChoice*>(window))
        choice->SetSelection(row >= 0 && row < static_cast<int>(choice->GetCount()) ? row
                                                                                    : wxNOT_FOUND);
}

void WxDialogView::EnsureRowVisible(int id, int row)
{
    // A drop-down list has no rows to scroll to, so nothing happens for it.
    wxWindow* window = Control(id);
    if (auto* report = dynamic_cast<ReportList*>(window))
    {
        if (row >= 0 && row < report->GetItemCount())
            report->EnsureVisible(row);
    }
    else if (auto* list = dynamic_cast<wxListBox*>(window);
             list && row >= 0 && row < static_cast<int>(list->GetCount()))
        list->EnsureVisible(row);
}

// ---- list views ----

void WxDialogView::InsertColumn(int id, int column, const std::string& heading, int width,
                                ColumnAlign align)
{
    if (auto* report = Find<ReportList>(id))
    {
        // A column out of range goes to the end: with 2 columns, both -1 and 5 become 2. The width
        // comes in dialog pixels and is converted by the list, as in SetColumnWidth.
        const int count = report->GetColumnCount();
        report->InsertColumn(column < 0 || column > count ? count : column, ToWx(heading),
                             FormatOf(align), report->FromDialogPixels(width));
    }
}

int WxDialogView::GetColumnWidth(int id, int column) const
{
    auto* report = Find<ReportList>(id);
    if (!report || column < 0 || column >= report->GetColumnCount())
        return 0;
    return report->ToDialogPixels(report->GetColumnWidth(column));
}

void WxDialogView::SetColumnWidth(int id, int column, int width)
{
    if (auto* report = Find<ReportList>(id);
        report && column >= 0 && column < report->GetColumnCount())
        report->SetColumnWidth(column, report->FromDialogPixels(width));
}

int WxDialogView::GetTextWidth(int id, const std::string& text) const
{
    wxWindow* window = Control(id);
    if (!window)
        return 0;
    // For a report list the result is in the same measure that SetColumnWidth takes, so it can be
    // passed on to fit a column to a text. Other controls answer in plain window pixels.
    const int width = window->GetTextExtent(ToWx(text)).x;
    auto* report = dynamic_cast<ReportList*>(window);
    return report ? report->ToDialogPixels(width) : width;
}

void WxDialogView::SetRowImage(int id, int row, int image)
{
    if (auto* report = Find<ReportList>(id))
        report->SetRowImage(row, image);
}

int WxDialogView::GetRowImage(int id, int row) const
{
    auto* report = Find<ReportList>(id);
    return report ? report->GetRowImage(row) : -1;
}

void WxDialogView::SetRowChecked(int id, int row, bool checked)
{
    // Checking a row in code raises the same event as a click of the user, which would otherwise
    // come back to the logic as a RowCheck.
    Quiet quiet(*this);
    if (auto* report = Find<ReportList>(id); report && row >= 0 && row < report->GetItemCount())
        report->CheckItem(row, checked);
}

bool WxDialogView::IsRowChecked(int id, int row) const
{
    auto* report = Find<ReportList>(id);
    return report && row >= 0 && row < report->GetItemCount() && report->IsItemChecked(row);
}

void WxDialogView::SetRowColours(int id, int row, std::optional<Rgb> text,
                                 std::optional<Rgb> background)
{
    auto* report = Find<ReportList>(id);
    if (!report || row < 0 || row >= report->GetItemCount())
        return;
    report->SetItemTextColour(row, ColourOf(text));
    report->SetItemBackgroundColour(row, ColourOf(background));
}

void WxDialogView::SetRowTip(int id, int row, const std::string& tip)
{
    // The tip is merely stored with the row here; a row that is not there is ignored.
    if (auto* report = Find<ReportList>(id))
        if (ReportList::RowExtra* extra = report->Extra(row))
            extra->tip = ToWx(tip);
}

// ---- tree ----

bool WxDialogView::Knows(int id, TreeItem item) const
{
    // Handles are addresses in disguise, and wx would follow one that is no longer valid. They are
    // kept per control, so a handle from one tree is not accepted for another.
    const auto items = m_treeItems.find(id);
    return items != m_treeItems.end() && items->second.count(item) != 0;
}

// Removes the handles of an item and everything below it, children first: an item with two
// childless children takes out three. It has to run before the tree deletes the item, as the
// children cannot be listed afterwards.
void WxDialogView::Forget(int id, wxTreeCtrl* tree, const wxTreeItemId& item)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
        Forget(id, tree, child);
    m_treeItems[id].erase(HandleOf(item));
}

// Adds an item and records its handle. The answer is 0, with no item added, when there is no such
// tree, the parent is unknown or the item to follow is not a child of that parent.
DialogView::TreeItem WxDialogView::InsertTreeItem(int id, TreeItem parent, TreeItem after,
                                                  const std::string& text, int64_t data)
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree || (parent != kTreeRoot && !Knows(id, parent)))
        return 0;
    Quiet quiet(*this);
    wxTreeItemId parentItem = parent == kTreeRoot ? tree->GetRootItem() : ItemOf(parent);
    // The tree's single root is made, without text, at the first top-level insertion. It is not
    // recorded as a handle, so the logic does not get to see it.
    if (!parentItem.IsOk())
        parentItem = tree->AddRoot(wxString());
    // Stays invalid unless one of three places applies: last under the parent, first under it, or
    // right behind a known sibling.
    wxTreeItemId item;
    if (after == kTreeLast)
        item = tree->AppendItem(parentItem, ToWx(text), -1, -1, new TreeData(data));
    else if (after == kTreeRoot)
        item = tree->InsertItem(parentItem, size_t(0), ToWx(text), -1, -1, new TreeData(data));
    else if (Knows(id, after) && tree->GetItemParent(ItemOf(after)) == parentItem)
        item = tree->InsertItem(parentItem, ItemOf(after), ToWx(text), -1, -1, new TreeData(data));
    if (!item.IsOk())
        return 0;
    m_treeItems[id].insert(HandleOf(item));
    return HandleOf(item);
}

void WxDialogView::DeleteTreeItem(int id, TreeItem item)
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree || !Knows(id, item))
        return;
    Quiet quiet(*this);
    // The order matters: Forget walks the children through the tree, so they must still be there.
    Forget(id, tree, ItemOf(item));
    tree->Delete(ItemOf(item));
}

void WxDialogView::DeleteAllTreeItems(int id)
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree)
        return;
    Quiet quiet(*this);
    // The root itself stays and is used again by the next InsertTreeItem. Dropping the control's
    // whole handle set below makes the old handles unknown in one step.
    if (tree->GetRootItem().IsOk())
        tree->DeleteChildren(tree->GetRootItem());
    m_treeItems.erase(id);
}

std::string WxDialogView::GetTreeItemText(int id, TreeItem item) const
{
    auto* tree = Find<wxTreeCtrl>(id);
    return tree && Knows(id, item) ? FromWx(tree->GetItemText(ItemOf(item))) : std::string();
}

int64_t WxDialogView::GetTreeItemData(int id, TreeItem item) const
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree || !Knows(id, item))
        return 0;
    auto* data = dynamic_cast<TreeData*>(tree->GetItemData(ItemOf(item)));
    return data ? data->data : 0;
}

DialogView::TreeItem WxDialogView::GetSelectedTreeItem(int id) const
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree)
        return 0;
    const wxTreeItemId selected = tree->GetSelection();
    // An item this view did not insert, the tree's root among them, counts as no selection.
    return selected.IsOk() && Knows(id, HandleOf(selected)) ? HandleOf(selected) : 0;
}

void WxDialogView::SelectTreeItem(int id, TreeItem item)
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree || !Knows(id, item))
        return;
    // Selecting in code raises the selection event too, so without the guard the logic would be
    // told of its own choice.
    Quiet quiet(*this);
    tree->SelectItem(ItemOf(item));
}

void WxDialogView::ExpandTreeItem(int id, TreeItem item, bool expand)
{
    auto* tree = Find<wxTreeCtrl>(id);
    if (!tree || !Knows(id, item))
        return;
    Quiet quiet(*this);
    if (expand)
        tree->Expand(ItemOf(item));
    else
        tree->Collapse(ItemOf(item));
}

// ---- spin controls ----

void WxDialogView::SetSpinRange(int id, int low, int high)
{
    if (auto* spin = Find<BuddySpin>(id))
        spin->SetSpinRange(low, high);
}

void WxDialogView::SetSpinPos(int id, int pos)
{
    Quiet quiet(*this);
    if (auto* spin = Find<BuddySpin>(id))
        spin->SetPosition(pos);
}

int WxDialogView::GetSpinPos(int id) const
{
    auto* spin = Find<BuddySpin>(id);
    return spin ? spin->GetPosition() : 0;
}

// ---- date and time pickers ----

void WxDialogView::SetDateTime(int id, double value)
{
    Quiet quiet(*this);
    const DateParts parts = SplitDate(value);
    // A date picker takes the day part of the value and a time picker the time part; the rest is
    // dropped. wxDateTime counts months from 0, so March goes in as 2.
    if (auto* date = Find<wxDatePickerCtrl>(id))
        date->SetValue(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(parts.day),
                                  static_cast<wxDateTime::Month>(parts.month - 1), parts.year));
    else if (auto* time = Find<wxTimePickerCtrl>(id))
        time->SetTime(parts.hour, parts.minute, parts.second);
}

double WxDialogView::GetDateTime(int id) const
{
    if (auto* date = Find<wxDatePickerCtrl>(id))
    {
        const wxDateTime value = date->GetValue();
        if (!value.IsValid())
            return 0.0;
        // The month is shifted back to a count from 1: January comes as 0 and leaves as 1.
        return MakeDate(value.GetYear(), static_cast<int>(value.GetMonth()) + 1, value.GetDay());
    }
    if (auto* time = Find<wxTimePickerCtrl>(id))
    {
        int hour = 0;
        int minute = 0;
        int second = 0;
        if (!time->GetTime(&hour, &minute, &second))
            return 0.0;
        // A time picker knows no day, so a fixed one is filled in. The day given to SetDateTime
        // does not come back, and callers should read just the time part.
        return MakeDate(1899, 12, 30, hour, minute, second);
    }
    return 0.0;
}

// ---- progress bars ----

void WxDialogView::SetProgressRange(int id, int range)
{
    if (auto* gauge = Find<wxGauge>(id))
    {
        // The range is kept at 1 or more, so 0 becomes 1. The position is then pulled inside the
        // new range: at position 80, a change from 100 to 50 leaves it at 50.
        gauge->SetRange(std::max(range, 1));
        gauge->SetValue(std::min(gauge->GetValue(), gauge->GetRange()));
    }
}

void WxDialogView::SetProgressPos(int id, int pos)
{
    if (auto* gauge = Find<wxGauge>(id))
        gauge->SetValue(std::clamp(pos, 0, gauge->GetRange()));
}

int WxDialogView::GetProgressPos(int id) const
{
    auto* gauge = Find<wxGauge>(id);
    return gauge ? gauge->GetValue() : 0;
}
} // namespace platform
