/*
 * Shows a tray icon in a real tray host and checks that its picture, tip and menu reach the screen
 * and that clicks and picked commands reach the owner. Each test sets its menu and handlers before
 * Show, asks the host where the icon is, and plays the mouse at that place. Results come only
 * while the message loop runs, so they are awaited with a time limit. Where a modal dialog blocks
 * the test, a one-shot timer plays the steps from inside the dialog's loop.
 */
#include "platform/wx/TrayIcon.h"
#include "platform/wx/MenuIds.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using platform::TrayIcon;
using platform::TrayMenuItem;
using namespace platform::test;

wxBitmap Picture()
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLUE_BRUSH);
    dc.Clear();
    dc.SetBrush(*wxYELLOW_BRUSH);
    dc.DrawCircle(8, 8, 5);
    // The bitmap has to be released from the drawing context before it is handed out, as wxWidgets
    // doesn't allow other use of a bitmap that is still selected.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// The main program's tray menu, its first item greyed, "Wiederherstellen"
// its default.
std::vector<TrayMenuItem> OfflineMenu()
{
    // Each entry gives command, text, enabled and default; the empty one becomes the separator,
    // which still counts as a position. For picking, the greyed entry and the separator drop out,
    // so 40002 is number 1 and 40004 number 2.
    return {{40006, "Verbindung trennen", false},
            {},
            {40002, "Wiederherstellen", true, true},
            {40004, "Beenden"}};
}

// The text of the GTK label that shows a menu item, with its markup, and
// whether the label takes markup; looked up in the process as the tests
// build without GTK's headers.
std::pair<std::string, bool> ShownLabel(wxMenuItem* item)
{
    using GetChild = void* (*)(void*);
    using GetText = const char* (*)(void*);
    using GetFlag = int (*)(void*);
    // Searches the libraries already loaded into the process; a function that isn't there comes
    // back as null and is caught below.
    auto child = reinterpret_cast<GetChild>(::dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    auto text = reinterpret_cast<GetText>(::dlsym(RTLD_DEFAULT, "gtk_label_get_label"));
    auto markup = reinterpret_cast<GetFlag>(::dlsym(RTLD_DEFAULT, "gtk_label_get_use_markup"));
    if (!child || !text || !markup || !item || !item->GetMenuItem())
        return {"(no GTK)", false};
    // A GTK menu item is a container with one child, here the label that shows its text.
    void* label = child(item->GetMenuItem());
    if (!label)
        return {"(no label)", false};
    // This call returns the text as it was set, with markup and underscores. The label owns the
    // string, so it is copied into the result.
    const char* shown = text(label);
    return {shown ? shown : "", markup(label) != 0};
}

// Fixture for a display with a running tray host. A fatal failure in its SetUp keeps the test body
// from running, so without a host there is one clear message instead of a row of timeouts.
class TrayIconTest : public WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(TrayIcon::IsAvailable()) << "run-with-xvfb starts a tray host";
    }

    // Adds a default limit of five seconds. It hides the namespace's function of the same name, so
    // the call has to be qualified or it would call itself.
    static bool RunUntil(const std::function<bool()>& done, unsigned ms = 5000)
    {
        return platform::test::RunUntil(done, ms);
    }

    // Where the one icon of the tray host is.
    static ScreenRect TheIcon()
    {
        // Waits for exactly one icon first, since a new icon reaches the host only after a while
        // and with several the front one might be the wrong one.
        EXPECT_TRUE(WaitForTrayIcons(1));
        const std::vector<ScreenRect> icons = TrayIcons();
        return icons.empty() ? ScreenRect{} : icons.front();
    }
};

TEST_F(TrayIconTest, TheIconComesIntoTheTrayHostWithItsTipCutAndGoesAgain)
{
    TrayIcon icon(63);
    // The tip is 80 characters long, 40 of text and 40 of "x". The icon was made with a limit of
    // 63, so 23 of the "x" remain.
    const std::string tip = "Zeit(h):00:00:05 | Kosten(EUR): 0.012 | " + std::string(40, 'x');
    ASSERT_TRUE(icon.Show(Picture(), tip));
    EXPECT_TRUE(icon.IsShown());
    EXPECT_EQ(icon.GetTooltip(), tip.substr(0, 63));
    const ScreenRect place = TheIcon();
    EXPECT_GT(place.width, 0);
    // the tip shows while the mouse rests on the icon
    MoveMouseTo(place.CentreX(), place.CentreY());
    // There is no window to show here; the call just keeps the loop running for 1.5 seconds so
    // that the tip can come up.
    ShowAndSettle(nullptr, 1500);
    EXPECT_FALSE(SaveScreenScreenshot("tray-icon-with-tip").empty());
    MoveMouseTo(0, 0);

    icon.Remove();
    EXPECT_FALSE(icon.IsShown());
    EXPECT_TRUE(WaitForTrayIcons(0));
    // a later Show brings a new icon
    ASSERT_TRUE(icon.Show(Picture(), "kurz"));
    EXPECT_EQ(icon.GetTooltip(), "kurz");
    EXPECT_TRUE(WaitForTrayIcons(1));
    // The earlier icon is still up at this point. A Show without a picture fails and also takes
    // that icon away, as the count of 0 shows.
    EXPECT_FALSE(icon.Show(wxNullBitmap, "kurz")) << "no picture, no icon";
    EXPECT_TRUE(WaitForTrayIcons(0));
}

