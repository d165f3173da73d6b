#include "platform/wx/TrayIcon.h"

#include "platform/wx/MenuIds.h"
#include "platform/wx/WxText.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <dlfcn.h>

#include <string>

namespace platform
{
namespace
{
// how long after its menu closed the icon's tip changes again
constexpr int kApplyAfterMenuMs = 300;

// GTK's mnemonic form of a menu text: "_" before the mnemonic, "__" for a
// plain "_", "&&" a plain "&".
std::string GtkMnemonics(const std::string& utf8)
{
    std::string text;
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if (utf8[i] == '&' && i + 1 < utf8.size() && utf8[i + 1] == '&')
            text += utf8[++i];
        else if (utf8[i] == '&')
            text += '_';
        else if (utf8[i] == '_')
            text += "__";
        else
            text += utf8[i];
    }
    return text;
}

// The toolkit has no bold menu item on this desktop, but the GTK label of the
// item takes its text as markup. Looked up in the process, as the programs
// build without GTK's headers.
void ShowInBold(wxMenuItem& item)
{
    using GetChild = void* (*)(void*);
    using GetType = unsigned long (*)();
    using IsA = int (*)(void*, unsigned long);
    using Escape = char* (*)(const char*, long);
    using SetMarkup = void (*)(void*, const char*);
    using Free = void (*)(void*);
    auto child = reinterpret_cast<GetChild>(::dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    auto labelType = reinterpret_cast<GetType>(::dlsym(RTLD_DEFAULT, "gtk_label_get_type"));
    auto isA = reinterpret_cast<IsA>(::dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    auto escape = reinterpret_cast<Escape>(::dlsym(RTLD_DEFAULT, "g_markup_escape_text"));
    auto setMarkup =
        reinterpret_cast<SetMarkup>(::dlsym(RTLD_DEFAULT, "gtk_label_set_markup_with_mnemonic"));
    auto release = reinterpret_cast<Free>(::dlsym(RTLD_DEFAULT, "g_free"));
    if (!child || !labelType || !isA || !escape || !setMarkup || !release || !item.GetMenuItem())
        return;
    void* label = child(item.GetMenuItem());
    if (!label || !isA(label, labelType()))
        return;
    const std::string text = GtkMnemonics(item.GetItemLabel().utf8_string());
    char* escaped = escape(text.c_str(), -1);
    if (!escaped)
        return;
    setMarkup(label, ("<b>" + std::string(escaped) + "</b>").c_str());
    release(escaped);
}

// The dialog that holds the input now, the latest one opened.
wxDialog* ModalDialog()
{
    wxDialog* modal = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal())
            modal = dialog;
    return modal;
}
} // namespace

// Marks the icon's menu open while it is on the screen (the toolkit runs a
// loop of its own meanwhile, where the owner's timers still write the tip).
// The icon may be removed before the menu closes, so the mark reaches it
// through its weak self.
class TrayIcon::MenuOpen
{
  public:
    explicit MenuOpen(TrayIcon& icon) : m_icon(icon.m_self) { icon.m_menuOpen = true; }
    ~MenuOpen()
    {
        if (std::shared_ptr<TrayIcon*> icon = m_icon.lock())
            (*icon)->MenuClosed();
    }
    MenuOpen(const MenuOpen&) = delete;
    MenuOpen& operator=(const MenuOpen&) = delete;

  private:
    std::weak_ptr<TrayIcon*> m_icon;
};

// The toolkit's icon; its events go to the tray icon while it is attached.
class TrayIcon::Icon : public wxTaskBarIcon
{
  public:
    explicit Icon(TrayIcon& owner) : m_owner(&owner)
    {
        // A left click comes as the press on this desktop (the tray's
        // "activate"), never as the release.
        Bind(wxEVT_TASKBAR_LEFT_DOWN,
             [this](wxTaskBarIconEvent&)
             {
                 if (m_owner)
                     m_owner->Defer([](TrayIcon& icon) { icon.RunLeftClick(); });
             });
        Bind(wxEVT_MENU,
             [this](wxCommandEvent& event)
             {
                 const int command = FromMenuItemId(event.GetId());
                 if (m_owner)
                     m_owner->Defer([command](TrayIcon& icon) { icon.RunCommand(command); });
             });
    }
    void Detach() { m_owner = nullptr; }

    // Returns once the menu has closed; the icon may be gone by then.
    bool PopupMenu(wxMenu* menu) override
    {
        if (!m_owner)
            return wxTaskBarIcon::PopupMenu(menu);
        const MenuOpen open(*m_owner);
        return wxTaskBarIcon::PopupMenu(menu);
    }

