#pragma once
#include "ui/core/WzdPage.h"

class CWzdSheetOption;

// Step 5 of the setup wizard: the take-over of existing dial-up entries.
// The standard mode finishes here, the expert mode goes on to the dialer
// protection.
class CWzdPageOption4 : public CWzdPage
{
  public:
    static constexpr int IDD = 149;
    static constexpr int kTakeover = 1098;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen - \xDC"
                                            "bernahme von DF\xDC-Verbindungen";

    explicit CWzdPageOption4(CWzdSheetOption& sheet) : m_sheet(sheet) {}

    void OnSetActive() override;
    bool OnWizardFinish() override;
    bool OnControl(const platform::ControlEvent& event) override;
    void OnTakeover();

  private:
    CWzdSheetOption& m_sheet;
};