TEST_F(TrayIconTest, ALeftClickReachesTheOwnerWhichMayRemoveTheIcon)
{
    TrayIcon icon(63);
    int clicks = 0;
    // The handler removes the icon while its click is still being handled, so the icon must bear
    // being taken down from within its own callback.
    icon.OnLeftClick(
        [&]
        {
            ++clicks;
            icon.Remove();
        });
    ASSERT_TRUE(icon.Show(Picture(), "Korvex Dalvano 3.0"));
    const ScreenRect place = TheIcon();
    ClickAt(place.CentreX(), place.CentreY());
    EXPECT_TRUE(RunUntil([&] { return clicks == 1; }));
    EXPECT_TRUE(WaitForTrayIcons(0));
}

TEST_F(TrayIconTest, ARightClickOpensTheOwnersMenuAndThePickedCommandReachesTheOwner)
{
    TrayIcon icon(127);
    icon.SetMenu(OfflineMenu);
    // Builds the menu without opening it, so its entries can be checked without mouse or screen.
    std::unique_ptr<wxMenu> menu = icon.CreateMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 4u);
    EXPECT_TRUE(menu->FindItemByPosition(1)->IsSeparator());
    // The toolkit's menu uses ids of its own, so every lookup goes through ToMenuItemId. The owner
    // gets its own number back, as 40002 below shows.
    const int disconnect = platform::ToMenuItemId(40006);
    EXPECT_EQ(platform::FromWx(menu->GetLabelText(disconnect)), "Verbindung trennen");
    EXPECT_FALSE(menu->IsEnabled(disconnect));
    EXPECT_TRUE(menu->IsEnabled(platform::ToMenuItemId(40002)));

    std::vector<int> commands;
    icon.OnCommand([&](int command) { commands.push_back(command); });
    ASSERT_TRUE(icon.Show(Picture(), "Korvex Dalvano 3.0"));
    ASSERT_TRUE(PickFromTrayMenu(icon, TheIcon(), OfflineMenu, 1, "tray-menu"));
    // The command may arrive only after the menu has closed, so the loop runs on until it is
    // there.
    EXPECT_TRUE(RunUntil([&] { return !commands.empty(); }));
    // the greyed first item is passed over
    EXPECT_EQ(commands, std::vector<int>{40002});
}

TEST_F(TrayIconTest, TheMenusDefaultItemIsBold)
{
    TrayIcon icon(127);
    // The default item's label goes through several steps: "&B" becomes GTK's mnemonic "_B", "&&"
    // becomes a single "&" and is escaped to "&amp;" for the markup, and the plain "_" is doubled
    // so that it isn't taken for a mnemonic. Bold tags then enclose the whole.
    icon.SetMenu(
        []
        {
            return std::vector<TrayMenuItem>{
                {40003, "&Optionen"}, {}, {40004, "&Beenden && Schlie_en", true, true}};
        });
    std::unique_ptr<wxMenu> menu = icon.CreateMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    // the mnemonic kept, a doubled "&" and a "_" shown as they are
    EXPECT_EQ(ShownLabel(menu->FindItemByPosition(2)),
              std::make_pair(std::string("<b>_Beenden &amp; Schlie__en</b>"), true));
    EXPECT_EQ(ShownLabel(menu->FindItemByPosition(0)).second, false) << "not the default";
    EXPECT_EQ(platform::FromWx(menu->FindItemByPosition(2)->GetItemLabelText()),
              "Beenden & Schlie_en")
        << "the toolkit's own text stays";

    // as the user sees it
    std::vector<int> commands;
    // Replaces the menu set above; the picked entry is now the default "Wiederherstellen".
    icon.SetMenu(OfflineMenu);
    icon.OnCommand([&](int command) { commands.push_back(command); });
    ASSERT_TRUE(icon.Show(Picture(), "Korvex Dalvano 3.0"));
    ASSERT_TRUE(PickFromTrayMenu(icon, TheIcon(), OfflineMenu, 1, "tray-menu-default-bold"));
    EXPECT_TRUE(RunUntil([&] { return !commands.empty(); }));
}

