#pragma once
#include "platform/loop/DialogView.h"

#include <string>

class CActiveProvider;
class CTarifProvider;

// The login dialog "Anmeldungsdaten": user name, password and its save
// state of a provider's own phonebook entry, optionally the day the provider
// activated the login, and the deletion of the entry. The controller opens
// it before it dials an entry whose login is incomplete and when the user
// changes the login; the caller stores the login after OK.
class CDlgUserData : public platform::DialogHandler
{
  public:
    static constexpr int IDD = 5512;
    static constexpr const char* kCaption = "Korvex Dalvano Benutzerdaten";
    enum ControlId
    {
        kUserName = 1057,
        kPassword = 1069,
        kSavePassword = 1060,
        kActivationLabel = 1103,
        kActivation = 1090,
        kDelete = 3
    };
    static constexpr size_t kMaxLogin = 50;

    // The controller is borrowed and may be null.
    CDlgUserData(CActiveProvider* controller, bool allowDelete, bool showActivation);

    void SetProviderName(const std::string& name) { m_strProviderName = name; }
    void SetUserName(const std::string& name) { m_strUserName = name; }
    void SetPassword(const std::string& password) { m_strPassword = password; }
    void SetSavePassword(bool save) { m_bSavePassword = save; }

    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    // True when the dialog closes with OK.
    bool OnOK();
    // True when the entry was deleted and the dialog closes as cancelled.
    bool OnDelete();

    const std::string& GetUserName() const { return m_strUserName; }
    const std::string& GetPassword() const { return m_strPassword; }
    bool GetSavePassword() const { return m_bSavePassword; }

  private:
    bool m_bAllowDelete;
    CActiveProvider* m_pActiveProvider;
    std::string m_strProviderName;
    std::string m_strPassword;
    std::string m_strUserName;
    bool m_bSavePassword = false;
    bool m_bShowActivation;
    std::string m_strAssignedEntry;
    double m_dateAssigned = 0.0;
    CTarifProvider* m_pProvider = nullptr;
    platform::DialogView* m_pView = nullptr;
};
