#pragma once
#include "platform/wx/WxDialogView.h"
#include "settings/AutostartItem.h"
#include "ui/wx/DialerListDialogsWnd.h"

#include <wx/dialog.h>

class CActiveProvider;
class CDialerProtectionDlg;
class CSettings;

// The window of the dialer protection's settings over its logic: the page
// tree on the left, the five pages in one place on the right, "OK",
// "Abbrechen" and "Hilfe".
class CDialerProtectionDlgWnd : public wxDialog
{
  public:
    // The logic is borrowed; it fills the controls here.
    CDialerProtectionDlgWnd(wxWindow* parent, CDialerProtectionDlg& logic);

    platform::DialogView& View() { return m_view; }

    // The dialog modally over the parent with the controller (may be null),
    // the main dialog's settings and its known autostart items; answers
    // platform::kIdOk or platform::kIdCancel.
    static int Run(wxWindow* parent, CActiveProvider* controller, CSettings& settings,
                   const CAutostartList& autostart);

  private:
    platform::WxDialogView m_view;
    CDialerListDialogsWnd m_dialogs{this};
};
