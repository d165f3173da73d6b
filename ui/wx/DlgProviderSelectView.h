#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CDlgProviderSelect;

// The window of the provider selection: the filter's flag boxes and the two
// lists of shown and hidden providers.
class CDlgProviderSelectView : public wxDialog
{
  public:
    CDlgProviderSelectView(wxWindow* parent, CDlgProviderSelect& dialog);
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally.
    int Run();

  private:
    CDlgProviderSelect& m_dialog;
    platform::WxDialogView m_view;
};
