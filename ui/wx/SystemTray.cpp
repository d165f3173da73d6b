#include "ui/wx/SystemTray.h"

#include "ui/wx/ProgramPictures.h"

#include <wx/event.h>
#include <wx/window.h>

CSystemTray::CSystemTray()
{
    m_tray.SetMenu([this] { return MenuItems(); });
    m_tray.OnCommand([this](int command) { OnCommand(command); });
    // a left click brings the window back as "Wiederherstellen" does
    m_tray.OnLeftClick([this] { OnCommand(kCmdRestore); });
}

bool CSystemTray::Create(wxWindow* target, const std::string& tip, int iconId, int menuId)
{
    m_pTarget = target;
    m_nIconId = iconId;
    m_bDisconnectGrey = menuId != kMenuOnline;
    return m_tray.Show(ProgramIcon(m_nIconId), tip);
}

void CSystemTray::OnCommand(int command)
{
    // the commands belong to the main window
    if (m_pTarget)
        wxQueueEvent(m_pTarget, new wxCommandEvent(wxEVT_MENU, command));
}

void CSystemTray::SetIcon(int iconId)
{
    m_nIconId = iconId;
    if (m_tray.IsShown())
        m_tray.Show(ProgramIcon(m_nIconId), m_tray.GetTooltip());
}

void CSystemTray::SetTooltipText(const std::string& tip)
{
    if (m_tray.IsShown())
        m_tray.SetTooltip(tip);
}

bool CSystemTray::ShowIcon()
{
    return m_tray.IsShown() || m_tray.Show(ProgramIcon(m_nIconId), m_tray.GetTooltip());
}

void CSystemTray::RemoveIcon()
{
    m_tray.Remove();
}

void CSystemTray::GreyDisconnectItem()
{
    m_bDisconnectGrey = true;
}

std::vector<platform::TrayMenuItem> CSystemTray::MenuItems() const
{
    // the default item is the one at position 2, as a left click on the icon
    return {{kCmdDisconnect, "Verbindung trennen", !m_bDisconnectGrey},
            {},
            {kCmdRestore, "Wiederherstellen", true, true},
            {kCmdExit, "Beenden", true}};
}
