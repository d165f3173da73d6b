#pragma once
#include <wx/listctrl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The list of the ranking: columns from a headings text, rows of texts that
// it keeps itself and sorts by any column on a heading click (a second click
// reverses), column widths from the program's profile. The toolkit's list
// only shows the rows it asks for (a virtual list): a ranking of thousands
// of providers costs no toolkit item, and no text is measured, per row.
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
    // One text per column and the row's image (-1: none); returns the row's
    // index, -1 for another number of texts.
    long AddItem(const std::vector<std::string>& texts, int image = -1);
    template <class... Texts> long AddItem(const std::string& first, const Texts&... rest)
    {
        return AddItem(std::vector<std::string>{first, rest...});
    }
    // All rows at once, in place of those it had: each row's texts one after
    // the other in `texts`, each ending where `ends` says, its image in
    // `images`, and its place in them as its item data. False, leaving the
    // list empty, unless there are as many texts as columns for each row.
    bool SetItems(std::string texts, std::vector<uint32_t> ends, const std::vector<int>& images);
    bool SetItemData(long row, intptr_t value);
    intptr_t GetItemData(long row) const;
    bool DeleteAllItems();
    bool GetSortState(int& column, bool& ascending) const;
    // Rows that compare equal keep their order.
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

    bool SetFont(const wxFont& font) override;

  protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

  private:
    struct Row
    {
        intptr_t lParam = 0;
        int image = -1;
    };

    // The room a heading's sort arrow takes beside its text, with the margins.
    static constexpr int kArrowRoom = 24;

    void OnColumnClick(wxListEvent& event);
    // Widens the sort column when its heading text and arrow would overlap.
    void KeepHeadingReadable(int column);
    // The row shown at that place, or -1.
    long RowAt(long place) const;
    std::string_view Cell(size_t row, int column) const;

    int m_nColumns = 0;
    // pixels of the toolkit's font per pixel of the dialogs' font; measured
    // once (0 until then), as a measure asks the font system each time
    mutable double m_dialogScale = 0;
    int m_nSortColumn = -1;
    bool m_bAscending = true;
    std::vector<Row> m_rows; // in the order they were added
    // the texts of every row, one after the other, and where each ends
    std::string m_texts;
    std::vector<uint32_t> m_textEnds;
    std::vector<uint32_t> m_shown; // the row at each place of the list
};
