/*
 * Offers one set of row calls over a report list, whether the control keeps the texts itself or,
 * in virtual mode, asks for them from m_rows. m_extras runs parallel to the rows in both modes and
 * holds the tooltips, so rows have to be added and removed through InsertRow, DeleteRow and
 * DeleteAllRows or the indexes drift apart. Columns must exist before the first row. Once
 * KeepColumnsInSight has been called, size and column changes queue a fit of the columns to the
 * window, and mouse events are turned into row clicks and tooltips.
 */
#include "platform/wx/ReportList.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace platform
{
// Carries the clicked row in GetInt(), or -1 for a click beside the rows.
wxDEFINE_EVENT(EVT_REPORT_ROW_CLICK, wxCommandEvent);

namespace
{
long ListStyle(unsigned style)
{
    long flags = wxLC_REPORT | wxBORDER_SUNKEN;
    if (style & ReportList::kSingleSelection)
        flags |= wxLC_SINGLE_SEL;
    if (style & ReportList::kGridLines)
        flags |= wxLC_HRULES | wxLC_VRULES;
    if (style & ReportList::kNoHeader)
        flags |= wxLC_NO_HEADER;
    if (style & ReportList::kVirtual)
        flags |= wxLC_VIRTUAL;
    return flags;
}
} // namespace

ReportList::ReportList(wxWindow* parent, int id, unsigned style)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, ListStyle(style))
{
    if (style & kCheckBoxes)
        EnableCheckBoxes(true);
    // the rows' own window hands its mouse events to the list first, with
    // its own coordinates
    Bind(wxEVT_LEFT_UP, &ReportList::OnLeftUp, this);
    Bind(wxEVT_MOTION, &ReportList::OnMotion, this);
}

// Returns the index the row ended up at, or -1 if there is no column yet or the control refuses
// the row. An index out of range appends: with three rows, both -1 and 9 give row 3.
long ReportList::InsertRow(long row, const std::vector<wxString>& cells, int image)
{
    const int columns = GetColumnCount();
    if (columns == 0)
        return -1;
    const long count = GetItemCount();
    if (row < 0 || row > count)
        row = count;
    if (IsVirtual())
    {
        Row stored{cells, image};
        // The row is padded or cut to the column count: two cells in a list of four columns get
        // two empty ones behind them.
        stored.cells.resize(static_cast<size_t>(columns));
        m_rows.insert(m_rows.begin() + row, std::move(stored));
        m_extras.insert(m_extras.begin() + row, RowExtra());
        // The row is stored before the count is raised, as the control may then ask for its text
        // at once.
        SetItemCount(static_cast<long>(m_rows.size()));
        // Rows behind the inserted one now show other contents and are redrawn with it; an
        // appended row moves no others.
        if (row + 1 < static_cast<long>(m_rows.size()))
            RefreshItems(row, static_cast<long>(m_rows.size()) - 1);
        return row;
    }
    row = InsertItem(row, cells.empty() ? wxString() : cells[0], image);
    if (row < 0)
        return -1;
    // The extra entry is added after the control has accepted the row, so a failed insert leaves
    // both in step.
    m_extras.insert(m_extras.begin() + row, RowExtra());
    for (size_t column = 1; column < cells.size() && static_cast<int>(column) < columns; ++column)
        SetItem(row, static_cast<int>(column), cells[column]);
    return row;
}

void ReportList::DeleteRow(long row)
{
    if (row < 0 || row >= GetItemCount())
        return;
    m_extras.erase(m_extras.begin() + row);
    // Another row may now have this index, so the next mouse movement must set the tooltip anew.
    m_tipRow = -1;
    if (!IsVirtual())
    {
        DeleteItem(row);
        return;
    }
    // the selection moves with the rows behind the deleted one
    std::vector<long> selected = GetSelectedRows();
    // A virtual list keeps its selection by index, not by content. It is cleared while the old
    // indexes still hold and set again after the removal: with 2, 5 and 7 selected, deleting row 5
    // leaves 2 and 6 selected.
    for (long other : selected)
        SetItemState(other, 0, wxLIST_STATE_SELECTED);
    m_rows.erase(m_rows.begin() + row);
    SetItemCount(static_cast<long>(m_rows.size()));
    for (long other : selected)
        if (other != row)
            SetItemState(other > row ? other - 1 : other, wxLIST_STATE_SELECTED,
                         wxLIST_STATE_SELECTED);
    Refresh();
}

void ReportList::DeleteAllRows()
{
    // The control's count drops to zero before m_rows is cleared, so it has no row left to ask
    // for.
    if (IsVirtual())
        SetItemCount(0);
    else
        DeleteAllItems();
    m_rows.clear();
    m_extras.clear();
    m_tipRow = -1;
}

