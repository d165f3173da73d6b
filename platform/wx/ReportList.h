#pragma once
#include <wx/listctrl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
// A click on a report list, reported after the toolkit's own handling (so
// the clicked row is selected): a command event of the list's id whose
// integer is the row, -1 beside the rows.
wxDECLARE_EVENT(EVT_REPORT_ROW_CLICK, wxCommandEvent);

// A list view in report form (columns, full rows) whose rows carry what the
// program attaches to them: a number, a text key, a tip shown while the mouse
// rests on the row. Rows are added and removed through its own calls, which
// keep that in step.
//
// A list made with kVirtual keeps its rows' texts and pictures itself and
// the toolkit draws only the rows in sight, so one of many thousand rows
// opens at once; it has no check boxes and no colours of its own per row.
class ReportList : public wxListCtrl
{
  public:
    enum Style : unsigned
    {
        kSingleSelection = 1,
        kCheckBoxes = 2,
        kGridLines = 4,
        kNoHeader = 8,
        kVirtual = 16
    };

    struct RowExtra
    {
        int64_t data = 0;
        std::string key;
        wxString tip;
    };

    ReportList(wxWindow* parent, int id, unsigned style);

    // A row of cells (beyond the columns they are dropped) at row, at the end
    // when it is out of range; -1 when the list has no columns yet.
    long InsertRow(long row, const std::vector<wxString>& cells, int image);
    void DeleteRow(long row);
    void DeleteAllRows();
    RowExtra* Extra(long row);
    const RowExtra* Extra(long row) const;
    wxString GetCell(long row, int column) const;
    void SetCell(long row, int column, const wxString& text);
    int GetRowImage(long row) const;
    void SetRowImage(long row, int image);
    // Every column in sight: when the columns are wider together than the
    // list, the widest give way until they fit, none below its heading.
    void FitColumns();
    // FitColumns from now on whenever the list gets its size or a column
    // comes or changes its width (one widened to a long cell), each time
    // once the toolkit's events are over.
    void KeepColumnsInSight();
    bool SetColumnWidth(int column, int width) override;
    // Keeps the column at most `width` pixels wide: a longer cell is
    // shortened in the middle ("Anfang...Ende"), and its row's tip shows the
    // whole text, so the columns after it stay in sight.
    void FitColumn(int column, int width);
    std::vector<long> GetSelectedRows() const;

    // The dialogs give widths in pixels of their own small font; on the
    // screen they grow with the toolkit's font, so a heading still fits.
    int FromDialogPixels(int width) const;
    int ToDialogPixels(int width) const;

  protected:
    long DoInsertColumn(long column, const wxListItem& info) override;
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;

  private:
    struct Row
    {
        std::vector<wxString> cells;
        int image = -1;
    };
    void FitLater();
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    long RowAt(const wxPoint& point) const;
    double FontScale() const;
    wxWindow* RowArea();

    std::vector<RowExtra> m_extras;
    // the rows of a virtual list
    std::vector<Row> m_rows;
    long m_tipRow = -1;
    bool m_keepInSight = false;
    bool m_fitPending = false;
};
} // namespace platform
