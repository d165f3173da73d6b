#pragma once
#include "platform/loop/DialogView.h"

// The hint before the quick test: "Ja" goes on, "Nein" cancels the test,
// and the box asks not to show the hint again.
class CDlgQuickTest : public platform::DialogHandler
{
  public:
    enum
    {
        IDD = 188
    };
    static constexpr int kDontShowAgain = 1164;
    static constexpr const char* kCaption = "Quick-Test";
    static constexpr const char* kQuestion =
        "Der Quick-Test verbindet Sie mit dem ausgew\xE4hlten Anbieter, misst seine "
        "\xDC"
        "bertragungsgeschwindigkeit und trennt die Verbindung danach wieder.\n\n"
        "M\xF6"
        "chten Sie den Quick-Test jetzt starten?";

    void OnInitDialog(platform::DialogView* view);
    bool OnControl(const platform::ControlEvent& event) override;

    int m_bDontShowAgain = 0;

  private:
    platform::DialogView* m_pView = nullptr;
};
