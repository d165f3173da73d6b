#pragma once
#include "platform/wx/TrayIcon.h"

#include <functional>
#include <string>
#include <vector>

class wxWindow;

namespace platform::test
{
// The desktop of the window tests' display (run-with-xvfb starts a window
// manager and a tray host there), reached over a connection of the test's
// own, as another program on the desktop would reach it.

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// From now on the helpers below reach the desktop of another display (its
// name, with the cookie XAUTHORITY names), as a program started there would;
// false when it cannot be reached.
bool ReachDisplay(const std::string& name);

// Waits until the window manager and the tray host that run-with-xvfb
// started own the display (at most ms); true at once when it started none.
bool WaitForDesktop(unsigned ms = 10000);

// The icons that the tray host holds now, where they are on the screen.
std::vector<ScreenRect> TrayIcons();
// Runs the loop until the tray holds `count` icons (at most ms).
bool WaitForTrayIcons(size_t count, unsigned ms = 5000);

// Real input, as the user's mouse and keyboard make it (XTest).
void MoveMouseTo(int x, int y);
void ClickAt(int x, int y, int button = 1);
// A key by its name ("Down", "Return", "Escape").
void PressKey(const char* name);
// Types the text (ASCII letters, digits, blanks and "/.-_:~"), with Shift
// where the character needs it.
void TypeText(const std::string& text);

// Opens the icon's menu with a real right click (the icon in the tray host
// at `place`) and, once the menu is up, saves a picture of the screen as
// <screenshot>.png (when given) and picks with Return the item that `downs`
// presses of the Down key reach, as the user's keyboard would: the first
// press selects the first item that is not greyed. The menu is the one
// `items` builds. False when the menu did not open within 5 seconds.
bool PickFromTrayMenu(platform::TrayIcon& icon, const ScreenRect& place,
                      const platform::TrayIcon::MenuBuilder& items, int downs,
                      const std::string& screenshot);

// Opens the icon's menu with a real right click and keeps it open for ms
// with the mouse resting where it clicked, as a user who reads the menu;
// meanwhile `watch` runs every 100 ms inside the menu's loop. Then saves a
// picture of the screen as <screenshot>.png (when given) and closes the
// menu with Escape. False when the menu did not open within 5 seconds.
bool HoldTrayMenuOpen(platform::TrayIcon& icon, const ScreenRect& place,
                      const platform::TrayIcon::MenuBuilder& items, unsigned ms,
                      const std::function<void()>& watch, const std::string& screenshot);
// Whether a tooltip of any program is on the screen now.
bool TooltipShown();

// What the minimise button of the title bar does: the window manager is
// asked to iconify the window.
void IconifyByWindowManager(wxWindow* window);

enum class WmState
{
    Withdrawn, // not managed: hidden by the program
    Normal,
    Iconic
};
// The state the window manager gives the window (its WM_STATE).
WmState WindowManagerState(wxWindow* window);
// Whether the window is mapped and visible on the screen.
bool IsOnScreen(wxWindow* window);

// A top-level window of any program on the display, mapped and visible,
// whose title (UTF-8) is the text: true and its place on the screen.
bool FindWindowByTitle(const std::string& title, ScreenRect& place);
// Has the window manager activate and raise that window, as a click on its
// entry in a task bar does; false when there is none.
bool ActivateWindowByTitle(const std::string& title);

// The whole screen (the tray host and open menus too) as <name>.png, where
// SaveScreenshot puts its pictures; the file's path, empty when nothing
// could be saved.
std::string SaveScreenScreenshot(const std::string& name);
} // namespace platform::test
