#pragma once
#include "online/DlgDownload.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

// The window of the download dialog over its logic: two lines that tell
// how far the download is; no buttons. The logic starts its work a second
// after the window opens and ends it with OK when new data were installed.
class CDlgDownloadWnd : public wxDialog, private CDlgDownloadView, private platform::DialogHandler
{
  public:
    // The logic is borrowed, its task and mode set before.
    CDlgDownloadWnd(wxWindow* parent, CDlgDownload& logic);

    platform::DialogView& View() { return m_view; }

  private:
    void SetCaption(const std::string& text) override;
    void SetItemText(int id, const std::string& text) override;
    void EndDialog(int result) override;
    // none of its own: a close before the work ends it with cancel
    bool OnControl(const platform::ControlEvent&) override { return false; }

    platform::WxDialogView m_view;
};
