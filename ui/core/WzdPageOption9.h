#pragma once
#include "ui/core/NumberListEditor.h"
#include "ui/core/WzdPage.h"

// Step 9 of the setup wizard (expert mode): the numbers that may connect.
class CWzdPageOption9 : public CWzdPage
{
  public:
    static constexpr int IDD = 5537;
    static constexpr int kList = 1204;
    static constexpr int kAdd = 1096;
    static constexpr int kChange = 1067;
    static constexpr int kRemove = 1189;
    static constexpr const char* kCaption =
        "Korvex Dalvano Einstellungen - Dialerschutz Rufnummern";

    CWzdPageOption9() : m_numbers({kList, kAdd, kChange, kRemove}) {}
    void SetDialogs(CDialerListDialogs* dialogs) { m_numbers.SetDialogs(dialogs); }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnControl(const platform::ControlEvent& event) override;

    // The listed numbers as the protected item.
    void Store(CSettings& settings) const;

  private:
    CNumberListEditor m_numbers;
};
