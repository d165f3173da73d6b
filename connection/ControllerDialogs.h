#pragma once
#include <string>

class CActiveProvider;
class CTarifProvider;

// A login as the login dialogs show and return it.
struct CEntryLogin
{
    std::string userName;
    std::string password;
    bool savePassword = false;
};

// What the new-entry dialog returns.
struct CNewEntryData
{
    std::string entryName;
    CEntryLogin login;
    double activationDate = 0.0; // the day the provider activated the login
};

// The modal dialogs the controller opens, owned by the main dialog. The
// window layer implements it.
class CControllerDialogs
{
  public:
    virtual ~CControllerDialogs() = default;

    // True when the wizard ended with its finish button.
    virtual bool RunSetupWizard(CActiveProvider& controller) = 0;
    virtual bool RunUpdateWizard() = 0;
    // The free-minutes dialog; true when confirmed with OK.
    virtual bool RunFreeMinutes(CTarifProvider& provider) = 0;
    // The login dialog, preset with `login`; true and the entered login on OK.
    virtual bool RunUserData(CActiveProvider& controller, const std::string& providerName,
                             bool allowDelete, bool showActivation, CEntryLogin& login) = 0;
    // The new-entry dialog, preset with `data`; true and the entered values on OK.
    virtual bool RunNewRasEntry(CActiveProvider& controller, CTarifProvider& provider,
                                bool fixedProvider, CNewEntryData& data) = 0;
    // The information dialog with a text in its markup, modal.
    virtual void ShowRichInfo(const std::string& text) = 0;
};
