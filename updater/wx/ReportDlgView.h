#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

class CReportDlg;

// "Update Report": the run log in a list that grows with the window,
// "Save..." at the bottom left and OK at the bottom right.
class CReportDlgView : public wxDialog
{
  public:
    explicit CReportDlgView(CReportDlg& dialog);

    platform::WxDialogView& View() { return m_view; }

  private:
    // The save-file question: "report.txt" by default, a warning before an
    // existing file is replaced.
    std::string AskFile();

    platform::WxDialogView m_view;
};
