#pragma once
#include <string>

class CTarifModel;

// The logic of the dialog "Freiminutenverwaltung": the usage counters of one
// provider that grants free minutes. Saving makes the provider's counter
// record, so its calls and online minutes are counted from then on.
class CDlgFreeMinutes
{
  public:
    enum ControlId
    {
        kHours = 1013,
        kHoursSpin = 1086,
        kMinutes = 1010,
        kMinutesSpin = 1089,
        kResetDay = 1011,
        kResetDaySpin = 1087,
        kCalls = 1012,
        kCallsSpin = 1088,
        kCallsLabel = 1115,
        kOkButton = 1,
        kCancelButton = 2,
        kHelpButton = 1000
    };
    static constexpr int kHelpTopic = 3500;

    class View
    {
      public:
        virtual ~View() = default;
        virtual std::string GetFieldText(int id) = 0;
        virtual void SetFieldText(int id, const std::string& text) = 0;
        // Attaches the spin control to its edit field with the range.
        virtual void SetSpinRange(int spinId, int editId, int lower, int upper) = 0;
        virtual void ShowControl(int id, bool show) = 0;
        // Focus to the field, its text selected.
        virtual void FocusField(int id) = 0;
        virtual void ShowRichInfo(const std::string& text, bool helpMode) = 0;
    };

    void SetView(View* view) { m_pView = view; }
    void SetProviderId(const std::string& id) { m_strProviderId = id; }
    const std::string& GetProviderId() const { return m_strProviderId; }
    // The day the provider activated the login ("DD.MM.YYYY"); the callers
    // that open the dialog for a provider without a new login give none.
    void SetActivationDate(const std::string& date) { m_strActivationDate = date; }
    const std::string& GetActivationDate() const { return m_strActivationDate; }
    // The tariff model, borrowed, and whether a connection controller opened
    // the dialog (only the help differs without one).
    void SetConnection(CTarifModel* model, bool withController);

    void OnInitDialog();
    // True when the counters were saved and the dialog closes.
    bool OnOK();
    void OnHelp();

    int GetMinutes() const { return m_nMinutes; }
    int GetResetDay() const { return m_nResetDay; }
    int GetCalls() const { return m_nCalls; }
    int GetHours() const { return m_nHours; }

  private:
    // Reads one edit as an integer, as the data exchange does; false after
    // telling the user.
    bool TakeInteger(int id, int& value, bool dayRange);
    bool Refuse(int id, const std::string& text);

    View* m_pView = nullptr;
    std::string m_strProviderId;
    std::string m_strActivationDate;
    CTarifModel* m_pModel = nullptr;
    bool m_bController = false;
    int m_nMinutes = 0;
    int m_nResetDay = 1;
    int m_nCalls = 0;
    int m_nHours = 0;
};