TEST_F(TrayIconTest, WhileTheMenuIsOpenTheTipIsNeitherShownNorRaisedAndItsTextStillChanges)
{
    auto tip = [](int second)
    {
        char text[64];
        // Turns seconds into minutes and seconds: 65 gives "00:01:05". The text has 37 characters
        // and fits both the buffer and the icon's limit of 63.
        std::snprintf(text, sizeof text, "Zeit(h):00:%02d:%02d | Kosten(EUR): 0.012", second / 60,
                      second % 60);
        return std::string(text);
    };
    // the menu of the icon alone, and the one over a modal dialog
    for (const bool modal : {false, true})
    {
        SCOPED_TRACE(modal ? "over a modal dialog" : "alone");
        TrayIcon icon(63);
        icon.SetMenu(OfflineMenu);
        ASSERT_TRUE(icon.Show(Picture(), tip(0)));
        const ScreenRect place = TheIcon();
        // the tip written every second, as the main window writes it while
        // online
        int seconds = 0;
        int writtenWhileOpen = 0;
        // Declared after the icon and the counters its handler uses, so it is destroyed before
        // them and can't fire into something that is gone.
        wxTimer online;
        online.Bind(wxEVT_TIMER,
                    [&](wxTimerEvent&)
                    {
                        writtenWhileOpen += icon.IsMenuOpen() ? 1 : 0;
                        icon.SetTooltip(tip(++seconds));
                    });
        online.Start(1000);
        // A lambda, so that the same steps run directly or from the dialog's timer. A fatal ASSERT
        // leaves only the lambda; the caller goes on and can still end the dialog.
        auto steps = [&]
        {
            // the tip is up while the mouse rests on the icon, as the user
            // sees it before the right click
            MoveMouseTo(place.CentreX(), place.CentreY());
            ASSERT_TRUE(RunUntil([] { return TooltipShown(); })) << "no tip to be seen at all";
            int tipsSeen = 0;
            bool open = false;
            // The callback looks again and again while the menu is held open for 3.5 seconds. The
            // timer ticks about three times in that span, so asking for two writes leaves some
            // slack.
            ASSERT_TRUE(HoldTrayMenuOpen(
                icon, place, OfflineMenu, 3500,
                [&]
                {
                    open = open || icon.IsMenuOpen();
                    tipsSeen += TooltipShown() ? 1 : 0;
                },
                modal ? "tray-menu-online-modal" : "tray-menu-online"));
            EXPECT_TRUE(open);
            EXPECT_EQ(tipsSeen, 0) << "the tip covered the open menu";
            EXPECT_GE(writtenWhileOpen, 2) << "the tip was written meanwhile";
            EXPECT_EQ(icon.GetTooltip(), tip(seconds)) << "with the newest text";
            EXPECT_FALSE(icon.IsMenuOpen());
            // once the menu has closed the tip shows again on the icon
            MoveMouseTo(0, 0);
            // Lets the old tip vanish first; otherwise the next wait could be satisfied by a tip
            // that was still up.
            RunUntil([] { return !TooltipShown(); }, 3000);
            MoveMouseTo(place.CentreX(), place.CentreY());
            EXPECT_TRUE(RunUntil([] { return TooltipShown(); }));
            MoveMouseTo(0, 0);
        };
        if (!modal)
        {
            steps();
            continue;
        }
        wxDialog dialog(nullptr, wxID_ANY, "Optionen");
        dialog.SetClientSize(dialog.FromDIP(wxSize(300, 120)));
        wxTimer start;
        // ShowModal blocks, so the steps start from a timer 300 ms later, when the dialog is up,
        // and EndModal afterwards lets the loop go on.
        start.Bind(wxEVT_TIMER,
                   [&](wxTimerEvent&)
                   {
                       steps();
                       dialog.EndModal(wxID_OK);
                   });
        start.StartOnce(300);
        dialog.ShowModal();
    }
}

TEST_F(TrayIconTest, TheMenuWorksWhileAModalDialogIsOpen)
{
    TrayIcon icon(127);
    icon.SetMenu(OfflineMenu);
    std::vector<int> commands;
    wxDialog dialog(nullptr, wxID_ANY, "Update");
    dialog.SetClientSize(dialog.FromDIP(wxSize(300, 120)));
    // the pick ends the dialog, as the menu's "Beenden" would
    icon.OnCommand(
        [&](int command)
        {
            commands.push_back(command);
            // The two ways out carry different results: a picked command ends the dialog with
            // wxID_CANCEL, the fallback in the timer with wxID_OK. The value ShowModal returns
            // thus tells which one happened.
            dialog.EndModal(wxID_CANCEL);
        });
    ASSERT_TRUE(icon.Show(Picture(), "Korvex Dalvano 3.0"));
    bool picked = false;
    wxTimer pick;
    pick.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  // Number 2 among the entries that can be picked is "Beenden", command 40004.
                  picked = PickFromTrayMenu(icon, TheIcon(), OfflineMenu, 2, "tray-menu-modal");
                  // a menu that gave nothing ends the dialog all the same
                  if (!RunUntil([&] { return !commands.empty(); }))
                      dialog.EndModal(wxID_OK);
              });
    pick.StartOnce(300);
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(picked);
    EXPECT_EQ(commands, std::vector<int>{40004});
}
} // namespace
