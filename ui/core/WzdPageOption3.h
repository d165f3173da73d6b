#pragma once
#include "ui/core/WzdPage.h"

#include <string>

// The mailbox check, step 3 of the setup wizard and the first page of the
// update wizard, which asks for the password again.
class CWzdPageOption3 : public CWzdPage
{
  public:
    static constexpr int IDD = 148;
    static constexpr int kCheckEachDialIn = 1018;
    static constexpr int kOpenMailbox = 1137;
    static constexpr int kUser = 1009;
    static constexpr int kPassword = 1010;
    static constexpr int kSavePassword = 1026;
    static constexpr int kPasswordAgain = 1158;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen - Postfach-Abfrage";
    static constexpr const char* kPasswordAgainText = "Bitte tragen Sie das Passwort erneut ein.";
    static constexpr const char* kDefaultUser = "Benutzer";

    void SetUpdateMode(bool update) { m_bUpdateMode = update; }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    bool OnControl(const platform::ControlEvent& event) override;
    void OnCheckEachDialIn();

    // The answers into the settings: mailbox user, mode, password and
    // whether it is kept.
    void Store(CSettings& settings) const;

  private:
    bool m_bUpdateMode = false;
    bool m_bCheckEachDialIn = false;
    bool m_bOpenMailbox = false;
    bool m_bSavePassword = false;
    std::string m_strUser;
    std::string m_strPassword;
};
