#pragma once
#include "ui/core/WzdPage.h"

// The provider speed test, step 4 of the setup wizard and the last page of
// the update wizard: off, at every dial-in or at the first of the day.
class CWzdPageOption5 : public CWzdPage
{
  public:
    static constexpr int IDD = 106;
    static constexpr int kActive = 1134;
    static constexpr int kInterval = 1135;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen - Anbieter-Test";
    static constexpr const char* kEveryDialIn = "jeder Einwahl";
    static constexpr const char* kFirstOfDay = "Ersteinwahl des Tages";

    void SetUpdateMode(bool update) { m_bUpdateMode = update; }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    // 0 off, 1 every dial-in, 2 the first dial-in of the day.
    int GetProviderCheck() const { return m_nProviderCheck; }

  private:
    bool m_bUpdateMode = false;
    int m_nProviderCheck = 0;
};
