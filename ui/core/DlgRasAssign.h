#pragma once
#include "platform/loop/DialogView.h"

#include <string>
#include <vector>

class CHelpTextWindow;
class CSettings;
class CTarifModel;
class CTarifProvider;

// The dialog "DFÜ-Netzwerkeintrag zuordnen": which provider's tariff a
// phonebook entry that is taken over dials. It proposes the provider whose
// dial-in number is the entry's and shows the chosen one's number, price,
// registration duty and free-time flag.
class CDlgRasAssign : public platform::DialogHandler
{
  public:
    static constexpr int IDD = 174;
    static constexpr const char* kCaption = "DF\xDC-Netzwerkeintrag zuordnen ";
    enum ControlId
    {
        kProvider = 1104,
        kNumber = 1106,
        kPrice = 1107,
        kRegistration = 1108,
        kFreeMinutes = 1118,
        kHelp = 1000
    };
    static constexpr const char* kNoTarif = "- Keinen entprechenden Tarif gefunden -";
    static constexpr int kHelpTopic = 3700;

    // The providers offered are the model's (borrowed); settings may be null.
    CDlgRasAssign(CTarifModel* model, CSettings* settings);

    // Set by the caller before the dialog opens.
    void SetEntryNumber(const std::string& number) { m_strEntryNumber = number; }
    // The provider ids that other taken-over entries already dial.
    void SetAssignedIds(std::vector<std::string> ids) { m_assignedIds = std::move(ids); }
    void SetHelpWindow(CHelpTextWindow* window) { m_pHelpWindow = window; }

    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    void OnSelectionChange();
    // True when the dialog closes with OK.
    bool OnOK();
    void OnHelp();

    // The choice after OK; null for the first row.
    CTarifProvider* GetProvider() const { return m_pProvider; }

  private:
    platform::DialogView* m_pView = nullptr;
    CTarifModel* m_pModel;
    CSettings* m_pSettings;
    CHelpTextWindow* m_pHelpWindow = nullptr;
    std::string m_strEntryNumber;
    std::vector<std::string> m_assignedIds;
    CTarifProvider* m_pProvider = nullptr;
};
