#pragma once
#include "platform/wx/WxDialogView.h"
#include "ui/core/DlgRasTakeover.h"

#include <wx/dialog.h>

// The window of the take-over of existing phonebook entries: the entries
// not yet assigned and the assigned ones, each list with its ">>".
class CDlgRasTakeoverWnd : public wxDialog, private CDlgRasTakeover::Windows
{
  public:
    // The logic is borrowed, its controller set before.
    CDlgRasTakeoverWnd(wxWindow* parent, CDlgRasTakeover& dialog);
    ~CDlgRasTakeoverWnd() override;
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally; its result code.
    int Run();

  private:
    int RunRasAssign(CDlgRasAssign& dialog) override;
    void ShowHelpText(const std::string& text) override;

    CDlgRasTakeover& m_dialog;
    platform::WxDialogView m_view;
};
