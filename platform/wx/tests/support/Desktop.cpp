/*
 * Lets the window tests act on an X desktop from outside the toolkit and look at the result. Mouse
 * and keys are sent as XTest events over a connection of the tests' own, and windows, tray icons,
 * menus and titles are found by walking the server's window tree and reading properties. The waits
 * for the tray go through ShowAndSettle, so the program under test goes on working meanwhile. Tray
 * menus are driven from a timer that ticks inside the menu's own loop. The functions share one
 * display connection, which may be null and can be exchanged while the tests run.
 */
#include "platform/wx/tests/support/Desktop.h"

#include "platform/wx/tests/support/Screenshot.h"

#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>

// after the toolkit's headers: X11 defines names such as None and Bool
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace platform::test
{
namespace
{
using Clock = std::chrono::steady_clock;

// The test's own connection to the display, for the process's life; a test
// may turn it to another display (ReachDisplay).
Display*& ConnectionSlot()
{
    // Opened at the first use, on the display the environment names. A failure leaves null in the
    // slot, and it is not tried again; only ReachDisplay puts another connection there.
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

Display* Connection()
{
    return ConnectionSlot();
}

Atom AtomOf(const char* name)
{
    // False makes the server create a name it does not know yet, so asking for a property nobody
    // has set is no error. The atom is asked for anew each time because its number belongs to one
    // server, and the connection may change.
    return XInternAtom(Connection(), name, False);
}

bool HasOwner(const char* selection)
{
    // Window managers and tray hosts announce themselves by owning a selection, so an owner means
    // that the program is running.
    return XGetSelectionOwner(Connection(), AtomOf(selection)) != None;
}

// The X window of a toolkit window, looked up in the process through GDK,
// as the test programs build without GTK's headers.
Window XWindowOf(wxWindow* window)
{
    using GetWindow = void* (*)(void*);
    using GetXid = unsigned long (*)(void*);
    static auto getWindow =
        reinterpret_cast<GetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto getXid = reinterpret_cast<GetXid>(::dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    // None covers a missing window, one without a handle and a process in which GDK's X11
    // functions are not loaded.
    if (!window || !window->GetHandle() || !getWindow || !getXid)
        return None;
    // A widget has a GDK window only once it is realized; before that the result is None.
    void* gdkWindow = getWindow(window->GetHandle());
    return gdkWindow ? getXid(gdkWindow) : None;
}

bool HasProperty(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A missing property is no failure of the call: it returns Success with the type None, so both
    // have to be checked. One unit of data is enough to learn whether the property exists.
    const bool found = XGetWindowProperty(display, window, property, 0, 1, False, AnyPropertyType,
                                          &type, &format, &items, &after, &data) == Success &&
                       type != None;
    if (data)
        XFree(data);
    return found;
}

// Embedded icons: clients of the embedding protocol that a tray host took
// into a window of its own and shows.
void CollectIcons(Display* display, Window window, Window root, Atom info,
                  std::vector<ScreenRect>& icons)
{
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i)
    {
        const Window child = children[i];
        XWindowAttributes attributes{};
        // Direct children of the root are left out, as an icon a host took in lies deeper. The
        // property alone is not enough either: the icon must be viewable, with every window above
        // it mapped.
        if (window != root && HasProperty(display, child, info) &&
            XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable)
        {
            ScreenRect rect;
            Window unused = None;
            // A window's own x and y count from its parent. This turns its top left corner into
            // screen coordinates, which ClickAt and MoveMouseTo take.
            XTranslateCoordinates(display, child, root, 0, 0, &rect.x, &rect.y, &unused);
            rect.width = attributes.width;
            rect.height = attributes.height;
            icons.push_back(rect);
        }
        // Goes down into every child, whether or not it was an icon, since the host's window may
        // lie at any depth.
        CollectIcons(display, child, root, info, icons);
    }
    if (children)
        XFree(children);
}

void Flush()
{
    // Waits until the server has worked through the requests, which a mere flush would not do.
    // False keeps events that have arrived in the queue. The programs that receive the input may
    // still have to handle it.
    XSync(Connection(), False);
}

// Whether a window of the type (_NET_WM_WINDOW_TYPE_...) is mapped on the
// screen: open menus and tips are windows of the root of their own.
bool ShownOfType(const char* windowType)
{
    Display* display = Connection();
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom typeProperty = AtomOf("_NET_WM_WINDOW_TYPE");
    const Atom wanted = AtomOf(windowType);
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return false;
    bool shown = false;
    // Looks only at direct children of the root and stops at the first match.
    for (unsigned i = 0; i < count && !shown; ++i)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asks for a single atom, so of a window that lists several types only the first is
        // compared. Xlib hands out 32-bit items as longs, which is why the data can be read as an
        // Atom.
        if (XGetWindowProperty(display, children[i], typeProperty, 0, 1, False, XA_ATOM, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1 && format == 32)
            shown = reinterpret_cast<Atom*>(data)[0] == wanted;
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return shown;
}

bool PopupMenuShown()
{
    return ShownOfType("_NET_WM_WINDOW_TYPE_POPUP_MENU");
}

// Opens the icon's menu with a real right click and, once the menu is on
// the screen (or after 5 seconds), calls onMenu every 100 ms from a timer
// inside the menu's own loop until it returns true. A menu still open 2
// seconds after that gets Escape, so the test fails instead of waiting for
// ever; the menu holds the keyboard, so the key reaches no window. Whether
// onMenu came to return true.
bool WithTrayMenu(platform::TrayIcon& icon, const ScreenRect& place,
                  const platform::TrayIcon::MenuBuilder& items, const std::function<bool()>& onMenu)
{
    bool opened = false;
    bool done = false;
    int waits = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   const bool menuShown = PopupMenuShown();
                   // This tick comes 2 seconds after onMenu returned true. It is the way out for a
                   // menu that the keys did not close.
                   if (done)
                   {
                       if (menuShown)
                           PressKey("Escape");
                       return;
                   }
                   // The first look comes 200 ms after the menu was asked for, then up to 49 more
                   // follow, 100 ms apart. At the fiftieth miss onMenu is called even without a
                   // menu, so it cannot take the menu for granted.
                   if (!menuShown && ++waits < 50)
                   {
                       timer.StartOnce(100);
                       return;
                   }
                   done = onMenu();
                   // Armed again only after onMenu has returned. onMenu may run the loop itself,
                   // as a screenshot does, and a repeating timer could then enter this handler a
                   // second time.
                   timer.StartOnce(done ? 2000 : 100);
               });
    // Wraps the caller's builder to learn that the icon has asked for its menu, and starts the
    // timer just before the menu opens.
    icon.SetMenu(
        [&]
        {
            opened = true;
            timer.StartOnce(200);
            return items();
        });
    ClickAt(place.CentreX(), place.CentreY(), 3);
    const auto end = Clock::now() + std::chrono::seconds(5);
    // The 5 seconds apply only until the menu is asked for. After that the timer brings the end,
    // as each tick either arms the next one or has set done.
    while (!done && (opened || Clock::now() < end))
        ShowAndSettle(nullptr, 20);
    timer.Stop();
    // The wrapper refers to locals of this function, so the caller's own builder has to be back in
    // place before they go.
    icon.SetMenu(items);
    return done;
}
} // namespace

bool WaitForDesktop(unsigned ms)
{
    // Without the variable no tray host is expected, and a working connection is all that is asked
    // for.
    if (!std::getenv("DALVANO_TRAY_HOST") || !Connection())
        return Connection() != nullptr;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // Both have to be there: the window manager and the tray host of screen 0. The time is checked
    // after the look, so even a limit of 0 looks once.
    while (!HasOwner("WM_S0") || !HasOwner("_NET_SYSTEM_TRAY_S0"))
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<ScreenRect> TrayIcons()
{
    std::vector<ScreenRect> icons;
    Display* display = Connection();
    if (!display)
        return icons;
    const Window root = DefaultRootWindow(display);
    // The root is given twice, as the window to start from and as the one that coordinates refer
    // to. The walk tells its top level by the two being equal.
    CollectIcons(display, root, root, AtomOf("_XEMBED_INFO"), icons);
    return icons;
}

bool WaitForTrayIcons(size_t count, unsigned ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // Wants the exact number, so a count of 0 waits for the last icon to go. Without a display the
    // list is empty, and 0 is met at once.
    while (TrayIcons().size() != count)
    {
        if (Clock::now() > end)
            return false;
        ShowAndSettle(nullptr, 20);
    }
    return true;
}

void MoveMouseTo(int x, int y)
{
    if (Display* display = Connection())
    {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        Flush();
    }
}

void ClickAt(int x, int y, int button)
{
    Display* display = Connection();
    if (!display)
        return;
    // A button event carries no position and goes to where the pointer is, so the pointer has to
    // be moved first. -1 stands for the screen the pointer is on.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    Flush();
}

void PressKey(const char* name)
{
    Display* display = Connection();
    if (!display)
        return;
    // The name is that of an X keysym, such as "Return" or "Down". A key the keyboard map lacks
    // has the code 0 and is left out without a word. No modifier is pressed along with it.
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(name));
    if (key == 0)
        return;
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    Flush();
}

void TypeText(const std::string& text)
{
    Display* display = Connection();
    if (!display)
        return;
    // Letters and digits are their own keysym names; these characters have names in words. One
    // that is neither, such as a bracket, gives NoSymbol and is skipped, while the rest of the
    // text is still typed.
    static const std::pair<char, const char*> kNames[] = {
        {'/', "slash"}, {'.', "period"}, {'-', "minus"},     {'_', "underscore"},
        {' ', "space"}, {':', "colon"},  {'~', "asciitilde"}};
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    for (const char c : text)
    {
        std::string name(1, c);
        for (const auto& [character, keyName] : kNames)
            if (c == character)
                name = keyName;
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode key = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (key == 0)
            continue;
        // the key's plain symbol differs: the character is the shifted one
        const bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != sym;
        if (shifted)
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
    }
    // One sync for the whole text is enough, since the server handles the requests of one
    // connection in order.
    Flush();
}

bool PickFromTrayMenu(platform::TrayIcon& icon, const ScreenRect& place,
                      const platform::TrayIcon::MenuBuilder& items, int downs,
                      const std::string& screenshot)
{
    return WithTrayMenu(icon, place, items,
                        [&]
                        {
                            // Taken before the keys, so the picture shows the menu as it opened.
                            if (!screenshot.empty())
                                SaveScreenScreenshot(screenshot);
                            for (int i = 0; i < downs; ++i)
                                PressKey("Down");
                            PressKey("Return");
                            // Ends the calls after one round. The result therefore says that the
                            // keys were sent, not that an entry was chosen.
                            return true;
                        });
}

bool HoldTrayMenuOpen(platform::TrayIcon& icon, const ScreenRect& place,
                      const platform::TrayIcon::MenuBuilder& items, unsigned ms,
                      const std::function<void()>& watch, const std::string& screenshot)
{
    bool started = false;
    bool seen = false;
    Clock::time_point end{};
    const bool closed = WithTrayMenu(icon, place, items,
                                     [&]
                                     {
                                         if (!started)
                                         {
                                             // The time counts from the first call, when the menu
                                             // has come up, and not from the click. Whether it
                                             // really is up is noted here, because WithTrayMenu
                                             // also calls after waiting in vain.
                                             started = true;
                                             seen = PopupMenuShown();
                                             end = Clock::now() + std::chrono::milliseconds(ms);
                                         }
                                         watch();
                                         // watch runs at least once, even for 0 ms. For 250 ms it
                                         // runs about four times, at 0, 100, 200 and 300, and the
                                         // last round closes the menu.
                                         if (Clock::now() < end)
                                             return false;
                                         if (!screenshot.empty())
                                             SaveScreenScreenshot(screenshot);
                                         PressKey("Escape");
                                         return true;
                                     });
    return closed && seen;
}

bool TooltipShown()
{
    return ShownOfType("_NET_WM_WINDOW_TYPE_TOOLTIP");
}

void IconifyByWindowManager(wxWindow* window)
{
    Display* display = Connection();
    const Window xwindow = XWindowOf(window);
    if (!display || xwindow == None)
        return;
    // Only a request to the window manager, which acts on it in its own time. A test has to wait
    // for the state to change before it relies on it.
    XIconifyWindow(display, xwindow, DefaultScreen(display));
    Flush();
}

WmState WindowManagerState(wxWindow* window)
{
    Display* display = Connection();
    const Window xwindow = XWindowOf(window);
    if (!display || xwindow == None)
        return WmState::Withdrawn;
    const Atom wmState = AtomOf("WM_STATE");
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    // The window manager writes this property, whose type bears the same name. Its first item is
    // the state. A window without the property leaves the state at withdrawn, as does one that has
    // no X window yet.
    if (XGetWindowProperty(display, xwindow, wmState, 0, 2, False, wmState, &type, &format, &items,
                           &after, &data) == Success &&
        data && items > 0 && format == 32)
        state = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return state == NormalState   ? WmState::Normal
           : state == IconicState ? WmState::Iconic
                                  : WmState::Withdrawn;
}

bool IsOnScreen(wxWindow* window)
{
    Display* display = Connection();
    const Window xwindow = XWindowOf(window);
    XWindowAttributes attributes{};
    // Viewable means that the window and all its parents are mapped. A window covered by others or
    // lying beyond the screen's edge still counts.
    return display && xwindow != None && XGetWindowAttributes(display, xwindow, &attributes) &&
           attributes.map_state == IsViewable;
}

namespace
{
std::string TitleOf(Display* display, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length is given in units of four bytes, so up to 4096 bytes of the title are read. A
    // window without the property gives an empty string.
    if (XGetWindowProperty(display, window, AtomOf("_NET_WM_NAME"), 0, 1024, False,
                           AtomOf("UTF8_STRING"), &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), items);
    if (data)
        XFree(data);
    return title;
}

// Searches depth first and takes the first viewable window with exactly this title, setting the
// place and the optional window only then. A match is needed below the root's children too,
// because window managers put a program's window into a frame. The title should not be empty, as
// windows without one read as empty too.
bool FindTitled(Display* display, Window window, Window root, const std::string& title,
                ScreenRect& place, Window* foundWindow = nullptr)
{
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes{};
        if (TitleOf(display, children[i]) == title &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable)
        {
            Window unused = None;
            XTranslateCoordinates(display, children[i], root, 0, 0, &place.x, &place.y, &unused);
            place.width = attributes.width;
            place.height = attributes.height;
            if (foundWindow)
                *foundWindow = children[i];
            found = true;
        }
        else
            found = FindTitled(display, children[i], root, title, place, foundWindow);
    }
    if (children)
        XFree(children);
    return found;
}
} // namespace