  protected:
    wxMenu* CreatePopupMenu() override
    {
        if (!m_owner)
            return nullptr;
        // While a dialog is modal the desktop gives a menu of a window
        // outside it no input: the menu opens over that dialog then.
        if (wxDialog* modal = ModalDialog())
        {
            m_owner->PopupOver(modal);
            return nullptr;
        }
        return m_owner->CreateMenu().release();
    }

  private:
    TrayIcon* m_owner;
};

TrayIcon::TrayIcon(size_t maxTip) : m_maxTip(maxTip), m_self(std::make_shared<TrayIcon*>(this)) {}

TrayIcon::~TrayIcon()
{
    Remove();
}

bool TrayIcon::IsAvailable()
{
    return wxTaskBarIcon::IsAvailable();
}

bool TrayIcon::Show(const wxBitmap& picture, const std::string& tip)
{
    m_tip = tip.substr(0, m_maxTip);
    if (!picture.IsOk() || !IsAvailable())
    {
        Remove();
        return false;
    }
    if (!m_icon)
        m_icon = std::make_unique<Icon>(*this);
    m_picture.CopyFromBitmap(picture);
    m_shown = true;
    Apply();
    if (!m_shown)
        Remove();
    return m_shown;
}

void TrayIcon::SetTooltip(const std::string& tip)
{
    m_tip = tip.substr(0, m_maxTip);
    Apply();
}

void TrayIcon::Apply()
{
    // each change has the toolkit show the tip again where the mouse rests,
    // over an open menu too
    if (m_menuOpen)
        return;
    // the toolkit changes the tip only together with the picture
    if (m_shown && m_icon)
        m_shown = m_icon->SetIcon(m_picture, ToWx(m_tip));
}

void TrayIcon::MenuClosed()
{
    m_menuOpen = false;
    // Not at once: a command of the menu, handled right after it, may remove
    // the icon, and a tip changed just before the icon goes has the toolkit
    // ask about its window once it is gone, an error that ends the program.
    if (!m_afterMenu)
    {
        m_afterMenu = std::make_unique<wxTimer>();
        m_afterMenu->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Apply(); });
    }
    m_afterMenu->StartOnce(kApplyAfterMenuMs);
}

void TrayIcon::Remove()
{
    m_shown = false;
    if (m_afterMenu)
        m_afterMenu->Stop();
    if (!m_icon)
        return;
    m_icon->Detach();
    m_icon->RemoveIcon();
    // a menu of the icon may still be open on the stack: the toolkit deletes
    // the icon once that is over
    m_icon.release()->Destroy();
}

std::unique_ptr<wxMenu> TrayIcon::CreateMenu() const
{
    auto menu = std::make_unique<wxMenu>();
    if (!m_buildMenu)
        return menu;
    for (const TrayMenuItem& item : m_buildMenu())
    {
        if (item.command == 0)
        {
            menu->AppendSeparator();
            continue;
        }
        const int id = ToMenuItemId(item.command);
        wxMenuItem* added = menu->Append(id, ToWx(item.text));
        menu->Enable(id, item.enabled);
        if (item.isDefault)
            ShowInBold(*added);
    }
    return menu;
}

void TrayIcon::PopupOver(wxDialog* dialog)
{
    // after the toolkit's event, from the dialog's loop
    Defer(
        [over = wxWeakRef<wxDialog>(dialog)](TrayIcon& icon)
        {
            std::unique_ptr<wxMenu> menu = icon.CreateMenu();
            if (!over || !over->IsModal())
                return;
            // the icon may be removed while the menu is open
            menu->Bind(wxEVT_MENU,
                       [self = std::weak_ptr<TrayIcon*>(icon.m_self)](wxCommandEvent& event)
                       {
                           const int command = FromMenuItemId(event.GetId());
                           if (std::shared_ptr<TrayIcon*> alive = self.lock())
                               (*alive)->Defer([command](TrayIcon& icon)
                                               { icon.RunCommand(command); });
                       });
            const MenuOpen open(icon);
            over->PopupMenu(menu.get(), over->ScreenToClient(wxGetMousePosition()));
        });
}

void TrayIcon::RunCommand(int command)
{
    if (m_onCommand)
        m_onCommand(command);
}

void TrayIcon::RunLeftClick()
{
    if (m_onLeftClick)
        m_onLeftClick();
}

void TrayIcon::Defer(std::function<void(TrayIcon&)> action)
{
    std::weak_ptr<TrayIcon*> self = m_self;
    auto run = [self, action = std::move(action)]
    {
        if (std::shared_ptr<TrayIcon*> icon = self.lock())
            action(**icon);
    };
    if (wxTheApp)
        wxTheApp->CallAfter(run);
    else
        run();
}
} // namespace platform
