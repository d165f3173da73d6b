/*
 * Edits a list of prefixes with their descriptions, from stored lines to rows and back to one
 * text. Fill splits the lines into rows, OnAdd and OnChange pass the user's input through
 * AskPrefix, and MakeValueText joins the rows again. The rows themselves are the only state:
 * column 0 holds the prefix, column 1 the description.
 */
#include "ui/core/PrefixListEditor.h"

#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "settings/ProtectedRecords.h"
#include "settings/ShellHelpers.h"
#include "ui/core/AddDialerPrefixDlg.h"
#include "ui/core/DialerListDialogs.h"

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextPrefixColumn = 5645;
constexpr unsigned kTextDescriptionColumn = 5658;
constexpr unsigned kTextAlreadyListed = 5659;
constexpr int kColumnWidth = 180;
} // namespace

void CPrefixListEditor::Fill(const std::vector<std::string>& lines)
{
    Prepare(platform::ProgramString(kTextPrefixColumn), kColumnWidth,
            platform::ProgramString(kTextDescriptionColumn), kColumnWidth);
    for (const std::string& line : lines)
    {
        std::string prefix, description;
        CProtectedRecords::SplitPreselectionLine(line, prefix, description);
        FillRow(prefix, description);
    }
}

// Both strings go in as the dialog's first values and come out as typed. They may already be
// changed when false is returned, after a refused entry followed by a cancel, so callers must then
// ignore them. The description comes first here but second in AppendRow and ReplaceRow; swapped
// strings would still compile.
bool CPrefixListEditor::AskPrefix(std::string& description, std::string& prefix)
{
    if (!m_pDialogs)
        return false;
    for (;;)
    {
        CAddDialerPrefixDlg dialog(description, prefix);
        if (!m_pDialogs->RunAddDialerPrefix(dialog))
            return false;
        dialog.GetValues(description, prefix);
        // The digits serve only this test: "0190" passes, while "abc" leaves nothing and opens the
        // dialog again.
        if (!KeepDigits(prefix).empty())
            return true;
        platform::AskUser(kNoDigitText, platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning);
    }
}

void CPrefixListEditor::OnAdd()
{
    std::string description, prefix;
    if (!m_pView || !AskPrefix(description, prefix))
        return;
    int found = -1;
    // Compares the text exactly and stops at the first match, so "0190" and "0190 " count as
    // different prefixes.
    for (int row = 0; row < RowCount() && found < 0; ++row)
        if (Cell(row, 0) == prefix)
            found = row;
    if (found < 0)
    {
        AppendRow(prefix, description);
        return;
    }
    switch (platform::AskUser(platform::ProgramString(kTextAlreadyListed),
                              platform::ProgramString(kTextProgramTitle),
                              platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question))
    {
    case platform::PromptAnswer::Yes:
        ReplaceRow(found, prefix, description);
        break;
    // No keeps the old row and adds a second one with the same prefix; cancelling leaves the list
    // as it was.
    case platform::PromptAnswer::No:
        AppendRow(prefix, description);
        break;
    default:
        break;
    }
}

void CPrefixListEditor::OnChange()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    // Works on copies of the cells, so a cancelled dialog leaves the row untouched. A prefix that
    // another row already has is not asked about here.
    std::string description = Cell(row, 1), prefix = Cell(row, 0);
    if (AskPrefix(description, prefix))
        ReplaceRow(row, prefix, description);
}

std::string CPrefixListEditor::MakeValueText() const
{
    std::string text;
    // Nothing is put between the records, and an empty list gives an empty text.
    for (int row = 0; row < RowCount(); ++row)
        text += CProtectedRecords::MakePreselectionRecord(Cell(row, 0), Cell(row, 1));
    return text;
}
