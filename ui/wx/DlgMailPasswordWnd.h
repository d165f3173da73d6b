#pragma once
#include "mail/DlgMailPassword.h"
#include "platform/wx/WxDialogView.h"
#include "ui/wx/MailDialogWndView.h"

#include <wx/dialog.h>

// The window of the mailbox poll's password prompt over its logic.
class CDlgMailPasswordWnd : public wxDialog, private platform::DialogHandler
{
  public:
    // The logic is borrowed, its user name preset.
    CDlgMailPasswordWnd(wxWindow* parent, CDlgMailPassword& logic);

    platform::DialogView& View() { return m_view; }

  private:
    bool OnControl(const platform::ControlEvent& event) override;

    CDlgMailPassword& m_logic;
    platform::WxDialogView m_view;
    CMailDialogWndView m_mailView{m_view};
};

// Shows the prompt whenever a poll asks for it, owned by the parent (the
// main window): installed while it lives.
class CMailPasswordPrompt : public CDlgMailPassword::Runner
{
  public:
    explicit CMailPasswordPrompt(wxWindow* parent);
    ~CMailPasswordPrompt() override;
    CMailPasswordPrompt(const CMailPasswordPrompt&) = delete;
    CMailPasswordPrompt& operator=(const CMailPasswordPrompt&) = delete;

    platform::PromptAnswer Run(CDlgMailPassword& dialog) override;

  private:
    wxWindow* m_parent;
};
