#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CExpertDlg;

// The window of the expert dialog: the product line, the module list with
// check boxes, the size of the checked modules, and the buttons "Start
// Update", "Aktualisieren", "send Close", "Kill EXE" and "Beenden".
class CExpertDlgView : public wxDialog
{
  public:
    explicit CExpertDlgView(CExpertDlg& dialog);

    platform::WxDialogView& View() { return m_view; }

  private:
    platform::WxDialogView m_view;
};