// Null for an index out of range, so the -1 from RowAt can be passed in directly. The pointer goes
// into m_extras and holds just until the next row is inserted or deleted.
ReportList::RowExtra* ReportList::Extra(long row)
{
    return row >= 0 && row < static_cast<long>(m_extras.size()) ? &m_extras[row] : nullptr;
}

const ReportList::RowExtra* ReportList::Extra(long row) const
{
    return row >= 0 && row < static_cast<long>(m_extras.size()) ? &m_extras[row] : nullptr;
}

wxString ReportList::GetCell(long row, int column) const
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return {};
    return IsVirtual() ? OnGetItemText(row, column) : GetItemText(row, column);
}

void ReportList::SetCell(long row, int column, const wxString& text)
{
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return;
    if (!IsVirtual())
    {
        SetItem(row, column, text);
        return;
    }
    std::vector<wxString>& cells = m_rows[static_cast<size_t>(row)].cells;
    // A row stored before a column was added has fewer cells than the list has columns, so it
    // grows here on demand.
    if (cells.size() <= static_cast<size_t>(column))
        cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = text;
    RefreshItem(row);
}

// The control calls this for the rows it draws in virtual mode, and GetCell uses it too. A row
// with fewer cells than columns yields empty text for the rest.
wxString ReportList::OnGetItemText(long item, long column) const
{
    if (item < 0 || item >= static_cast<long>(m_rows.size()) || column < 0)
        return {};
    const std::vector<wxString>& cells = m_rows[static_cast<size_t>(item)].cells;
    return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)]
                                                      : wxString();
}

int ReportList::OnGetItemImage(long item) const
{
    return item >= 0 && item < static_cast<long>(m_rows.size())
               ? m_rows[static_cast<size_t>(item)].image
               : -1;
}

void ReportList::SetRowImage(long row, int image)
{
    if (row < 0 || row >= GetItemCount())
        return;
    if (!IsVirtual())
    {
        SetItemImage(row, image);
        return;
    }
    m_rows[static_cast<size_t>(row)].image = image;
    RefreshItem(row);
}

// Narrows the widest columns until all fit the window, leaving narrower ones as they are; it does
// not widen any. With widths 300, 100 and 50, headings needing 40 each and room for 350, the cap
// becomes 200 and the widths 200, 100 and 50.
void ReportList::FitColumns()
{
    const int columns = GetColumnCount();
    // the rows' area, less a vertical scroll bar's room
    const int room = GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    if (columns == 0 || room <= 0)
        return;
    std::vector<int> widths, least;
    int total = 0;
    for (int column = 0; column < columns; ++column)
    {
        wxListItem heading;
        heading.SetMask(wxLIST_MASK_TEXT);
        GetColumn(column, heading);
        widths.push_back(GetColumnWidth(column));
        // A column keeps room for its heading plus 16 pixels, but no more than its present width,
        // so fitting cannot make it wider.
        least.push_back(std::min(widths.back(), GetTextExtent(heading.GetText()).x + 16));
        total += widths.back();
    }
    if (total <= room)
        return;
    // the largest cap under which the columns fit
    auto fitted = [&](int cap)
    {
        int sum = 0;
        for (int column = 0; column < columns; ++column)
            sum += std::min(widths[column], std::max(cap, least[column]));
        return sum;
    };
    // Binary search works because the sum never falls as the cap rises. If even a cap of 0 is too
    // wide, low stays 0 and the columns get their least widths.
    int low = 0, high = *std::max_element(widths.begin(), widths.end());
    while (low < high)
    {
        // Rounding up is needed for the loop to end: with low 4 and high 5, rounding down would
        // try 4 again and leave low unchanged.
        const int cap = (low + high + 1) / 2;
        if (fitted(cap) <= room)
            low = cap;
        else
            high = cap - 1;
    }
    for (int column = 0; column < columns; ++column)
        SetColumnWidth(column, std::min(widths[column], std::max(low, least[column])));
}

void ReportList::KeepColumnsInSight()
{
    if (m_keepInSight)
        return;
    m_keepInSight = true;
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             // Skipping the event lets the control do its own layout for the new size as well.
             event.Skip();
             FitLater();
         });
    FitLater();
}

// Several changes in a row share one fit: inserting five columns queues a single FitColumns, which
// runs after the current event has been handled. Does nothing until KeepColumnsInSight has been
// called.
void ReportList::FitLater()
{
    if (!m_keepInSight || m_fitPending)
        return;
    m_fitPending = true;
    CallAfter(
        [this]
        {
            m_fitPending = false;
            FitColumns();
        });
}

