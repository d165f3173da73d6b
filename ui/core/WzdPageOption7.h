#pragma once
#include "ui/core/PrefixListEditor.h"
#include "ui/core/WzdPage.h"

// Step 7 of the setup wizard (expert mode): the suspicious dialer prefixes.
class CWzdPageOption7 : public CWzdPage
{
  public:
    static constexpr int IDD = 5535;
    static constexpr int kList = 1190;
    static constexpr int kAdd = 1097;
    static constexpr int kChange = 1068;
    static constexpr int kRemove = 1199;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen - Dialerschutz Vorwahlen";

    CWzdPageOption7() : m_prefixes({kList, kAdd, kChange, kRemove}) {}
    void SetDialogs(CDialerListDialogs* dialogs) { m_prefixes.SetDialogs(dialogs); }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnControl(const platform::ControlEvent& event) override;

    // The listed prefixes as the protected item.
    void Store(CSettings& settings) const;

  private:
    CPrefixListEditor m_prefixes;
};
