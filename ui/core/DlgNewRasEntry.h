#pragma once
#include "platform/loop/DialogView.h"
#include "ui/core/DialogHelp.h"

#include <string>

class CActiveProvider;
class CTarifProvider;
class CUT_RAS;

// The dialog "Neue DFÜ-Verbindung anlegen": the name of a provider's new
// phonebook entry, the login the provider gave the user and the day it was
// activated. The controller presets it and, after OK, creates the entry and
// records the assignment with the activation day.
class CDlgNewRasEntry : public platform::DialogHandler
{
  public:
    static constexpr int IDD = 5527;
    static constexpr const char* kCaption = "Korvex Dalvano Neue DF\xDC-Verbindung anlegen";
    enum ControlId
    {
        kPassword = 1058,
        kUserName = 1057,
        kEntryName = 1059,
        kSavePassword = 1060,
        kActivationLabel = 1103,
        kActivation = 1090,
        kHelp = 1000
    };
    static constexpr size_t kMaxLogin = 50;
    static constexpr int kHelpTopic = 3000;

    void SetProvider(CTarifProvider* provider) { m_pProvider = provider; }
    void SetActiveProvider(CActiveProvider* controller) { m_pActiveProvider = controller; }
    void SetRasConnection(CUT_RAS* ras) { m_pRasConnection = ras; }
    // The login is the provider's published one and cannot be changed.
    void SetFixedProvider(bool fixed) { m_bFixedProvider = fixed; }
    void SetEntryName(const std::string& name) { m_strEntryName = name; }
    void SetUserName(const std::string& name) { m_strUserName = name; }
    void SetPassword(const std::string& password) { m_strPassword = password; }
    void SetHelpWindow(CHelpTextWindow* window) { m_pHelpWindow = window; }

    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    // True when the dialog closes with OK.
    bool OnOK();
    void OnHelp();

    const std::string& GetEntryName() const { return m_strEntryName; }
    const std::string& GetUserName() const { return m_strUserName; }
    const std::string& GetPassword() const { return m_strPassword; }
    bool GetSavePassword() const { return m_bSavePassword; }
    double GetActivationDate() const { return m_dateActivation; }

  private:
    bool Refuse(const char* text, int focus);

    std::string m_strPassword;
    std::string m_strUserName;
    std::string m_strEntryName;
    bool m_bSavePassword = false;
    double m_dateActivation = 0.0;
    CTarifProvider* m_pProvider = nullptr;
    CActiveProvider* m_pActiveProvider = nullptr;
    CUT_RAS* m_pRasConnection = nullptr;
    bool m_bFixedProvider = false;
    CHelpTextWindow* m_pHelpWindow = nullptr;
    platform::DialogView* m_pView = nullptr;
};
