/*
 * A virtual list that holds the data itself and answers the toolkit's questions for the rows in
 * view. The cell texts lie in one string cut by end offsets, row by row in the order added;
 * m_shown says which row stands at each place, and sorting rearranges only that. Row numbers from
 * outside are places in the list, which RowAt turns into stored rows. SetHeadings must come before
 * any row, since the number of columns decides where a cell is found.
 */
#include "ui/wx/SortListCtrl.h"

#include "config/Registry.h"
#include "platform/registry/Registry.h"
#include "platform/wx/WxText.h"
#include "ui/core/SortListLogic.h"

#include <algorithm>

CSortListCtrl::CSortListCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, id, pos, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_SUNKEN)
{
    Bind(wxEVT_LIST_COL_CLICK, &CSortListCtrl::OnColumnClick, this);
}

bool CSortListCtrl::SetHeadings(const std::string& headings)
{
    std::vector<CListHeading> columns;
    // A headings text that cannot be parsed leaves the columns and rows as they were.
    if (!ParseListHeadings(headings, columns))
        return false;
    DeleteAllItems(); // the rows hold as many texts as there are columns
    for (const CListHeading& column : columns)
    {
        // Columns are added after those already there, and the count grows only after a successful
        // insert. If one fails, m_nColumns still matches the columns the toolkit has.
        if (InsertColumn(m_nColumns, platform::ToWx(column.text), wxLIST_FORMAT_LEFT,
                         FromDialogPixels(column.width)) < 0)
            return false;
        ++m_nColumns;
    }
    return true;
}

int CSortListCtrl::FromDialogPixels(int width) const
{
    // A character 9 pixels wide gives 9 / 6 = 1.5, so a width of 80 becomes 120. Fonts narrower
    // than 6 count as 1: widths grow but never shrink. Adding 0.5 rounds to the nearest pixel.
    if (m_dialogScale == 0)
        m_dialogScale = std::max(1.0, GetCharWidth() / 6.0);
    return static_cast<int>(width * m_dialogScale + 0.5);
}

bool CSortListCtrl::SetFont(const wxFont& font)
{
    m_dialogScale = 0; // measured again with the new font
    return wxListCtrl::SetFont(font);
}

long CSortListCtrl::AddItem(const std::vector<std::string>& texts, int image)
{
    // Another number of texts would shift every later cell, as cells are found by counting.
    if (static_cast<int>(texts.size()) != m_nColumns || m_nColumns == 0)
        return -1;
    const auto row = static_cast<uint32_t>(m_rows.size());
    m_rows.push_back(Row{0, image});
    for (const std::string& text : texts)
    {
        m_texts += text;
        // Ends are positions in the joined string: "ab", "" and "c" in an empty list give 2, 2 and
        // 3, so an empty text needs no special mark.
        m_textEnds.push_back(static_cast<uint32_t>(m_texts.size()));
    }
    // The new row goes to the last place even in a sorted list; only the next Sort moves it to its
    // place by value.
    m_shown.push_back(row);
    SetItemCount(static_cast<long>(m_shown.size()));
    return static_cast<long>(m_shown.size()) - 1;
}

bool CSortListCtrl::SetItems(std::string texts, std::vector<uint32_t> ends,
                             const std::vector<int>& images)
{
    DeleteAllItems();
    const auto columns = static_cast<size_t>(m_nColumns);
    // Two images and three columns need exactly six ends. Ends that never fall, with the last
    // within the text, mean that each cell lies inside the string, so Cell can cut without
    // checking.
    if (columns == 0 || ends.size() != images.size() * columns ||
        !std::is_sorted(ends.begin(), ends.end()) || (!ends.empty() && ends.back() > texts.size()))
        return false;
    m_texts = std::move(texts);
    m_textEnds = std::move(ends);
    m_rows.reserve(images.size());
    m_shown.reserve(images.size());
    for (size_t row = 0; row < images.size(); ++row)
    {
        m_rows.push_back(Row{static_cast<intptr_t>(row), images[row]});
        m_shown.push_back(static_cast<uint32_t>(row));
    }
    SetItemCount(static_cast<long>(m_shown.size()));
    return true;
}

// With three columns, row 2 column 1 is cell 7 and begins where cell 6 ends; only cell 0 has no
// predecessor and begins at 0. Callers must check row and column first. The view points into
// m_texts, so it must not be kept while rows are added or replaced.
std::string_view CSortListCtrl::Cell(size_t row, int column) const
{
    const size_t at = row * static_cast<size_t>(m_nColumns) + static_cast<size_t>(column);
    const uint32_t begin = at == 0 ? 0 : m_textEnds[at - 1];
    return std::string_view(m_texts).substr(begin, m_textEnds[at] - begin);
}

// Texts are converted only here, when the toolkit asks for a cell, so rows that are never shown
// cost no conversion.
wxString CSortListCtrl::OnGetItemText(long item, long column) const
{
    const long row = RowAt(item);
    return row >= 0 && column >= 0 && column < m_nColumns
               ? platform::ToWx(
                     std::string(Cell(static_cast<size_t>(row), static_cast<int>(column))))
               : wxString();
}

int CSortListCtrl::OnGetItemImage(long item) const
{
    const long row = RowAt(item);
    return row >= 0 ? m_rows[static_cast<size_t>(row)].image : -1;
}

// Negative places give -1 too, so the -1 with which GetNextItem reports no item can be passed
// straight in.
long CSortListCtrl::RowAt(long place) const
{
    return place >= 0 && static_cast<size_t>(place) < m_shown.size()
               ? static_cast<long>(m_shown[static_cast<size_t>(place)])
               : -1;
}

