#pragma once
#include "ui/core/AllowedEntryList.h"
#include "ui/core/WzdPage.h"

class CActiveProvider;

// Step 8 of the setup wizard (expert mode): which phonebook entries may
// connect.
class CWzdPageOption8 : public CWzdPage
{
  public:
    static constexpr int IDD = 5536;
    static constexpr int kList = 1187;
    static constexpr const char* kCaption =
        "Korvex Dalvano Einstellungen - Dialerschutz Verbindungen";

    CWzdPageOption8() : m_entries(kList, 0) {}
    // The phonebook is read through the controller's dial-up object.
    void SetActiveProvider(CActiveProvider* controller);

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnControl(const platform::ControlEvent& event) override;

    // The listed entries with their allowed state as the protected item.
    void Store(CSettings& settings) const;

  private:
    CAllowedEntryList m_entries;
};
