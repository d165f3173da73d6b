#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/SheetFlow.h"

class CPsh_Sheet;

// The options page "Anbieter-Test": whether the speed test runs after
// dialling in, on every dial-in or on the first of the day, whether the
// quick test shows its hint, and the stored results. The sheet loads and
// stores the three values.
class CDlgProvidercheck : public platform::SheetPage, public platform::DialogHandler
{
  public:
    enum
    {
        IDD = 182
    };
    enum ControlId
    {
        kActivate = 1134,
        kWhen = 1141,
        kQuickTestHint = 1165,
        kShowResults = 1155
    };
    static constexpr const char* kEveryDialIn = "jeder Einwahl";
    static constexpr const char* kFirstOfDay = "Ersteinwahl des Tages";

    explicit CDlgProvidercheck(CPsh_Sheet& sheet) : m_sheet(sheet) {}
    void SetView(platform::DialogView* view) { m_pView = view; }

    void OnInitPage() override;
    bool OnKillActive() override;
    bool OnApply() override;
    bool OnControl(const platform::ControlEvent& event) override;

    int m_bActivate = 0;
    int m_nWhen = 0;
    int m_bQuickTestHint = 0;

  private:
    void TakeControls();

    CPsh_Sheet& m_sheet;
    platform::DialogView* m_pView = nullptr;
};
