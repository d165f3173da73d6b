#pragma once
#include "mail/MailDialogView.h"
#include "platform/loop/Prompter.h"

#include <string>

// The password prompt of the mailbox poll ("Postfach-Abfrage"): user name,
// password and "Passwort speichern", plain data exchange.
class CDlgMailPassword
{
  public:
    enum
    {
        IDD = 189
    };
    static constexpr int kUserEdit = 1057;
    static constexpr int kPasswordEdit = 1058;
    static constexpr int kSavePassword = 1163;

    // What shows the prompt: the window layer builds the window around the
    // dialog, calls OnInitDialog with its view, on OK calls OnOK, and
    // returns how it was closed. Tests install their own.
    class Runner
    {
      public:
        virtual ~Runner() = default;
        virtual platform::PromptAnswer Run(CDlgMailPassword& dialog) = 0;
    };
    // The caller keeps the runner alive while it is installed; nullptr removes it.
    static void SetRunner(Runner* runner);

    // Ok or Cancel; Cancel when no runner is installed.
    platform::PromptAnswer DoModal();
    void OnInitDialog(CMailDialogView& view);
    void OnOK(CMailDialogView& view);
    void OnCancel(CMailDialogView& view);

    std::string m_strUser;
    std::string m_strPassword;
    bool m_bSavePassword = false;
};
