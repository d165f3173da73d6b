#pragma once
#include "online/DlgQuickTest.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

// The window of the hint before the quick test over its logic: "Ja" (1)
// and "Nein" (2), and the box not to show it again.
class CDlgQuickTestWnd : public wxDialog
{
  public:
    // The logic is borrowed.
    CDlgQuickTestWnd(wxWindow* parent, CDlgQuickTest& logic);

    platform::DialogView& View() { return m_view; }

  private:
    platform::WxDialogView m_view;
};
