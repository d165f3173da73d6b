#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CTwoTextDlg;

// The window of the dialer protection's two small input dialogs: two
// labelled edits, "Übernehmen" and "Abbrechen".
class CTwoTextDlgWnd : public wxDialog
{
  public:
    platform::DialogView& View() { return m_view; }

  protected:
    struct Line
    {
        const char* label;
        int id;
    };
    // The logic is borrowed; it fills the edits here.
    CTwoTextDlgWnd(wxWindow* parent, CTwoTextDlg& logic, const char* caption, Line upper,
                   Line lower);

  private:
    platform::WxDialogView m_view;
};
