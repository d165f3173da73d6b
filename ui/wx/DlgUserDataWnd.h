#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CDlgUserData;

// The window of the login dialog "Anmeldungsdaten": user name, password,
// its save state and the activation day of a provider's own entry.
class CDlgUserDataWnd : public wxDialog
{
  public:
    CDlgUserDataWnd(wxWindow* parent, CDlgUserData& dialog);
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally; its result code.
    int Run();

  private:
    CDlgUserData& m_dialog;
    platform::WxDialogView m_view;
};
