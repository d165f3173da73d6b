#pragma once
#include "platform/wx/TrayIcon.h"

#include <string>
#include <vector>

class wxWindow;

// The icon of the hidden main window in the notification area: its tooltip,
// its menu (whose commands go to the target window as menu events) and a
// left click that brings the target window back as the menu's
// "Wiederherstellen" does. The main window makes a new one at each hiding.
// Without a tray host the creation fails and the caller keeps its window.
class CSystemTray
{
  public:
    static constexpr int kMenuOffline = 172;
    static constexpr int kMenuOnline = 173;
    static constexpr int kCmdDisconnect = 40006;
    static constexpr int kCmdRestore = 40002;
    static constexpr int kCmdExit = 40004;
    static constexpr size_t kMaxTip = 63;

    CSystemTray();
    // Removes the icon.
    ~CSystemTray() = default;
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    // Adds the icon with the menu menuId (kMenuOnline: every item enabled;
    // kMenuOffline: "Verbindung trennen" greyed).
    bool Create(wxWindow* target, const std::string& tip, int iconId, int menuId);
    void SetIcon(int iconId);
    // Nothing when the icon is not shown.
    void SetTooltipText(const std::string& tip);
    // Adds the icon again after RemoveIcon.
    bool ShowIcon();
    void RemoveIcon();
    void GreyDisconnectItem();
    bool IsEnabled() const { return m_tray.IsShown(); }

    const std::string& GetTooltipText() const { return m_tray.GetTooltip(); }
    // The items of the menu as it opens now.
    std::vector<platform::TrayMenuItem> MenuItems() const;
    platform::TrayIcon& GetIcon() { return m_tray; }

  private:
    void OnCommand(int command);

    platform::TrayIcon m_tray{kMaxTip};
    wxWindow* m_pTarget = nullptr;
    int m_nIconId = 0;
    bool m_bDisconnectGrey = false;
};
