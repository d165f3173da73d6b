#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CDlgQuickTest;

// The window of the quick test's hint: the question, "Ja" and "Nein", and
// the box not to ask again.
class CDlgQuickTestView : public wxDialog
{
  public:
    CDlgQuickTestView(wxWindow* parent, CDlgQuickTest& dialog);
    platform::WxDialogView& View() { return m_view; }
    int Run();

  private:
    CDlgQuickTest& m_dialog;
    platform::WxDialogView m_view;
};