bool CSortListCtrl::SetItemData(long row, intptr_t value)
{
    const long at = RowAt(row);
    if (at < 0)
        return false;
    // The value is kept with the stored row, not its place, so it moves along when the list is
    // sorted.
    m_rows[static_cast<size_t>(at)].lParam = value;
    return true;
}

intptr_t CSortListCtrl::GetItemData(long row) const
{
    const long at = RowAt(row);
    return at >= 0 ? m_rows[static_cast<size_t>(at)].lParam : 0;
}

std::string CSortListCtrl::GetCellText(long row, int column) const
{
    const long at = RowAt(row);
    return at >= 0 && column >= 0 && column < m_nColumns
               ? std::string(Cell(static_cast<size_t>(at), column))
               : std::string();
}

// The stored rows and the toolkit's count are emptied together, or it would ask for rows that are
// gone. Columns and sort state stay, so GetSortState still tells the last order.
bool CSortListCtrl::DeleteAllItems()
{
    m_rows.clear();
    m_texts.clear();
    m_textEnds.clear();
    m_shown.clear();
    SetItemCount(0);
    Refresh();
    return true;
}

bool CSortListCtrl::GetSortState(int& column, bool& ascending) const
{
    if (m_nSortColumn < 0)
        return false;
    column = m_nSortColumn;
    ascending = m_bAscending;
    return true;
}

void CSortListCtrl::Sort(int column, bool ascending)
{
    if (column < 0 || column >= m_nColumns)
        return;
    m_nSortColumn = column;
    m_bAscending = ascending;
    ShowSortIndicator(column, ascending);
    KeepHeadingReadable(column);
    std::vector<std::string> columnTexts;
    // The copies are indexed by stored row, not by place, because the values in m_shown that the
    // comparison gets are stored rows.
    columnTexts.reserve(m_rows.size());
    for (size_t row = 0; row < m_rows.size(); ++row)
        columnTexts.emplace_back(Cell(row, column));
    // one kind for the whole column, so every pair of rows compares alike
    const CSortKind kind = SortKindOfColumn(column, columnTexts);
    // numbers read once each, not at every comparison
    std::vector<double> numbers;
    if (kind == CSortKind::Number)
    {
        numbers.reserve(columnTexts.size());
        for (const std::string& text : columnTexts)
            numbers.push_back(SortNumberOf(text));
    }
    // Descending order swaps the two rows instead of negating the result. Equal rows thus compare
    // as not before each other in both directions, which the sort requires and which lets them
    // keep their order.
    const auto before = [&](uint32_t a, uint32_t b)
    {
        if (!ascending)
            std::swap(a, b);
        return kind == CSortKind::Number
                   ? numbers[a] < numbers[b]
                   : CompareSortTexts(columnTexts[a], columnTexts[b], kind) < 0;
    };
    // a ranking comes in the order of its prices, which it mostly keeps
    if (!std::is_sorted(m_shown.begin(), m_shown.end(), before))
        std::stable_sort(m_shown.begin(), m_shown.end(), before);
    // as a sort of the toolkit's own list: no row stays selected
    SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    // Focus belongs to a place, not a row; left alone, it would now mark whichever row moved
    // there.
    const long focused = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    if (focused >= 0)
        SetItemState(focused, 0, wxLIST_STATE_FOCUSED);
    // The number of items is unchanged, so the repaint is what makes the toolkit ask for the texts
    // in their new order.
    Refresh();
}

int CSortListCtrl::SetSel(long row, bool focus)
{
    if (row < 0 || row >= GetItemCount())
        return -1;
    EnsureVisible(row);
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (focus)
        SetFocus();
    return 1;
}

// The value is named after the list's control id, so that id must stay the same for stored widths
// to be found. The headings must be set before this, as the stored widths are checked against the
// number of columns.
void CSortListCtrl::LoadColumnInfo()
{
    // the program's profile: a key below its own user key
    const std::string section = std::string(CRegistry::kUserKeyPath) + "\\" + kProfileSection;
    std::string value;
    if (platform::Registry::ReadBinary(platform::RegRoot::CurrentUser, section,
                                       std::to_string(GetId()), value,
                                       4096) != platform::RegResult::Success)
        return;
    std::vector<int> widths;
    if (!DecodeColumnWidths(value, static_cast<size_t>(m_nColumns), widths))
        return;
    for (int column = 0; column < m_nColumns; ++column)
        SetColumnWidth(column, FromDialogPixels(widths[column]));
}

void CSortListCtrl::KeepHeadingReadable(int column)
{
    // The sort arrow sits at the heading's right end; a column too narrow
    // for both would have the arrow over its text.
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    if (!GetColumn(column, heading))
        return;
    // A heading text of 70 pixels needs 70 + 24 = 94; a column that is already wider is left
    // alone.
    const int needed = GetTextExtent(heading.GetText()).x + kArrowRoom;
    if (GetColumnWidth(column) < needed)
        SetColumnWidth(column, needed);
}

void CSortListCtrl::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    // the sort drops the selection: the row is found again where it went
    const long selected = RowAt(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    // Another column starts ascending; the same column turns round: ascending becomes descending,
    // and descending becomes ascending again.
    Sort(column, column != m_nSortColumn || !m_bAscending);
    if (selected >= 0)
    {
        // Sorting only rearranges m_shown, so the stored row is certain to be found; its position
        // there is the new place to select and scroll to.
        const auto place =
            std::find(m_shown.begin(), m_shown.end(), static_cast<uint32_t>(selected));
        SetSel(static_cast<long>(place - m_shown.begin()), true);
    }
}
