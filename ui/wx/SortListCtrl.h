#pragma once
#include <wx/listctrl.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The list of the ranking: columns from a headings text, rows of texts that
// it keeps itself and sorts by any column on a heading click (a second click
// reverses), column widths from the program's profile.
class CSortListCtrl : public wxListCtrl
{
  public:
    static constexpr const char* kProfileSection = "ListCtrls";

    CSortListCtrl(wxWindow* parent, int id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);

    // Widths in the headings and in the profile are pixels of the system font
    // the dialogs were drawn for (6 pixels a character); this toolkit's font
    // may be wider, so they grow with it.
    bool SetHeadings(const std::string& headings);
    int FromDialogPixels(int width) const;
    // One text per column; returns the row's index, -1 for another number of texts.
    long AddItem(const std::vector<std::string>& texts);
    template <class... Texts> long AddItem(const std::string& first, const Texts&... rest)
    {
        return AddItem(std::vector<std::string>{first, rest...});
    }
    bool SetItemData(long row, intptr_t value);
    intptr_t GetItemData(long row) const;
    bool DeleteAllItems();
    bool GetSortState(int& column, bool& ascending) const;
    void Sort(int column, bool ascending);
    // Makes the row visible and selected, with focus when asked; 1, or -1
    // for a row out of range.
    int SetSel(long row, bool focus);
    // The widths kept in the profile (the registry) under the list's number;
    // nothing changes when the value is missing or counts other columns.
    void LoadColumnInfo();

    // The cell text as it was added (Windows-1252).
    std::string GetCellText(long row, int column) const;
    int GetColumnCountAdded() const { return m_nColumns; }

  private:
    struct Row
    {
        std::vector<std::string> pszTexts;
        intptr_t lParam = 0;
    };

    // The room a heading's sort arrow takes beside its text, with the margins.
    static constexpr int kArrowRoom = 24;

    struct SortContext;
    static int wxCALLBACK CompareRows(wxIntPtr a, wxIntPtr b, wxIntPtr data);
    void OnColumnClick(wxListEvent& event);
    // Widens the sort column when its heading text and arrow would overlap.
    void KeepHeadingReadable(int column);
    const Row* RowAt(long row) const;

    int m_nColumns = 0;
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    std::map<intptr_t, Row> m_rows; // by the key in the list item's data
    intptr_t m_nextKey = 1;
};
