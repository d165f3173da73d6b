#pragma once
#include "costs/CostLog.h"

#include <string>
#include <vector>

class CTarifModel;
class CTarifSettings;

// The logic of the dialog "Kostenprotokolle verwalten": copies the cost log
// and the usage counters to a folder, merges such copies into the own
// files, and empties the cost log.
class CDlgCostLogs
{
  public:
    enum ControlId
    {
        kBillBox = 1143,
        kFreeMinutesBox = 1144,
        kActionList = 1015,
        kOkButton = 1,
        kCancelButton = 1142,
        kHelpButton = 1006
    };
    enum Action
    {
        kExport,
        kImport,
        kDelete
    };
    static constexpr int kHelpTopic = 3900;

    class View
    {
      public:
        virtual ~View() = default;
        virtual bool IsChecked(int id) = 0;
        virtual void EnableControl(int id, bool enable) = 0;
        virtual void SetListItems(int id, const std::vector<std::string>& items) = 0;
        virtual void SetListSelection(int id, int index) = 0;
        virtual int GetListSelection(int id) = 0;
        // The folder picker owned by the dialog; empty when cancelled.
        virtual std::string ChooseFolder(const std::string& title) = 0;
    };

    void SetView(View* view) { m_pView = view; }
    // Borrowed: the installation folder comes from it.
    void SetSettings(CTarifSettings* settings);
    void SetTarifModel(CTarifModel* model) { m_pTarifModel = model; }

    void OnInitDialog();
    void OnFreeMinutesClicked();
    void OnActionChanged();
    // True when the dialog closes.
    bool OnOK();
    void OnHelp();

    // Merges the cost log at the path into the own one: a record already
    // there with the same text is skipped, every other goes before the
    // first own record that does not start earlier. The own log is replaced
    // in one step. False, with nothing changed, when either log cannot be
    // read whole.
    bool MergeCostLog(const std::string& sourcePath);

    const std::vector<std::string>& GetActions() const { return m_actions; }

  private:
    void TakeControlStates();
    // The folder the user picks; never the installation folder. Empty when cancelled.
    std::string ChooseFolder(bool forExport);
    bool IsInstallFolder(const std::string& folder) const;
    bool Export();
    bool Import();
    bool Delete();

    View* m_pView = nullptr;
    bool m_bFreeMinutes = false;
    bool m_bBill = false;
    std::vector<std::string> m_actions;
    CCostLog m_costLog;
    std::string m_strInstallFolder;
    CTarifModel* m_pTarifModel = nullptr;
};
