#pragma once
#include "mail/MailDialogView.h"

#include <string>

class CSettings;

// The settings dialog of the mailbox poll ("Postfach-Abfrage"), reached from
// the options page "Erweitert": on or off, the web mailbox offer, the
// login, whether the password is stored, TLS.
class CDlgMailCheck
{
  public:
    enum
    {
        IDD = 5523
    };
    static constexpr int kCheckEachDialIn = 1018;
    static constexpr int kOpenMailbox = 1137; // disabled in the template
    static constexpr int kSavePassword = 1026;
    static constexpr int kSslLogin = 1178;
    static constexpr int kUserEdit = 1009;
    static constexpr int kPasswordEdit = 1010;
    static constexpr int kHelp = 1000;
    static constexpr int kHelpTopic = 3800;

    void SetSettings(CSettings* settings) { m_pSettings = settings; }

    void OnInitDialog(CMailDialogView& view);
    void OnCheckEachDialIn(CMailDialogView& view);
    void OnOpenMailbox(CMailDialogView& view);
    void OnOK(CMailDialogView& view);
    void OnCancel(CMailDialogView& view);
    void OnHelp(CMailDialogView& view);

    // The help text shown without a settings object.
    static std::string HelpText();

    bool m_bCheckEachDialIn = false;
    bool m_bOpenMailbox = false;
    bool m_bSavePassword = false;
    bool m_bSslLogin = false;
    std::string m_strUser;
    std::string m_strPassword;

  private:
    // The members into the controls, or (fromView) the controls into the members.
    void UpdateData(CMailDialogView& view, bool fromView);

    CSettings* m_pSettings = nullptr;
};
