#pragma once
#include "costs/DlgCostLogs.h"
#include "platform/wx/WxDialogView.h"
#include "ui/wx/FolderPicker.h"

#include <wx/dialog.h>

// The window of "Kostenprotokolle verwalten" over its logic: which files,
// which action, and the folder picker for the action's folder. "OK" closes
// it once the action is done.
class CDlgCostLogsWnd : public wxDialog, private CDlgCostLogs::View, private platform::DialogHandler
{
  public:
    // The logic is borrowed, given its settings and tariff model before.
    CDlgCostLogsWnd(wxWindow* parent, CDlgCostLogs& logic);
    ~CDlgCostLogsWnd() override;

    platform::DialogView& View() { return m_view; }
    // The dialog's own folder picker; tests set its start folder.
    CFolderPicker& Picker() { return m_picker; }

  private:
    bool IsChecked(int id) override;
    void EnableControl(int id, bool enable) override;
    void SetListItems(int id, const std::vector<std::string>& items) override;
    void SetListSelection(int id, int index) override;
    int GetListSelection(int id) override;
    std::string ChooseFolder(const std::string& title) override;
    bool OnControl(const platform::ControlEvent& event) override;

    CDlgCostLogs& m_logic;
    CFolderPicker m_picker;
    platform::WxDialogView m_view;
};
