#pragma once
#include <string>

class CActiveProvider;
class CDlgCustomBill;
class CDlgFreeMinutes;
class CDlgProviderSelect;
class CSettings;
class CTarifModel;

// The windows the pages of the options sheet open, each modally over the
// sheet. The window layer implements it; the pages' logic only asks.
class COptionsDialogs
{
  public:
    virtual ~COptionsDialogs() = default;

    // ---- page Erweitert ----
    virtual void RunProviderSelect(CDlgProviderSelect& dialog) = 0;
    virtual void RunMailCheck(CSettings& settings) = 0;
    virtual void RunCostLogs(CSettings& settings, CTarifModel& model) = 0;
    virtual void RunTakeOverEntries(CActiveProvider& controller) = 0;
    // The controller makes and deletes the providers' own entries; may be null.
    virtual void RunOwnEntrySettings(CTarifModel& model, CSettings& settings,
                                     CActiveProvider* controller) = 0;

    // ---- page Standard ----
    virtual void RunDialerProtection(CActiveProvider* controller, CSettings& settings) = 0;
    // The information dialog with a text in its markup; help mode 1 or 0.
    virtual void ShowRichInfo(const std::string& text, int helpMode) = 0;

    // ---- page Kosten ----
    virtual void RunCustomBill(CDlgCustomBill& dialog) = 0;
    // True when the dialog ended with OK.
    virtual bool RunFreeMinutes(CDlgFreeMinutes& dialog) = 0;
};
