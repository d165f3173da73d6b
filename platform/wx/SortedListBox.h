#pragma once
#include <wx/listbox.h>

#include <string>

namespace platform
{
// A list box that keeps its rows in the program's list order
// (platform::ListTextBefore), which puts an umlaut beside its plain letter.
class SortedListBox : public wxListBox
{
  public:
    SortedListBox(wxWindow* parent, int id, long style);

    // The row's text in its place; answers its index.
    int InsertSorted(const wxString& text);
};
} // namespace platform
