/*
 * Lists phonebook entries with an allowed or forbidden flag and lets the user switch the flag or
 * delete the entry. Fill merges two sources, the phonebook read through m_pRas and the stored
 * allowed list. From then on the view's rows are the only state: the menu and the delete button
 * change rows, and MakeValueText turns what is left of them into records. SetView has to come
 * before Fill, since without a view the methods do nothing.
 */
#include "ui/core/AllowedEntryList.h"

#include "platform/base/StringTable.h"
#include "rasdial/RasEntry.h"
#include "rasdial/UT_RAS.h"
#include "settings/ProtectedRecords.h"

#include <vector>

namespace
{
constexpr unsigned kTextNameColumn = 5635;
constexpr unsigned kTextNumberColumn = 5636;
constexpr int kNameWidth = 180;
constexpr int kNumberWidth = 100;

// An exact, case-sensitive match on either name. Fill uses it to keep these entries out of the
// list, and OnDeleteRasEntry asks again before it deletes.
bool IsOwnEntry(const std::string& name)
{
    return name == kProductEntryName || name == "Dalvano";
}

// Takes the item with exactly this name and number out of the list.
bool TakeAllowedItem(std::vector<const CRasEntryItem*>& left, const std::string& name,
                     const std::string& number)
{
    for (auto it = left.begin(); it != left.end(); ++it)
        if ((*it)->GetName() == name && (*it)->GetNumber() == number)
        {
            // Only one match is taken. A duplicate in the allowed list stays in left and gets a
            // row of its own at the end.
            left.erase(it);
            return true;
        }
    return false;
}
} // namespace

void CAllowedEntryList::PutRow(int row, const std::string& name, const std::string& number,
                               bool allowed)
{
    // Fill passes -1 as the row, so the flag must be set on the index InsertRow returns.
    // MakeValueText reads that flag; the picture is only for the eye.
    const int at =
        m_pView->InsertRow(m_nList, row, {name, number}, allowed ? kImageAllowed : kImageForbidden);
    m_pView->SetRowData(m_nList, at, allowed ? 1 : 0);
}

void CAllowedEntryList::Fill(const CRasEntryList& allowed)
{
    if (!m_pView)
        return;
    m_pView->InsertColumn(m_nList, 0, platform::ProgramString(kTextNameColumn), kNameWidth);
    m_pView->InsertColumn(m_nList, 1, platform::ProgramString(kTextNumberColumn), kNumberWidth);
    // Starts with every allowed item and loses those found in the phonebook. With A/0123 and
    // B/0456 allowed and A/0123 and C/0789 in the phonebook, the rows are A allowed, C forbidden,
    // then B allowed.
    std::vector<const CRasEntryItem*> left;
    for (const auto& item : allowed)
        left.push_back(item.get());

    // 0 means success here. If the phonebook can't be read, the loop is skipped and just the
    // allowed items are listed.
    if (m_pRas && m_pRas->EnumEntries() == 0)
    {
        const uint32_t count = m_pRas->GetEntryCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            char name[256] = "";
            if (m_pRas->GetEntryName(name, i) != 0 || IsOwnEntry(name))
                continue;
            // the whole number, as the watches read it
            char local[DVRAS_MAX_PHONE_NUMBER + 1] = "";
            char area[DVRAS_MAX_AREA_CODE + 1] = "";
            m_pRas->GetEntryPhoneNumber(name, local, sizeof local, area, sizeof area);
            // Area code and local number are joined without a separator, so "030" and "12345" are
            // compared and shown as "03012345".
            const std::string number = std::string(area) + local;
            PutRow(-1, name, number, TakeAllowedItem(left, name, number));
        }
    }
    // An entry whose number changed shows up twice: forbidden with the phonebook's number, and
    // here allowed with the stored one.
    for (const CRasEntryItem* item : left)
        if (!IsOwnEntry(item->GetName()))
            PutRow(-1, item->GetName(), item->GetNumber(), true);
    if (m_nDeleteButton)
        m_pView->EnableItem(m_nDeleteButton, false);
}

bool CAllowedEntryList::OnControl(const platform::ControlEvent& event)
{
    using platform::ControlAction;
    if (event.id == m_nList)
    {
        if (event.action == ControlAction::Click)
        {
            // Fill leaves the button disabled; it needs a clicked row to work on.
            if (m_nDeleteButton)
                m_pView->EnableItem(m_nDeleteButton, true);
            ShowAllowMenu();
        }
        else if (event.action == ControlAction::RightClick)
            ShowAllowMenu();
        return true;
    }
    // The test for a nonzero id comes first, so that a list without a button never claims an event
    // with id 0.
    if (m_nDeleteButton && event.id == m_nDeleteButton && event.action == ControlAction::Click)
    {
        OnDeleteRasEntry();
        return true;
    }
    return false;
}

void CAllowedEntryList::ShowAllowMenu()
{
    if (!m_pView)
        return;
    const int row = m_pView->GetSelectedRow(m_nList);
    if (row < 0)
        return;
    const int command =
        m_pView->PopupRowMenu(m_nList, row, {{kAllow, kAllowText}, {kForbid, kForbidText}});
    // Any other result leaves the row as it was.
    if (command == kAllow || command == kForbid)
        SetEntryAllowed(command);
}

void CAllowedEntryList::SetEntryAllowed(int command)
{
    if (!m_pView)
        return;
    const int row = m_pView->GetSelectedRow(m_nList);
    if (row < 0)
        return;
    // Both texts must be read before DeleteRow, as the row is their only source. Putting the new
    // row at the same index keeps the order that MakeValueText stores.
    const std::string name = m_pView->GetRowText(m_nList, row, 0);
    const std::string number = m_pView->GetRowText(m_nList, row, 1);
    m_pView->DeleteRow(m_nList, row);
    PutRow(row, name, number, command == kAllow);
    m_pView->SelectRow(m_nList, row);
}

void CAllowedEntryList::OnDeleteRasEntry()
{
    if (!m_pView || !m_pRas)
        return;
    const int row = m_pView->GetSelectedRow(m_nList);
    if (row < 0)
        return;
    const std::string name = m_pView->GetRowText(m_nList, row, 0);
    // The row goes only after the phonebook entry did. Without its row the entry is also absent
    // from the next MakeValueText, whether it was allowed or not.
    if (!IsOwnEntry(name) && m_pRas->DeleteEntry(name.c_str()) == 0)
        m_pView->DeleteRow(m_nList, row);
}

std::string CAllowedEntryList::MakeValueText() const
{
    std::string text;
    if (!m_pView)
        return text;
    for (int row = 0; row < m_pView->GetRowCount(m_nList); ++row)
        text += CProtectedRecords::MakeRecord({m_pView->GetRowText(m_nList, row, 0),
                                               m_pView->GetRowText(m_nList, row, 1),
                                               m_pView->GetRowData(m_nList, row) ? "1" : "0"});
    return text;
}