bool ReportList::SetColumnWidth(int column, int width)
{
    const bool set = wxListCtrl::SetColumnWidth(column, width);
    FitLater();
    return set;
}

long ReportList::DoInsertColumn(long column, const wxListItem& info)
{
    const long inserted = wxListCtrl::DoInsertColumn(column, info);
    FitLater();
    return inserted;
}

// Shortens the texts themselves so that they fit the width, and keeps each full text in the row's
// tooltip. The cell is overwritten, so GetCell returns the shortened text afterwards.
void ReportList::FitColumn(int column, int width)
{
    if (column < 0 || column >= GetColumnCount() || width <= 0)
        return;
    // the cell's margins and, in the first column, its picture
    int margin = FromDIP(12);
    if (column == 0)
        if (wxImageList* images = GetImageList(wxIMAGE_LIST_SMALL))
        {
            int w = 0, h = 0;
            // Pictures in one image list share a size, so the first one stands for all.
            if (images->GetImageCount() > 0 && images->GetSize(0, w, h))
                margin += w + FromDIP(4);
        }
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    for (long row = 0; row < GetItemCount(); ++row)
    {
        const wxString text = GetCell(row, column);
        // With a margin of 12 and a width of 100, a text of 80 pixels stays, while one of 95 is
        // shortened to at most 88.
        if (dc.GetTextExtent(text).x + margin <= width)
            continue;
        SetCell(row, column,
                wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, width - margin,
                                     wxELLIPSIZE_FLAGS_NONE));
        // The full text goes above a tip the row already has, so shortening cells in several
        // columns keeps them all.
        if (RowExtra* extra = Extra(row))
            extra->tip = extra->tip.empty() ? text : text + "\n" + extra->tip;
    }
    if (GetColumnWidth(column) > width)
        SetColumnWidth(column, width);
}

// Gives -1 for a row out of range in both modes, and also when the control cannot deliver the
// item.
int ReportList::GetRowImage(long row) const
{
    if (IsVirtual())
        return OnGetItemImage(row);
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    return row >= 0 && row < GetItemCount() && GetItem(item) ? item.GetImage() : -1;
}

// Each search starts behind the row found last, so the rows come in ascending order; the result is
// empty when nothing is selected.
std::vector<long> ReportList::GetSelectedRows() const
{
    std::vector<long> rows;
    for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

// Never less than 1, so a small font does not shrink the widths: a character width of 9 gives 1.5,
// one of 5 gives 1.
double ReportList::FontScale() const
{
    // the dialogs' font is 6 pixels a character on average
    return std::max(1.0, GetCharWidth() / 6.0);
}

int ReportList::FromDialogPixels(int width) const
{
    return static_cast<int>(std::lround(width * FontScale()));
}

// Reverses FromDialogPixels: at a scale of 1.5, 101 becomes 152 there and 101 again here. As the
// scale is at least 1, rounding does not lose a pixel on the way back.
int ReportList::ToDialogPixels(int width) const
{
    return static_cast<int>(std::lround(width / FontScale()));
}

// The hit must be on an item; the empty space below the last row gives -1.
long ReportList::RowAt(const wxPoint& point) const
{
    int flags = 0;
    const long row = HitTest(point, flags);
    return (flags & wxLIST_HITTEST_ONITEM) ? row : -1;
}

wxWindow* ReportList::RowArea()
{
    // the child window that draws the rows (beside the heading's), which
    // the toolkit names only by an incomplete type
    for (wxWindow* child : GetChildren())
        if (static_cast<void*>(child) == static_cast<void*>(m_mainWin))
            return child;
    return this;
}

void ReportList::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    const long row = RowAt(event.GetPosition());
    // The row is read from the position now, but the event goes out after the list has finished
    // with the click, so a handler may change the rows or open a dialog.
    CallAfter(
        [this, row]
        {
            wxCommandEvent click(EVT_REPORT_ROW_CLICK, GetId());
            click.SetEventObject(this);
            click.SetInt(static_cast<int>(row));
            ProcessWindowEvent(click);
        });
}

void ReportList::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    const long row = RowAt(event.GetPosition());
    // The tooltip is touched just when the pointer reaches another row, not on each movement
    // within one.
    if (row == m_tipRow)
        return;
    m_tipRow = row;
    const RowExtra* extra = Extra(row);
    // The tooltip belongs on the window that draws the rows, as that is the one under the pointer.
    wxWindow* area = RowArea();
    if (extra && !extra->tip.empty())
        area->SetToolTip(extra->tip);
    else
        area->UnsetToolTip();
}
} // namespace platform
