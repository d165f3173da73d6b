#pragma once
#include "platform/wx/WxDialogView.h"
#include "ui/core/DialogHelp.h"

#include <wx/dialog.h>

class CDlgRasAssign;

// The window of "DFÜ-Netzwerkeintrag zuordnen": the provider choice and the
// chosen provider's number, price, registration duty and free time.
class CDlgRasAssignWnd : public wxDialog, private CHelpTextWindow
{
  public:
    CDlgRasAssignWnd(wxWindow* parent, CDlgRasAssign& dialog);
    ~CDlgRasAssignWnd() override;
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally; its result code.
    int Run();

  private:
    void ShowHelpText(const std::string& text) override;

    CDlgRasAssign& m_dialog;
    platform::WxDialogView m_view;
};
