#pragma once
#include "settings/AutostartItem.h"
#include "ui/core/OptionsDialogs.h"

class wxWindow;

// The windows the options sheet's pages open, modal to the sheet. A window
// that this program does not have yet is named in a message instead.
class COptionsWindows : public COptionsDialogs
{
  public:
    // The main dialog's known autostart items go to the dialer protection
    // (borrowed).
    COptionsWindows(wxWindow* owner, const CAutostartList& knownAutostart)
        : m_owner(owner), m_knownAutostart(knownAutostart)
    {
    }

    void RunProviderSelect(CDlgProviderSelect& dialog) override;
    void RunMailCheck(CSettings& settings) override;
    void RunCostLogs(CSettings& settings, CTarifModel& model) override;
    void RunTakeOverEntries(CActiveProvider& controller) override;
    void RunOwnEntrySettings(CTarifModel& model, CSettings& settings,
                             CActiveProvider* controller) override;
    void RunDialerProtection(CActiveProvider* controller, CSettings& settings) override;
    void ShowRichInfo(const std::string& text, int helpMode) override;
    void RunCustomBill(CDlgCustomBill& dialog) override;
    bool RunFreeMinutes(CDlgFreeMinutes& dialog) override;

  private:
    wxWindow* m_owner;
    const CAutostartList& m_knownAutostart;
};
