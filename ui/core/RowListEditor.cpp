/*
 * Routes clicks on a two-column list and its three buttons to handlers, and wraps the row
 * operations that derived classes build their add and change steps from. Prepare sets up the
 * columns with both row buttons disabled, and a click on the list enables them. Without a view the
 * operations do nothing, and the readers answer 0, an empty text or -1.
 */
#include "ui/core/RowListEditor.h"

bool CRowListEditor::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (event.id == m_ids.list)
    {
        if (event.action == ControlAction::Click || event.action == ControlAction::RightClick)
            OnClickList();
        // Every event of the list counts as handled, even one that triggers nothing here.
        return true;
    }
    if (event.action != ControlAction::Click)
        return false;
    if (event.id == m_ids.add)
        OnAdd();
    else if (event.id == m_ids.change)
        OnChange();
    else if (event.id == m_ids.remove)
        OnRemove();
    else
        return false;
    return true;
}

void CRowListEditor::OnRemove()
{
    // The buttons can be enabled with no row selected, so the row is checked again; -1 also covers
    // a missing view.
    const int row = SelectedRow();
    if (row >= 0)
        m_pView->DeleteRow(m_ids.list, row);
}

void CRowListEditor::OnClickList()
{
    if (!m_pView)
        return;
    m_pView->EnableItem(m_ids.remove, true);
    m_pView->EnableItem(m_ids.change, true);
}

void CRowListEditor::Prepare(const std::string& heading0, int width0, const std::string& heading1,
                             int width1)
{
    if (!m_pView)
        return;
    m_pView->InsertColumn(m_ids.list, 0, heading0, width0);
    m_pView->InsertColumn(m_ids.list, 1, heading1, width1);
    m_pView->EnableItem(m_ids.remove, false);
    m_pView->EnableItem(m_ids.change, false);
}

int CRowListEditor::RowCount() const
{
    return m_pView ? m_pView->GetRowCount(m_ids.list) : 0;
}

std::string CRowListEditor::Cell(int row, int column) const
{
    return m_pView ? m_pView->GetRowText(m_ids.list, row, column) : std::string();
}

int CRowListEditor::SelectedRow() const
{
    return m_pView ? m_pView->GetSelectedRow(m_ids.list) : -1;
}

void CRowListEditor::AppendRow(const std::string& first, const std::string& second)
{
    if (m_pView)
        m_pView->EnsureRowVisible(m_ids.list,
                                  m_pView->AddRow(m_ids.list, {first, second}, m_nImage));
}

void CRowListEditor::FillRow(const std::string& first, const std::string& second)
{
    if (m_pView)
        m_pView->AddRow(m_ids.list, {first, second}, m_nImage);
}

void CRowListEditor::ReplaceRow(int row, const std::string& first, const std::string& second)
{
    if (!m_pView)
        return;
    // Deleting first keeps the index right: inserting first would push the old row to row + 1, and
    // the delete would hit the new one.
    m_pView->DeleteRow(m_ids.list, row);
    m_pView->InsertRow(m_ids.list, row, {first, second}, m_nImage);
}
