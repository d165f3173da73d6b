#pragma once
#include "online/DlgDownload.h"
#include "platform/wx/WxDialogView.h"

#include <wx/dialog.h>

// The window of the download dialog over its logic: two lines that tell
// how far the download is; no buttons. The logic starts its work a second
// after the window opens and ends it with OK when new data were installed.
// It stands over its parent without shutting it off, so the main window's
// "Trennen" works while it downloads; closing it ends the download.
class CDlgDownloadWnd : public wxDialog, private CDlgDownloadView, private platform::DialogHandler
{
  public:
    // The logic is borrowed, its task and mode set before.
    CDlgDownloadWnd(wxWindow* parent, CDlgDownload& logic);

    // Shows the window and runs the loop until the logic ends it; its code.
    int Run();
    platform::DialogView& View() { return m_view; }

  private:
    void SetCaption(const std::string& text) override;
    void SetItemText(int id, const std::string& text) override;
    void EndDialog(int result) override;
    // none of its own: a close or Escape goes to the logic
    bool OnControl(const platform::ControlEvent& event) override;

    CDlgDownload& m_logic;
    platform::WxDialogView m_view;
    bool m_bEnded = false;
    int m_nResult = 0;
};
