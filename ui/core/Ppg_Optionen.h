#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/SheetFlow.h"

#include <string>

class CPsh_Sheet;

// The options page "Standard": the dial-up device and dial string of the
// product's own entry, the provider preselected at start, the two start-up
// switches, the dialer protection, and the tariff-update interval with the
// update at once. It only collects values; the sheet stores them after OK.
class CPpg_Optionen : public platform::SheetPage, public platform::DialogHandler
{
  public:
    enum
    {
        IDD = 5509
    };
    enum ControlId
    {
        kDevice = 5537,
        kDialString = 1068,
        kProvider = 1079,
        kAutostart = 1122,
        kAutoConnect = 1121,
        kDialerProtection = 1183,
        kUpdate = 1020,
        kUpdateNow = 1049,
        kTarifDate = 1047,
        kProgramDate = 1048
    };
    static constexpr const char* kCheapest = "- G\xFCnstigstem Anbieter -";
    static constexpr size_t kMaxDialString = 10;

    explicit CPpg_Optionen(CPsh_Sheet& sheet) : m_sheet(sheet) {}
    void SetView(platform::DialogView* view) { m_pView = view; }

    void OnInitPage() override;
    bool OnKillActive() override;
    bool OnApply() override;
    bool OnControl(const platform::ControlEvent& event) override;

    void OnSelChangeDevice();
    void OnSelChangeProvider();
    void OnSelChangeUpdate();
    void OnDialerProtection();
    void OnUpdateTarif();

    // "2005-12-14 10:00" -> "14.12.2005 10:00"; an empty text stays empty.
    static std::string DayMonthYear(const std::string& yearMonthDay);
    // Whether the page was initialised in the sheet's current showing.
    bool IsInitialised() const { return m_bInitialised; }
    void ForgetInitialisation() { m_bInitialised = false; }

    std::string m_strDefaultConnection;
    std::string m_strDeviceType;
    std::string m_strDeviceName;
    int m_nInitialDevice = -1;
    int m_nDevice = -1;
    int m_nUpdate = 0;
    std::string m_strDialString;
    int m_bAutoConnect = 0;
    int m_bAutostart = 0;

  private:
    // The controls into the members; false, with the user told, when the
    // dial string is too long.
    bool TakeControls();
    void ShowLastUpdates();

    CPsh_Sheet& m_sheet;
    platform::DialogView* m_pView = nullptr;
    bool m_bInitialised = false;
};
