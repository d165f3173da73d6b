#include "platform/wx/SortedListBox.h"

#include "platform/loop/DialogView.h"
#include "platform/wx/WxText.h"

namespace platform
{
SortedListBox::SortedListBox(wxWindow* parent, int id, long style)
    : wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, style & ~wxLB_SORT)
{
}

int SortedListBox::InsertSorted(const wxString& text)
{
    const std::string key = FromWx(text);
    // after the last row that does not come after it, as equal rows keep
    // the order they came in
    int low = 0;
    int high = static_cast<int>(GetCount());
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (ListTextBefore(key, FromWx(GetString(middle))))
            high = middle;
        else
            low = middle + 1;
    }
    return Insert(text, low);
}
} // namespace platform
