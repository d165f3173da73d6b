#include "ui/wx/SystemTray.h"

#include "platform/wx/MenuIds.h"
#include "platform/wx/WxText.h"
#include "ui/wx/ProgramPictures.h"

#include <wx/menu.h>
#include <wx/window.h>

// The toolkit's icon; its events go to the tray object.
class CSystemTray::Icon : public wxTaskBarIcon
{
  public:
    explicit Icon(CSystemTray& owner) : m_owner(owner)
    {
        Bind(wxEVT_TASKBAR_LEFT_UP, [this](wxTaskBarIconEvent&) { m_owner.RestoreTarget(); });
        Bind(wxEVT_MENU, [this](wxCommandEvent& event)
             { m_owner.OnMenuCommand(platform::FromMenuItemId(event.GetId())); });
    }

  protected:
    wxMenu* CreatePopupMenu() override { return m_owner.CreatePopupMenu(); }

  private:
    CSystemTray& m_owner;
};

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray()
{
    RemoveIcon();
}

void CSystemTray::OnMenuCommand(int id)
{
    // the commands belong to the main window
    if (m_pTarget)
        wxQueueEvent(m_pTarget, new wxCommandEvent(wxEVT_MENU, id));
}

bool CSystemTray::Create(wxWindow* target, const std::string& tip, int iconId, int menuId)
{
    m_pTarget = target;
    m_nMenuId = menuId;
    m_nIconId = iconId;
    m_strTip = tip.substr(0, kMaxTip);
    m_bDisconnectGrey = menuId == kMenuOffline;
    if (!wxTaskBarIcon::IsAvailable())
        return false;
    m_bEnabled = true;
    m_bHidden = false;
    m_icon = std::make_unique<Icon>(*this);
    Apply();
    return m_bEnabled;
}

void CSystemTray::Apply()
{
    if (!m_bEnabled || m_bHidden || !m_icon)
        return;
    if (!m_icon->SetIcon(ProgramIcon(m_nIconId ? m_nIconId : 197), platform::ToWx(m_strTip)))
        m_bEnabled = false;
}

void CSystemTray::SetIcon(int iconId)
{
    m_nIconId = iconId;
    Apply();
}

void CSystemTray::SetTooltipText(const std::string& tip)
{
    if (!m_bEnabled)
        return;
    m_strTip = tip.substr(0, kMaxTip);
    Apply();
}

void CSystemTray::ShowIcon()
{
    if (!m_bHidden)
        return;
    m_bHidden = false;
    m_bEnabled = true;
    Apply();
}

void CSystemTray::RemoveIcon()
{
    if (m_bEnabled && m_icon)
        m_icon->RemoveIcon();
    m_bEnabled = false;
}

void CSystemTray::SetMenuDefaultItem(int item, bool byPosition)
{
    m_nDefaultItem = item;
    m_bDefaultByPos = byPosition;
}

void CSystemTray::GreyDisconnectItem()
{
    m_bDisconnectGrey = true;
}

wxMenu* CSystemTray::CreatePopupMenu() const
{
    auto* menu = new wxMenu;
    menu->Append(platform::ToMenuItemId(kCmdDisconnect), platform::ToWx("Verbindung trennen"));
    menu->AppendSeparator();
    menu->Append(platform::ToMenuItemId(kCmdRestore), platform::ToWx("Wiederherstellen"));
    menu->Append(platform::ToMenuItemId(kCmdExit), platform::ToWx("Beenden"));
    menu->Enable(platform::ToMenuItemId(kCmdDisconnect), !m_bDisconnectGrey);
    return menu;
}

void CSystemTray::RestoreTarget()
{
    RemoveIcon();
    if (!m_pTarget)
        return;
    m_pTarget->Show();
    m_pTarget->Raise();
}
