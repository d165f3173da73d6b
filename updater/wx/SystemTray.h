#pragma once
#include "platform/wx/TrayIcon.h"
#include "updater/core/AgentTray.h"

#include <string>
#include <vector>

// The agent's icon in the notification area, on the toolkit's tray icon: the
// picture and tooltip by number, the menu 140 ("Optionen", a separator,
// "Beenden") on a right click, its commands handed to the agent; a left
// click does nothing. Without a tray host Create fails and nothing shows.
class CSystemTray : public CAgentTray
{
  public:
    static constexpr int kMenuAgent = 140;
    static constexpr int kCmdOptions = 40003;
    static constexpr int kCmdExit = 40004;
    static constexpr size_t kMaxTip = 127;

    CSystemTray();

    bool Create(CommandHandler onCommand, const std::string& tip, int iconId, int menuId) override;
    bool ShowIcon() override;
    void RemoveIcon() override;
    void SetIcon(int iconId) override;
    void SetTooltipText(const std::string& tip) override;
    bool SetMenuDefaultItem(int item, bool byPosition) override;

    bool IsEnabled() const { return m_bEnabled; }
    // The menu as a right click opens it now.
    std::vector<platform::TrayMenuItem> MenuItems() const;
    platform::TrayIcon& GetIcon() { return m_tray; }
    int GetDefaultItem() const { return m_nDefaultItem; }

  private:
    platform::TrayIcon m_tray{kMaxTip};
    CommandHandler m_onCommand;
    bool m_bEnabled = false;
    int m_nIconId = 0;
    int m_nMenuId = 0;
    int m_nDefaultItem = 0;
    bool m_bDefaultByPosition = true;
};
