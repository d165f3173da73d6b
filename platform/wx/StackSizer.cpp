/*
 * Gives stacked items one shared area: CalcMin takes the largest width and the largest height
 * separately, so items of 80x20 and 60x30 need 80x30, and RepositionChildren puts them at the same
 * corner.
 */
#include "platform/wx/StackSizer.h"

#include <algorithm>

namespace platform
{
wxSize StackSizer::CalcMin()
{
    wxSize least(0, 0);
    for (wxSizerItem* item : GetChildren())
    {
        if (!item->IsShown())
            continue;
        // Refreshes the minimum that the next call reads.
        item->CalcMin();
        const wxSize size = item->GetMinSizeWithBorder();
        least.x = std::max(least.x, size.x);
        least.y = std::max(least.y, size.y);
    }
    return least;
}

void StackSizer::RepositionChildren(const wxSize&)
{
    for (wxSizerItem* item : GetChildren())
    {
        if (!item->IsShown())
            continue;
        const wxSize size = (item->GetFlag() & wxEXPAND) ? m_size : item->GetMinSizeWithBorder();
        item->SetDimension(m_position, size);
    }
}
} // namespace platform
