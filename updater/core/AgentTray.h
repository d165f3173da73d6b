#pragma once
#include <functional>
#include <string>

// The resident agent's icon in the notification area as the agent works it:
// a picture and a tooltip by resource number, and a menu (a resource number
// too) whose picked command reaches the agent. A right click opens the menu;
// a left click does nothing.
class CAgentTray
{
  public:
    using CommandHandler = std::function<void(int command)>;

    virtual ~CAgentTray();
    // Adds the icon; false (and nothing shown) when the desktop has no
    // notification area.
    virtual bool Create(CommandHandler onCommand, const std::string& tip, int iconId,
                        int menuId) = 0;
    // Adds the icon again after RemoveIcon.
    virtual bool ShowIcon() = 0;
    virtual void RemoveIcon() = 0;
    virtual void SetIcon(int iconId) = 0;
    // Cut to 127 characters.
    virtual void SetTooltipText(const std::string& tip) = 0;
    // The menu's default item, by position or by command.
    virtual bool SetMenuDefaultItem(int item, bool byPosition) = 0;
};
