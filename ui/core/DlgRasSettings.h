#pragma once
#include "platform/loop/DialogView.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/TarifDatabase.h"

#include <string>

class CActiveProvider;
class CHelpTextWindow;
class CSettings;
class CTarifModel;
class CTarifProvider;
class CUT_RAS;

// The dialog "Erweiterte DFÜ-Netzwerkeinstellungen": the product's own
// phonebook entry, a phonebook entry of its own for any provider (which
// makes the provider registered), the deletion of such an entry, and the
// redial settings. Changes take effect as they are made; "Schließen" only
// ends the dialog.
class CDlgRasSettings : public platform::DialogHandler
{
  public:
    static constexpr int IDD = 5524;
    static constexpr const char* kCaption = "Erweiterte DF\xDC-Netzwerkeinstellungen";
    enum ControlId
    {
        kStandard = 1056,
        kEditStandard = 1043,
        kProviders = 1039,
        kAssigned = 1040,
        kProviderName = 1010,
        kEditProvider = 1044,
        kDelete = 1100,
        kAttempts = 1011,
        kAttemptsSpin = 1078,
        kWait = 1012,
        kWaitSpin = 1077,
        kHelp = 1119
    };
    static constexpr int kHelpTopic = 3200;
    static constexpr int kMaxAttempts = 9999;
    static constexpr const char* kNoneSelected =
        "In der Spalte \"angelegte DF\xDC-Eintr\xE4ge\" wurde kein Anbieter ausgew\xE4hlt!";

    // Also the model of the dialog's own assignment store.
    void SetTarifModel(CTarifModel* model);
    // The options sheet's settings object, which is the main dialog's.
    void SetSettings(CSettings* settings) { m_pSettings = settings; }
    // The connection controller, which makes and deletes the providers' entries.
    void SetController(CActiveProvider* controller) { m_pController = controller; }
    void SetHelpWindow(CHelpTextWindow* window) { m_pHelpWindow = window; }

    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;
    void OnEditStandardEntry();
    void OnSelectProvider();
    void OnSelectAssigned();
    void OnEditProviderEntry();
    void OnDeleteProviderEntry();
    void OnChangeAttempts();
    void OnChangeWait();
    void OnHelp();

  private:
    void FillAssignedList();
    void FillProviderList();
    // The system's entry dialog, with this program's editor in it.
    void ShowEntryDialog(const std::string& entry);
    // The edit's number as the data exchange takes it; false when it holds
    // none in the range (told to the user, unless the edit is empty).
    bool TakeNumber(int id, int high, int& value);

    CAssignmentStore m_store;
    CTarifModel* m_pModel = nullptr;
    const CTarifDatabase::ProviderList* m_pProviders = nullptr;
    CTarifProvider* m_pProvider = nullptr;
    std::string m_strStandard;
    std::string m_strProvider;
    int m_nAttempts = 0;
    int m_nWait = 0;
    CSettings* m_pSettings = nullptr;
    CActiveProvider* m_pController = nullptr;
    CHelpTextWindow* m_pHelpWindow = nullptr;
    platform::DialogView* m_pView = nullptr;
};
