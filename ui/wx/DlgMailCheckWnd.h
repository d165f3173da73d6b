#pragma once
#include "mail/DlgMailCheck.h"
#include "platform/wx/WxDialogView.h"
#include "ui/wx/MailDialogWndView.h"

#include <wx/dialog.h>

// The window of the mailbox poll's settings ("Postfach-Abfrage") over its
// logic; OK stores the settings.
class CDlgMailCheckWnd : public wxDialog, private platform::DialogHandler
{
  public:
    // The logic is borrowed, given its settings before.
    CDlgMailCheckWnd(wxWindow* parent, CDlgMailCheck& logic);

    platform::DialogView& View() { return m_view; }

  private:
    bool OnControl(const platform::ControlEvent& event) override;

    CDlgMailCheck& m_logic;
    platform::WxDialogView m_view;
    CMailDialogWndView m_mailView{m_view};
};
