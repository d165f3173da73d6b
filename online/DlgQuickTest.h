#pragma once
#include "platform/loop/DialogView.h"

// The hint before the quick test ("Quick-Test"): "Ja" goes on, "Nein"
// cancels it; its check box asks not to show the hint again, which counts
// only with "Ja".
class CDlgQuickTest : public platform::DialogHandler
{
  public:
    static constexpr int kTemplate = 188;
    static constexpr const char* kCaption = "Quick-Test";
    static constexpr int kIdDontShowAgain = 1164;

    // The window hands in its view once it exists and before it shows.
    void OnInitDialog(platform::DialogView& view);
    bool OnControl(const platform::ControlEvent& event) override;

    bool m_bDontShowAgain = false;

  private:
    platform::DialogView* m_pView = nullptr;
};
