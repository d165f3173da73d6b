#pragma once
#include "platform/wx/WxDialogView.h"
#include "ui/core/DialogHelp.h"

#include <wx/dialog.h>

class CDlgNewRasEntry;

// The window of "Neue DFÜ-Verbindung anlegen": the new entry's name, the
// provider's login and the day it was activated.
class CDlgNewRasEntryWnd : public wxDialog, private CHelpTextWindow
{
  public:
    CDlgNewRasEntryWnd(wxWindow* parent, CDlgNewRasEntry& dialog);
    ~CDlgNewRasEntryWnd() override;
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally; its result code.
    int Run();

  private:
    void ShowHelpText(const std::string& text) override;

    CDlgNewRasEntry& m_dialog;
    platform::WxDialogView m_view;
};
