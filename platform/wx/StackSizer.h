#pragma once
#include <wx/sizer.h>

namespace platform
{
// Lays its items one over the other at the same place, as a dialog's pages
// share one area: the size is that of the largest item, an item with
// wxEXPAND fills it, any other keeps its own size at the top left. Hidden
// items count as well when they reserve their space.
class StackSizer : public wxSizer
{
  public:
    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;
};
} // namespace platform
