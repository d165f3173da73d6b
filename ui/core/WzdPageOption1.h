#pragma once
#include "ui/core/WzdPage.h"

// Step 1 of the setup wizard: the welcome, and the standard or the expert
// mode, which adds the dialer protection's pages.
class CWzdPageOption1 : public CWzdPage
{
  public:
    static constexpr int IDD = 111;
    static constexpr int kStandard = 5535;
    static constexpr int kExpert = 5534;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen";
    static constexpr const char* kWelcome = "Willkommen beim Dalvano von Korvex!";

    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
};
