#pragma once
#include <wx/icon.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxBitmap;
class wxDialog;
class wxMenu;
class wxTimer;

namespace platform
{
// One line of a tray icon's menu: a command with its text (Windows-1252, "&"
// before the mnemonic), or a separator (command 0). The menu's default item
// (what a left click on the icon does too) is shown in bold.
struct TrayMenuItem
{
    int command = 0;
    std::string text;
    bool enabled = true;
    bool isDefault = false;
};

// An icon in the desktop's notification area: a picture, a tooltip cut to a
// length, a menu that the owner builds each time it opens (right click), and
// the left click and the menu's commands handed to the owner. It needs a
// tray host on the display (the system-tray protocol); without one nothing
// is shown and Show() says so.
//
// The owner's handlers run from the loop after the toolkit's event that
// caused them, never inside it, so a handler may delete the icon.
//
// While the icon's menu is open the tooltip is not shown: a new text or
// picture is kept and shown only once the menu has closed, so a tip written
// every second never covers the menu.
class TrayIcon
{
  public:
    using MenuBuilder = std::function<std::vector<TrayMenuItem>()>;
    using CommandHandler = std::function<void(int command)>;
    using ClickHandler = std::function<void()>;

    // Tooltips are cut to maxTip characters.
    explicit TrayIcon(size_t maxTip);
    // Removes the icon.
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Whether the display has a tray host now.
    static bool IsAvailable();

    void SetMenu(MenuBuilder build) { m_buildMenu = std::move(build); }
    void OnCommand(CommandHandler handler) { m_onCommand = std::move(handler); }
    void OnLeftClick(ClickHandler handler) { m_onLeftClick = std::move(handler); }

    // Adds the icon, or changes picture and tooltip when it is shown; false,
    // with nothing shown, without a tray host or a valid picture.
    bool Show(const wxBitmap& picture, const std::string& tip);
    // The tooltip, also while the icon is not shown (the next Show keeps it
    // when given the same text) or its menu is open.
    void SetTooltip(const std::string& tip);
    const std::string& GetTooltip() const { return m_tip; }
    void Remove();
    bool IsShown() const { return m_shown; }
    bool IsMenuOpen() const { return m_menuOpen; }
    size_t MaxTip() const { return m_maxTip; }

    // The menu as the next right click opens it (the caller owns it): the
    // owner's items, their commands carried through ToMenuItemId.
    std::unique_ptr<wxMenu> CreateMenu() const;
    // What the user's actions lead to, at once: a command of the menu, a
    // left click.
    void RunCommand(int command);
    void RunLeftClick();

  private:
    class Icon;
    class MenuOpen;
    // Opens the menu over the dialog that holds the input.
    void PopupOver(wxDialog* dialog);
    // Hands picture and tooltip to the toolkit, unless the menu is open.
    void Apply();
    // The menu has closed: picture and tip go to the toolkit a moment later.
    void MenuClosed();
    // Hands a toolkit event on to the owner from the loop, unless the icon is gone by then.
    void Defer(std::function<void(TrayIcon&)> action);

    const size_t m_maxTip;
    std::unique_ptr<Icon> m_icon;
    wxIcon m_picture;
    bool m_shown = false;
    bool m_menuOpen = false;
    std::string m_tip;
    MenuBuilder m_buildMenu;
    CommandHandler m_onCommand;
    ClickHandler m_onLeftClick;
    // expires with the icon: deferred events check it
    std::shared_ptr<TrayIcon*> m_self;
    std::unique_ptr<wxTimer> m_afterMenu;
};
} // namespace platform
