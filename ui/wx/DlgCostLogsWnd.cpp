/*
 * Lays out the dialog and passes calls both ways between its controls and the borrowed logic.
 * Clicks and selection changes arrive in OnControl and go to the logic, which reads and fills the
 * controls through the view overrides. The logic holds a pointer to this window from the
 * constructor to the destructor, so it has to outlive the window.
 */
#include "ui/wx/DlgCostLogsWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"

#include <wx/choice.h>

CDlgCostLogsWnd::CDlgCostLogsWnd(wxWindow* parent, CDlgCostLogs& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx("Kostenprotokolle verwalten")), m_logic(logic),
      m_view(this, this)
{
    using Id = CDlgCostLogs::ControlId;
    platform::DialogLayout layout(this);
    layout.Group("Kostenprotokolle");
    layout.Row();
    layout.Check(Id::kBillBox, "Rechnung");
    layout.Check(Id::kFreeMinutesBox, "Freiminuten");
    layout.Stretch();
    layout.DropDown(Id::kActionList)->SetMinSize(FromDIP(wxSize(120, -1)));
    layout.End();
    layout.End();
    layout.Buttons(
        {{Id::kOkButton, "OK"}, {Id::kCancelButton, "Abbrechen"}, {Id::kHelpButton, "&Hilfe"}});
    layout.Finish();
    // OnInitDialog takes no view, so the pointer has to be set first; by now the layout has
    // created the controls it reaches.
    m_logic.SetView(this);
    m_logic.OnInitDialog();
}

CDlgCostLogsWnd::~CDlgCostLogsWnd()
{
    m_logic.SetView(nullptr);
}

bool CDlgCostLogsWnd::IsChecked(int id)
{
    return m_view.IsChecked(id);
}

void CDlgCostLogsWnd::EnableControl(int id, bool enable)
{
    m_view.EnableItem(id, enable);
}

void CDlgCostLogsWnd::SetListItems(int id, const std::vector<std::string>& items)
{
    // The old rows go first, so a second call replaces the list instead of adding to it; an empty
    // vector leaves it empty.
    m_view.DeleteAllRows(id);
    for (const std::string& item : items)
        m_view.AddRow(id, {item});
}

void CDlgCostLogsWnd::SetListSelection(int id, int index)
{
    m_view.SelectRow(id, index);
}

int CDlgCostLogsWnd::GetListSelection(int id)
{
    return m_view.GetSelectedRow(id);
}

std::string CDlgCostLogsWnd::ChooseFolder(const std::string& title)
{
    m_picker.m_strTitle = title;
    // Leaving the picker without a choice answers an empty string, whatever path it held before.
    return m_picker.Browse(this) ? m_picker.m_strPath : std::string();
}

bool CDlgCostLogsWnd::OnControl(const platform::ControlEvent& event)
{
    using Id = CDlgCostLogs::ControlId;
    // Tested before the click filter below, which would drop a selection change.
    if (event.id == Id::kActionList && event.action == platform::ControlAction::SelectionChange)
    {
        m_logic.OnActionChanged();
        return true;
    }
    if (event.action != platform::ControlAction::Click)
        return false;
    switch (event.id)
    {
    case Id::kFreeMinutesBox:
        m_logic.OnFreeMinutesClicked();
        return true;
    case Id::kOkButton:
        // When OnOK answers false the dialog stays open; the click counts as handled either way.
        if (m_logic.OnOK())
            m_view.EndDialog(platform::kIdOk);
        return true;
    case Id::kCancelButton:
        m_view.EndDialog(platform::kIdCancel);
        return true;
    case Id::kHelpButton:
        m_logic.OnHelp();
        return true;
    default:
        return false;
    }
}
