/*
 * Edits a list of names and numbers whose rows themselves are the data. Fill loads the rows, OnAdd
 * and OnChange alter them through a modal dialog, and MakeValueText turns them into text for the
 * caller to store.
 */
#include "ui/core/NumberListEditor.h"

#include "platform/base/StringTable.h"
#include "settings/ProtectedRecords.h"
#include "ui/core/AddNumberDlg.h"
#include "ui/core/DialerListDialogs.h"

namespace
{
constexpr unsigned kTextNameColumn = 5635;
constexpr unsigned kTextNumberColumn = 5636;
constexpr int kNameWidth = 180;
constexpr int kNumberWidth = 100;
} // namespace

void CNumberListEditor::Fill(const CRasEntryList& numbers)
{
    // The columns are set up before the first row is filled in.
    Prepare(platform::ProgramString(kTextNameColumn), kNameWidth,
            platform::ProgramString(kTextNumberColumn), kNumberWidth);
    for (const auto& item : numbers)
        FillRow(item->GetName(), item->GetNumber());
}

void CNumberListEditor::OnAdd()
{
    CAddNumberDlg dialog("", "");
    // A cancelled dialog leaves the list untouched.
    if (!m_pView || !m_pDialogs || !m_pDialogs->RunAddNumber(dialog))
        return;
    std::string name, number;
    dialog.GetValues(name, number);
    AppendRow(name, number);
}

void CNumberListEditor::OnChange()
{
    const int row = SelectedRow();
    // A negative row means that nothing is selected.
    if (row < 0 || !m_pDialogs)
        return;
    CAddNumberDlg dialog(Cell(row, 0), Cell(row, 1));
    if (!m_pDialogs->RunAddNumber(dialog))
        return;
    std::string name, number;
    dialog.GetValues(name, number);
    ReplaceRow(row, name, number);
}

std::string CNumberListEditor::MakeValueText() const
{
    // An empty list gives an empty text.
    std::string text;
    for (int row = 0; row < RowCount(); ++row)
        text += CProtectedRecords::MakeRecord({Cell(row, 0), Cell(row, 1)});
    return text;
}
