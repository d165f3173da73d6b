#pragma once
#include "platform/loop/DialogView.h"

#include <string>

class CDialerListDialogs;

// The controls of a two-column list that the user edits row by row: the list
// view and its buttons "Hinzufügen", "Ändern" and "Entfernen".
struct CRowListIds
{
    int list = 0;
    int add = 0;
    int change = 0;
    int remove = 0;
};

// What the two editable lists of the dialer protection share (the
// prefixes, the allowed numbers): the buttons, the selected row, replacing
// a row in its place. It works on the controls of a view by their numbers,
// so the settings dialog and the setup wizard's pages use it alike.
class CRowListEditor
{
  public:
    virtual ~CRowListEditor() = default;

    // Borrowed; both may be null until the window is up.
    void SetView(platform::DialogView* view) { m_pView = view; }
    void SetDialogs(CDialerListDialogs* dialogs) { m_pDialogs = dialogs; }
    const CRowListIds& Ids() const { return m_ids; }

    // True when the event belongs to this list or its buttons.
    bool OnControl(const platform::ControlEvent& event);
    virtual void OnAdd() = 0;
    virtual void OnChange() = 0;
    // Removes the selected row.
    void OnRemove();
    // A row clicked: "Ändern" and "Entfernen" become usable.
    void OnClickList();

  protected:
    CRowListEditor(const CRowListIds& ids, int image) : m_ids(ids), m_nImage(image) {}

    // The columns, and "Ändern" and "Entfernen" disabled.
    void Prepare(const std::string& heading0, int width0, const std::string& heading1, int width1);
    // The list's rows in its order: column 0 and column 1.
    int RowCount() const;
    std::string Cell(int row, int column) const;
    int SelectedRow() const;
    // A row the user added, scrolled into sight.
    void AppendRow(const std::string& first, const std::string& second);
    // A row of the list as it opens, which opens at its top.
    void FillRow(const std::string& first, const std::string& second);
    // The row's texts replaced at its index.
    void ReplaceRow(int row, const std::string& first, const std::string& second);

    CRowListIds m_ids;
    int m_nImage;
    platform::DialogView* m_pView = nullptr;
    CDialerListDialogs* m_pDialogs = nullptr;
};
