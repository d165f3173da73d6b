#pragma once
#include "ui/core/WzdPage.h"

// Step 6 of the setup wizard (expert mode): the startup shortcut, the
// dialer protection's switch and its three watch levels.
class CWzdPageOption6 : public CWzdPage
{
  public:
    static constexpr int IDD = 5534;
    static constexpr int kAutostart = 1122;
    static constexpr int kProtection = 1192;
    static constexpr int kConnectionWatch = 1193;
    static constexpr int kRasEntryWatch = 1196;
    static constexpr int kAutostartWatch = 1198;
    static constexpr const char* kCaption = "Korvex Dalvano Einstellungen - Dialerschutz Allgemein";

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnKillActive() override;

    bool GetAutostart() const { return m_bAutostart; }
    // The switch and the levels into the settings, each level as its
    // protected item.
    void Store(CSettings& settings) const;

  private:
    bool m_bAutostart = true;
    bool m_bProtection = false;
};
