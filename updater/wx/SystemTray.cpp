/*
 * Links the agent to the toolkit's tray icon: the icon asks MenuItems for its menu, and a chosen
 * command goes through the stored handler to the agent. Create comes first, since it supplies
 * handler, picture and menu number; ShowIcon and SetIcon then work with the remembered picture
 * number.
 */
#include "updater/wx/SystemTray.h"

#include "updater/wx/UpdaterPictures.h"

CSystemTray::CSystemTray()
{
    m_tray.SetMenu([this] { return MenuItems(); });
    m_tray.OnCommand(
        [this](int command)
        {
            if (m_onCommand)
                m_onCommand(command);
        });
}

bool CSystemTray::Create(CommandHandler onCommand, const std::string& tip, int iconId, int menuId)
{
    m_onCommand = std::move(onCommand);
    m_nIconId = iconId;
    m_nMenuId = menuId;
    // the icon needs a picture to be shown: until it gets its own, the agent's
    m_bEnabled = m_tray.Show(UpdaterBitmap(iconId ? iconId : 139), tip);
    return m_bEnabled;
}

bool CSystemTray::ShowIcon()
{
    if (!m_tray.IsShown())
        m_bEnabled = m_tray.Show(UpdaterBitmap(m_nIconId ? m_nIconId : 139), m_tray.GetTooltip());
    return m_bEnabled;
}

void CSystemTray::RemoveIcon()
{
    m_tray.Remove();
    m_bEnabled = false;
}

void CSystemTray::SetIcon(int iconId)
{
    // While no icon is shown the number is only remembered, and ShowIcon uses it later.
    m_nIconId = iconId;
    if (m_bEnabled)
        m_tray.Show(UpdaterBitmap(iconId), m_tray.GetTooltip());
}

void CSystemTray::SetTooltipText(const std::string& tip)
{
    if (m_bEnabled)
        m_tray.SetTooltip(tip);
}

bool CSystemTray::SetMenuDefaultItem(int item, bool byPosition)
{
    // The item is stored unchecked; the result tells only whether Create was given menu 140.
    m_nDefaultItem = item;
    m_bDefaultByPosition = byPosition;
    return m_nMenuId == kMenuAgent;
}

std::vector<platform::TrayMenuItem> CSystemTray::MenuItems() const
{
    if (m_nMenuId != kMenuAgent)
        return {};
    // Item 2 by position marks "Beenden"; by command, 40003 marks "Optionen". An entry with
    // command 0, such as the separator, is not marked.
    std::vector<platform::TrayMenuItem> items{
        {kCmdOptions, "Optionen", true}, {}, {kCmdExit, "Beenden", true}};
    // the default item, shown in bold, by its position or by its command
    for (size_t i = 0; i < items.size(); ++i)
        items[i].isDefault =
            items[i].command != 0 && (m_bDefaultByPosition ? static_cast<int>(i) == m_nDefaultItem
                                                           : items[i].command == m_nDefaultItem);
    return items;
}