bool FindWindowByTitle(const std::string& title, ScreenRect& place)
{
    Display* display = Connection();
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    // The place is left as it was if no window matches.
    return FindTitled(display, root, root, title, place);
}

bool ActivateWindowByTitle(const std::string& title)
{
    Display* display = Connection();
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    ScreenRect place;
    Window window = None;
    // The place is needed only for the call; what counts here is the window's id.
    if (!FindTitled(display, root, root, title, place, &window))
        return false;
    // what a click on its entry in a task bar asks of the window manager
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomOf("_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root with the two masks a window manager listens for there, so it gets the
    // request instead of the window. True therefore means that it was asked, not that the window
    // is active already.
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    Flush();
    return true;
}

std::string SaveScreenScreenshot(const std::string& name)
{
    Display* display = Connection();
    const std::string path = ScreenshotPath(name);
    // An empty path means that no picture is to be saved, so it returns before waiting or reading
    // the screen.
    if (!display || path.empty())
        return {};
    ShowAndSettle(nullptr, 100); // what is pending is drawn first
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // Reads the root with the windows that lie on it, so menus and tips of other programs are in
    // the picture too.
    XImage* picture = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                                static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!picture)
        return {};
    wxImage image(attributes.width, attributes.height);
    // the masks of a true-colour screen, each shifted down to 8 bits
    auto channel = [](unsigned long pixel, unsigned long mask)
    {
        // A mask of 0 has no lowest bit to find, and the loop below would not end.
        if (mask == 0)
            return static_cast<unsigned char>(0);
        while (!(mask & 1))
        {
            mask >>= 1;
            pixel >>= 1;
        }
        // Stretches a channel of any width to 0 to 255. With a five-bit mask the full value 31
        // gives 31 * 255 / 31 = 255; with six bits 32 gives 32 * 255 / 63 = 129. An eight-bit
        // channel stays as it is.
        return static_cast<unsigned char>((pixel & mask) * 255 / mask);
    };
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const unsigned long pixel = XGetPixel(picture, x, y);
            image.SetRGB(x, y, channel(pixel, picture->red_mask),
                         channel(pixel, picture->green_mask), channel(pixel, picture->blue_mask));
        }
    XDestroyImage(picture);
    // Saving needs the PNG handler, which is added only if nobody has done so yet. wxImage owns it
    // from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    return image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG) ? path : std::string();
}
// Turns the later calls in this namespace to another display; if that cannot be opened, the
// present connection stays. Ids of the toolkit's windows mean something only on the toolkit's own
// display, so the functions that take a wxWindow need both to be on the same one.
bool ReachDisplay(const std::string& name)
{
    Display* other = XOpenDisplay(name.c_str());
    if (!other)
        return false;
    // the old connection stays open: nothing of it is used again
    ConnectionSlot() = other;
    return true;
}
} // namespace platform::test
