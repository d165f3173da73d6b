#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/Window.h"
#include "platform/ras/RasApi.h"

#include <cstdint>
#include <string>

class CActiveProvider;
class CSettings;

// The network warning: a suspicious dial-up connection that the connection
// watch found (kind 0), or a new or changed phonebook entry that the
// phonebook watch found (kind 1). It offers to hang up, to allow the entry
// once or always, to delete the entry, or to ignore it. A window of its
// own (CDialerWarningWindows); the controller and the settings are the main
// window's, used only while the main window is there.
class CNetworkChangeDlg : public platform::Window, public platform::DialogHandler
{
  public:
    static constexpr int IDD = 207;
    static constexpr const char* kCaption = "\xC4nderungen der Netzwerkverbindungen";
    static constexpr int kKindConnection = 0;
    static constexpr int kKindEntry = 1;
    // controls
    static constexpr int kMessage = 1201;
    static constexpr int kEntryName = 1194;
    static constexpr int kNumber = 1195;
    static constexpr int kHangUp = 1196;
    static constexpr int kAllowAlways = platform::kIdOk;
    static constexpr int kAllowOnce = 1198;
    static constexpr int kDeleteEntry = 1200;
    static constexpr int kIgnore = platform::kIdCancel;
    // the one bring-to-front after the window is up
    static constexpr uint32_t kFrontTimer = 1;
    static constexpr uint32_t kFrontMs = 500;

    CNetworkChangeDlg(int kind, std::string entry, std::string number, DvRasConn connection,
                      bool hungUp, CActiveProvider* controller, CSettings* settings);
    ~CNetworkChangeDlg() override;

    // Binds the window's controls; before OnInitDialog.
    void SetView(platform::DialogView* view) { m_pView = view; }
    void OnInitDialog();
    bool OnControl(const platform::ControlEvent& event) override;
    void OnTimer(uint32_t id) override;

    void OnHangUpConnection();
    void OnAllowOnce();
    // "Immer zulassen"
    void OnOK();
    void OnDeleteEntry();
    void OnCancel();
    // The entry with its number joins the allowed entries, in memory and stored.
    void AddAllowedEntry();
    // Message 5657: the connection could not be hung up (no owner window).
    static void ShowHangUpFailed(const std::string& entry, const std::string& number);

    int GetKind() const { return m_nKind; }
    const std::string& GetEntry() const { return m_strEntry; }
    const std::string& GetNumber() const { return m_strNumber; }

  private:
    void Close(int code);

    int m_nKind;
    std::string m_strEntry;
    std::string m_strNumber;
    DvRasConn m_hConnection;
    int m_bHungUp;
    CActiveProvider* m_pController;
    CSettings* m_pSettings;
    platform::DialogView* m_pView = nullptr;
};
