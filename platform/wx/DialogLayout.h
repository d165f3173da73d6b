#pragma once
#include <wx/window.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class wxBitmap;
class wxButton;
class wxCheckBox;
class wxSizer;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace platform
{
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
// 1 and button 2 with 2, as the dialogs' result codes are numbered.
class DialogLayout
{
  public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    // the space between controls and around the dialog's edge, in pixels
    static constexpr int kGap = 6;

    explicit DialogLayout(wxWindow* parent);

    wxWindow* Parent() const { return m_parent; }

    DialogLayout& Row(int proportion = 0);
    DialogLayout& Column(int proportion = 0);
    DialogLayout& Group(const std::string& title, int proportion = 0);
    // Closes the innermost open row, column or group.
    DialogLayout& End();

    // Adds a window made elsewhere (a list, a custom control) to the open sizer.
    DialogLayout& Add(wxWindow* window, int proportion = 0, int flags = wxEXPAND);
    DialogLayout& Space(int pixels);
    DialogLayout& Stretch();

    wxStaticText* Label(int id, const std::string& text, int proportion = 0);
    wxButton* Button(int id, const std::string& text);
    wxCheckBox* Check(int id, const std::string& text);
    wxTextCtrl* Edit(int id, const std::string& text = {}, long style = 0, int proportion = 0);
    wxStaticBitmap* Picture(int id, const wxBitmap& bitmap);

    // The dialog's own buttons in one row at the bottom right; the first is
    // the default button.
    void Buttons(std::initializer_list<std::pair<int, std::string>> buttons);

    // Sets the sizer, fits the window to it and centres a top-level window.
    void Finish();

  private:
    wxSizer* Open() const { return m_open.back(); }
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
