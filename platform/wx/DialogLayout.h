#pragma once
#include <wx/window.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class wxBitmap;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDatePickerCtrl;
class wxGauge;
class wxImageList;
class wxListBox;
class wxRadioButton;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxTimePickerCtrl;
class wxTreeCtrl;

namespace platform
{
class BuddySpin;
class LinkLabel;
class ReportList;
class WrapLabel;

// Builds the layout of a code-made dialog with sizers. Controls are created
// with the numbers their dialog's description gives them, so handlers and
// tests find them by number (FindControl); texts come in Windows-1252.
//
//   DialogLayout layout(this);
//   layout.Row().Label(1093, "Version 3.0").End();
//   layout.Buttons({{1, "OK"}});
//   layout.Finish();
//
// Rows lay out left to right, columns and groups (a titled frame) top to
// bottom; the layout itself is a column. A dialog's button 1 ends it with
// 1 and button 2 with 2, as the dialogs' result codes are numbered, unless
// its view's logic takes the click (WxDialogView).
//
// A hidden control keeps its place, as in a dialog drawn with fixed places:
// hiding or showing one never moves the others. Controls that stand in one
// place by turns (the pages of a dialog, one of two buttons) go into a stack.
// The creators answer the control, which a dialog may size
// (SetMinSize), disable or hide before it shows.
class DialogLayout
{
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    // the space between controls and around the dialog's edge, in pixels
    static constexpr int kGap = 6;
    // the title bar's room beside the caption: the window's icon, its three
    // buttons and their spacing
    static constexpr int kCaptionFrame = 110;
    // ListBox styles
    static constexpr unsigned kMultipleSelection = 1;
    static constexpr unsigned kSorted = 2;

    explicit DialogLayout(wxWindow* parent);

    wxWindow* Parent() const { return m_parent; }

    DialogLayout& Row(int proportion = 0);
    DialogLayout& Column(int proportion = 0);
    // A titled frame; its box carries the id, so it can be hidden and shown.
    DialogLayout& Group(const std::string& title, int proportion = 0, int id = wxID_ANY);
    // Items one over the other in one place (StackSizer), as large as the largest.
    DialogLayout& Stack(int proportion = 0);
    // Closes the innermost open row, column or group.
    DialogLayout& End();

    // Adds a window made elsewhere (a list, a custom control) to the open sizer.
    DialogLayout& Add(wxWindow* window, int proportion = 0, int flags = wxEXPAND);
    DialogLayout& Space(int pixels);
    DialogLayout& Stretch();

    wxStaticText* Label(int id, const std::string& text, int proportion = 0);
    // A text broken into lines at width pixels, also when the program changes it.
    WrapLabel* Paragraph(int id, const std::string& text, int width);
    wxButton* Button(int id, const std::string& text);
    wxCheckBox* Check(int id, const std::string& text);
    // The first radio button of a group starts it; checking one of a group
    // clears the others.
    wxRadioButton* Radio(int id, const std::string& text, bool firstOfGroup = false);
    wxTextCtrl* Edit(int id, const std::string& text = {}, long style = 0, int proportion = 0);
    wxTextCtrl* Password(int id, int proportion = 0);
    // Takes digits only.
    wxTextCtrl* Number(int id, const std::string& text = {}, int proportion = 0);
    // A read-only text of several lines, lines high.
    wxTextCtrl* Notes(int id, const std::string& text, int lines, int proportion = 0);
    // A drop-down list to pick a row from (no typing).
    wxChoice* DropDown(int id, int proportion = 0);
    wxListBox* ListBox(int id, unsigned style = 0, int proportion = 1);
    // A list view in report form (ReportList::Style); the images, when given,
    // are its rows' small pictures and the list owns them.
    ReportList* ListView(int id, unsigned style, wxImageList* images = nullptr, int proportion = 1);
    // A tree whose top items stand at the left edge (its root is not shown).
    wxTreeCtrl* Tree(int id, int proportion = 1);
    // A digits-only edit with the spin arrows beside it, in one row; the
    // spin's id is the one a view's spin calls take.
    BuddySpin* Spin(int editId, int spinId, int low, int high);
    wxDatePickerCtrl* DatePicker(int id);
    wxTimePickerCtrl* TimePicker(int id);
    wxGauge* Progress(int id, int proportion = 0);
    LinkLabel* Link(int id, const std::string& text, const std::string& url);
    wxStaticBitmap* Picture(int id, const wxBitmap& bitmap);

    // The dialog's own buttons in one row at the bottom right; the first is
    // the default button.
    void Buttons(std::initializer_list<std::pair<int, std::string>> buttons);

    // Sets the sizer, fits the window to it and centres a top-level window,
    // which is made at least as wide as its caption needs.
    void Finish();
    // The width a top-level window needs to show its caption whole in the
    // window manager's title bar.
    static int CaptionWidth(wxWindow* window);

  private:
    wxSizer* Open() const { return m_open.back(); }
    bool InRow() const;
    // Adds a control of fixed height: centred beside its neighbours in a row.
    void AddLine(wxWindow* window, int proportion, int flags = 0);
    DialogLayout& Push(wxSizer* sizer, int proportion);
    int FlagsOfOpen(int flags) const;

    wxWindow* m_parent;
    wxSizer* m_root;
    std::vector<wxSizer*> m_open;
};

// The control of a window by its number; nullptr when there is none or it
// is of another kind.
template <class T> T* FindControl(wxWindow* parent, int id)
{
    return dynamic_cast<T*>(wxWindow::FindWindowById(id, parent));
}
} // namespace platform
