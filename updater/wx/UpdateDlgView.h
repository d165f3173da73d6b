#pragma once
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>
#include <wx/eventfilter.h>

namespace platform
{
class WxPrompter;
}
class CUpdateDlg;

// The window of the update dialog: the picture of the mode, the prompt and
// result text, the notice as a link or a text, the progress bar and the
// status line, "Details...", "Update" and the cancel button. Its logic gets
// the keyboard's arrow keys while it is open, wherever the focus is.
class CUpdateDlgView : public wxDialog
{
  public:
    // prompter: the message boxes of the logic come over this window.
    CUpdateDlgView(CUpdateDlg& dialog, platform::WxPrompter* prompter);
    ~CUpdateDlgView() override;

    platform::WxDialogView& View() { return m_view; }

  private:
    class ArrowKeys : public wxEventFilter
    {
      public:
        explicit ArrowKeys(CUpdateDlg& dialog) : m_dialog(dialog) {}
        int FilterEvent(wxEvent& event) override;

      private:
        CUpdateDlg& m_dialog;
    };

    CUpdateDlg& m_dialog;
    platform::WxPrompter* m_prompter;
    platform::WxDialogView m_view;
    ArrowKeys m_arrowKeys;
};
