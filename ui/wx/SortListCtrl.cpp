#include "ui/wx/SortListCtrl.h"

#include "config/Registry.h"
#include "platform/registry/Registry.h"
#include "platform/wx/WxText.h"
#include "ui/core/SortListLogic.h"

#include <algorithm>

struct CSortListCtrl::SortContext
{
    const CSortListCtrl* list;
    int column;
    bool ascending;
    CSortKind kind;
};

int wxCALLBACK CSortListCtrl::CompareRows(wxIntPtr a, wxIntPtr b, wxIntPtr data)
{
    const auto& context = *reinterpret_cast<const SortContext*>(data);
    const std::string& first = context.list->m_rows.at(a).pszTexts[context.column];
    const std::string& second = context.list->m_rows.at(b).pszTexts[context.column];
    return context.ascending ? CompareSortTexts(first, second, context.kind)
                             : CompareSortTexts(second, first, context.kind);
}

CSortListCtrl::CSortListCtrl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
    : wxListCtrl(parent, id, pos, size, wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN)
{
    Bind(wxEVT_LIST_COL_CLICK, &CSortListCtrl::OnColumnClick, this);
}

bool CSortListCtrl::SetHeadings(const std::string& headings)
{
    std::vector<CListHeading> columns;
    if (!ParseListHeadings(headings, columns))
        return false;
    for (const CListHeading& column : columns)
    {
        if (InsertColumn(m_nColumns, platform::ToWx(column.text), wxLIST_FORMAT_LEFT,
                         FromDialogPixels(column.width)) < 0)
            return false;
        ++m_nColumns;
    }
    return true;
}

int CSortListCtrl::FromDialogPixels(int width) const
{
    const double scale = std::max(1.0, GetCharWidth() / 6.0);
    return static_cast<int>(width * scale + 0.5);
}

long CSortListCtrl::AddItem(const std::vector<std::string>& texts)
{
    if (static_cast<int>(texts.size()) != m_nColumns || m_nColumns == 0)
        return -1;
    const long row = InsertItem(GetItemCount(), platform::ToWx(texts[0]));
    if (row < 0)
        return -1;
    for (int column = 1; column < m_nColumns; ++column)
        SetItem(row, column, platform::ToWx(texts[column]));
    const intptr_t key = m_nextKey++;
    m_rows[key] = Row{texts, 0};
    wxListCtrl::SetItemData(row, key);
    return row;
}

const CSortListCtrl::Row* CSortListCtrl::RowAt(long row) const
{
    if (row < 0 || row >= GetItemCount())
        return nullptr;
    auto found = m_rows.find(static_cast<intptr_t>(wxListCtrl::GetItemData(row)));
    return found == m_rows.end() ? nullptr : &found->second;
}

bool CSortListCtrl::SetItemData(long row, intptr_t value)
{
    if (!RowAt(row))
        return false;
    m_rows[static_cast<intptr_t>(wxListCtrl::GetItemData(row))].lParam = value;
    return true;
}

intptr_t CSortListCtrl::GetItemData(long row) const
{
    const Row* found = RowAt(row);
    return found ? found->lParam : 0;
}

std::string CSortListCtrl::GetCellText(long row, int column) const
{
    const Row* found = RowAt(row);
    return found && column >= 0 && column < m_nColumns ? found->pszTexts[column] : std::string();
}

bool CSortListCtrl::DeleteAllItems()
{
    const bool done = wxListCtrl::DeleteAllItems();
    m_rows.clear();
    return done;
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
    for (const auto& [key, row] : m_rows)
        columnTexts.push_back(row.pszTexts[column]);
    // one kind for the whole column, so every pair of rows compares alike
    SortContext context{this, column, ascending, SortKindOfColumn(column, columnTexts)};
    SortItems(&CompareRows, reinterpret_cast<wxIntPtr>(&context));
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
    const int needed = GetTextExtent(heading.GetText()).x + kArrowRoom;
    if (GetColumnWidth(column) < needed)
        SetColumnWidth(column, needed);
}

void CSortListCtrl::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    // the toolkit's list drops the selection when it sorts: the row is
    // found again by its key
    const long selected = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const wxUIntPtr key = selected >= 0 ? wxListCtrl::GetItemData(selected) : 0;
    Sort(column, column != m_nSortColumn || !m_bAscending);
    if (selected >= 0)
        SetSel(FindItem(-1, key), true);
}
