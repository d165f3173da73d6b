#pragma once
#include <wx/taskbar.h>

#include <memory>
#include <string>

class wxMenu;

// The icon of the hidden main window in the notification area: its tooltip,
// its menu (whose commands go to the target window as menu events) and a
// left click that shows the target window again. Without a tray host the
// creation fails and the caller keeps its window visible.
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
    ~CSystemTray();
    CSystemTray(const CSystemTray&) = delete;
    CSystemTray& operator=(const CSystemTray&) = delete;

    bool Create(wxWindow* target, const std::string& tip, int iconId, int menuId);
    void SetIcon(int iconId);
    void SetTooltipText(const std::string& tip);
    void ShowIcon();
    void RemoveIcon();
    void SetMenuDefaultItem(int item, bool byPosition);
    void GreyDisconnectItem();
    bool IsEnabled() const { return m_bEnabled; }

    const std::string& GetTooltipText() const { return m_strTip; }
    // The context menu as it would open now (the caller owns it); its items
    // carry the commands through platform::ToMenuItemId.
    wxMenu* CreatePopupMenu() const;
    // A command of the menu: it goes to the target window.
    void OnMenuCommand(int id);
    // What a left click does: the icon goes, the target comes back.
    void RestoreTarget();

  private:
    class Icon;
    void Apply();

    std::unique_ptr<Icon> m_icon;
    bool m_bEnabled = false;
    bool m_bHidden = false;
    wxWindow* m_pTarget = nullptr;
    int m_nMenuId = 0;
    int m_nIconId = 0;
    std::string m_strTip;
    bool m_bDisconnectGrey = false;
    int m_nDefaultItem = -1;
    bool m_bDefaultByPos = false;
};
