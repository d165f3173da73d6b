/*
 * Drives the dialer protection window and its two add dialogs, partly with real mouse clicks, and
 * checks that pages, texts and layout fit and that only OK stores anything. The helpers wait for a
 * slow display, since a simulated click lands on whatever is at that place on the screen. The
 * fixture owns the settings, the autostart list and the scripted prompter that the logic objects
 * and windows work on. Modal runs are steered by steps queued with CallAfter before ShowModal
 * blocks.
 */
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "settings/ProtectedRecords.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "ui/core/AddDialerPrefixDlg.h"
#include "ui/core/AddNumberDlg.h"
#include "ui/core/DialerProtectionDlg.h"
#include "ui/wx/AddDialerPrefixDlgWnd.h"
#include "ui/wx/AddNumberDlgWnd.h"
#include "ui/wx/DialerProtectionDlgWnd.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using D = CDialerProtectionDlg;
using platform::FindControl;
using platform::FromWx;
using ui_wx_test::Click;
using ui_wx_test::Get;
using ui_wx_test::WhenShown;

// Until the window is on the screen, where a real click can reach it: a
// loaded display maps a new window late.
void WaitOnScreen(wxWindow* window)
{
    wxWindow* top = wxGetTopLevelParent(window);
    platform::test::RunUntil([top] { return platform::test::IsOnScreen(top); }, 5000);
    platform::test::ShowAndSettle(top, 100);
}

// A real click of the mouse in the middle of the control.
void MouseClick(wxWindow* control)
{
    WaitOnScreen(control);
    wxUIActionSimulator mouse;
    // The simulator takes screen coordinates, so the middle is worked out inside the control and
    // then converted: a button of 80 by 24 is hit at 40, 12 from its corner.
    mouse.MouseMove(
        control->ClientToScreen(wxPoint(control->GetSize().x / 2, control->GetSize().y / 2)));
    mouse.MouseClick();
}

// Up to 5 s: a loaded display answers late.
template <class Condition> bool Settle(platform::WxMessageLoop& loop, Condition done)
{
    // 250 waits of 20 ms make the 5 s. The condition is tested before each wait, so one that
    // already holds costs no time.
    for (int i = 0; i < 250 && !done(); ++i)
        loop.Wait(20);
    // Tested once more, so that a change during the last wait still counts.
    return done();
}

// The texts of a window's labels, top to bottom.
std::vector<std::string> Labels(wxWindow* window)
{
    // The labels keep the order of the window's children, unsorted, so a comparison also checks
    // the order in which they were created.
    std::vector<std::string> out;
    for (wxWindow* child : window->GetChildren())
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            out.push_back(FromWx(label->GetLabel()));
    return out;
}

// Controls of different pages stand in one place by turns.
std::vector<std::vector<int>> PagesShareAPlace()
{
    // Lists the pairs of controls that the layout check may find on top of each other. Each pair
    // of pages is taken once, as q starts above p: three pages would give 1-2, 1-3 and 2-3. Within
    // a pair of pages, each control of one is combined with each control of the other; two
    // controls of the same page are not paired here, so their overlap still counts as a fault.
    std::vector<std::vector<int>> pairs;
    for (int p = 1; p <= D::kPageCount; ++p)
        for (int q = p + 1; q <= D::kPageCount; ++q)
        {
            std::vector<int> a = D::PageControls(p), b = D::PageControls(q);
            // These two buttons are added by hand, so that they too may share their place with
            // controls of the other pages.
            if (q == D::kPageAutostart)
                b.insert(b.end(), {D::kDeleteFile, D::kDeleteValue});
            for (int x : a)
                for (int y : b)
                    pairs.push_back({x, y});
        }
    return pairs;
}

// The logic objects get the settings and the autostart list by reference from here, so both have
// to live longer than the dialogs of a test. The autostart list starts empty for each test.
class DialerProtectionWindowsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The program's own string file is used, as the tests compare captions and labels with its
        // German texts.
        platform::SetProgramStringFile(DALVANO_DATA_DIR "/Dalvano.strings");
        m_settings = std::make_unique<CSettings>();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        // The settings go after the base class has torn down, and the string file is unset last.
        m_settings.reset();
        platform::SetProgramStringFile({});
    }

    platform::ScriptedPrompter m_prompter;
    std::unique_ptr<CSettings> m_settings;
    CAutostartList m_autostart;
};
} // namespace

TEST_F(DialerProtectionWindowsTest, EachPageBuildsWithItsControlsAndTexts)
{
    using R = CProtectedRecords;
    // Settings, records and autostart items are all in place before the logic object is built from
    // them.
    m_settings->SetExpertMode(1);
    // The names hold bytes above 0x7F, to show that they survive the way through the record into
    // the list.
    m_settings->StoreProtectedItem(CSettings::kValidRasEntries,
                                   R::MakeRecord({"B\xFCro M\xFCnchen", "089 12345", "1"}));
    m_settings->StoreProtectedItem(CSettings::kValidRasNumbers,
                                   R::MakeRecord({"Gro\xDFmutter", "030 1234"}));
    m_autostart.push_back(std::make_unique<CAutostartItem>("Tray", "/usr/bin/tray -q", 4));
    // The long path puts pressure on the column widths of the autostart list, which are checked
    // further down.
    m_autostart.push_back(std::make_unique<CAutostartItem>(
        "Dialer", GetUserShellFolder("Startup") + "/Dialer mit einem langen Namen.desktop", 7));
    CDialerProtectionDlg logic(nullptr, *m_settings, m_autostart);
    CDialerProtectionDlgWnd window(nullptr, logic);

    Get<wxTreeCtrl>(&window, D::kTree);
    for (int id : {D::kConnectionWatch, D::kRasEntryWatch, D::kAutostartWatch})
    {
        auto* list = Get<wxChoice>(&window, id);
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->GetSize().x, list->GetBestSize().x) << "the longest level fits: " << id;
    }
    for (int id : {D::kPrefixList, D::kEntryList, D::kNumberList, D::kAutostartList})
        Get<platform::ReportList>(&window, id);
    // Some literals are split after \xFC because the b that follows is a hex digit and would be
    // read as part of the escape.
    const struct
    {
        int id;
        const char* text;
    } texts[] = {{D::kGeneralGroup, "Allgemein"},
                 {D::kProtection, "Dialerschutz aktivieren"},
                 {D::kConnectionGroup, "Verbindungs\xFC"
                                       "berwachung"},
                 {D::kRasEntryGroup, "Netwerkverbindungen \xFC"
                                     "berwachen"},
                 {D::kAutostartGroup, "Autostart-Men\xFC \xFC"
                                      "berwachen"},
                 {D::kAddPrefix, "Hinzuf\xFCgen"},
                 {D::kChangePrefix, "\xC4ndern"},
                 {D::kRemovePrefix, "Entfernen"},
                 {D::kDeleteRasEntry, "DF\xDC-Verbindung l\xF6schen"},
                 {D::kAddNumber, "Hinzuf\xFCgen"},
                 {D::kChangeNumber, "\xC4ndern"},
                 {D::kRemoveNumber, "Entfernen"},
                 {D::kExpert, "&Expertenmodus aktivieren"},
                 {D::kDeleteFile, "Datei l\xF6schen"},
                 {D::kDeleteValue, "Registry-Eintrag l\xF6schen"},
                 {platform::kIdOk, "OK"},
                 {platform::kIdCancel, "Abbrechen"},
                 {platform::kIdHelp, "Hilfe"}};
    for (const auto& text : texts)
    {
        // The search goes through all descendants and finds hidden controls too, so the texts of
        // every page can be checked without turning to it.
        wxWindow* control = wxWindow::FindWindowById(text.id, &window);
        ASSERT_NE(control, nullptr) << text.id;
        EXPECT_EQ(FromWx(control->GetLabel()), text.text) << text.id;
    }
    for (int id : {D::kGeneralGroup, D::kConnectionGroup, D::kRasEntryGroup, D::kAutostartGroup})
        Get<wxStaticBox>(&window, id);
    EXPECT_EQ(FromWx(Get<platform::ReportList>(&window, D::kNumberList)->GetItemText(0)),
              "Gro\xDFmutter");

    // The window has to be shown and laid out first, since the tree gives a bounding rectangle
    // only for an item that is visible.
    platform::test::ShowAndSettle(&window);
    auto* tree = Get<wxTreeCtrl>(&window, D::kTree);
    std::vector<wxTreeItemId> items;
    wxTreeItemIdValue cookie;
    // The cookie carries the position from one call to the next, and an invalid item marks the end
    // of the root's children.
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie))
        items.push_back(item);
    ASSERT_EQ(items.size(), 5u);
    // Goes backwards, so that the first selection is a change even if the window opens on page 1,
    // and the loop ends on page 1. The items count from 0 and the pages from 1, so page 5 is
    // items[4].
    for (int page = D::kPageCount; page >= 1; --page)
    {
        tree->SelectItem(items[static_cast<size_t>(page - 1)]);
        EXPECT_EQ(logic.GetShownPage(), page);
        EXPECT_EQ(FromWx(window.GetTitle()), D::PageCaption(page));
        EXPECT_EQ(FromWx(tree->GetItemText(items[static_cast<size_t>(page - 1)])),
                  D::PageTreeText(page));
        wxRect text;
        ASSERT_TRUE(tree->GetBoundingRect(items[static_cast<size_t>(page - 1)], text, true));
        // The rectangle was asked for the text alone, so its right edge shows whether the caption
        // fits the tree's width.
        EXPECT_LE(text.GetRight(), tree->GetClientSize().x) << "the tree cuts page " << page;
        for (int id : D::PageControls(page))
            EXPECT_TRUE(wxWindow::FindWindowById(id, &window)->IsShown()) << page << ": " << id;
        if (page == D::kPageAutostart)
        {
            // "Typ" beside the long path, inside the list
            platform::test::ShowAndSettle(&window);
            auto* list = Get<platform::ReportList>(&window, D::kAutostartList);
            // The sum of all column widths is the right edge of the last column when the list is
            // not scrolled.
            auto right = [list]
            {
                int sum = 0;
                for (int column = 0; column < list->GetColumnCount(); ++column)
                    sum += list->GetColumnWidth(column);
                return sum;
            };
            EXPECT_EQ(list->GetColumnCount(), 3);
            // fitted once the list has its size, which a loaded display
            // gives it late
            platform::test::RunUntil([&] { return right() <= list->GetClientSize().x; }, 5000);
            EXPECT_LE(right(), list->GetClientSize().x);
        }
        if (page == D::kPagePrefixes)
        {
            auto* list = Get<platform::ReportList>(&window, D::kPrefixList);
            EXPECT_EQ(list->GetTopItem(), 0) << "opens at its top";
            EXPECT_EQ(FromWx(list->GetItemText(0)), "0190");
        }
        // The pairs let controls of different pages overlap; any other overlap on the shown page
        // is reported.
        for (const std::string& fault : platform::test::LayoutFaults(&window, PagesShareAPlace()))
            ADD_FAILURE() << "page " << page << ": " << fault;
        EXPECT_FALSE(
            platform::test::SaveScreenshot(&window, "dialer-protection-" + std::to_string(page))
                .empty());
    }
    // The loop turned to page 2 and then to page 1, so the list of prefixes must be hidden again.
    EXPECT_FALSE(Get<wxWindow>(&window, D::kPrefixList)->IsShown());
}

TEST_F(DialerProtectionWindowsTest, ClicksAddAPrefixAndOkStoresItWhileAbbrechenStoresNothing)
{
    CDialerProtectionDlg logic(nullptr, *m_settings, m_autostart);
    CDialerProtectionDlgWnd window(nullptr, logic);
    // first a prefix without a digit, refused; then the dialog again with
    // the description kept
    std::vector<std::string> shownDescriptions;
    // Runs each time the add dialog opens. The first time it types " - ", which has no digit, and
    // the dialog is expected to come back; the second time it types "09009", which is accepted.
    // The description is noted before it is overwritten, so the second entry shows what the dialog
    // kept.
    WhenShown<CAddDialerPrefixDlgWnd> answer(
        [&](CAddDialerPrefixDlgWnd& dialog)
        {
            auto* description = Get<wxTextCtrl>(&dialog, CAddDialerPrefixDlg::kDescriptionEdit);
            shownDescriptions.push_back(FromWx(description->GetValue()));
            Get<wxTextCtrl>(&dialog, CAddDialerPrefixDlg::kPrefixEdit)
                ->ChangeValue(shownDescriptions.size() == 1 ? " - " : "09009");
            description->ChangeValue(platform::ToWx("Mehrwert, gro\xDF"));
            MouseClick(Get<wxButton>(&dialog, platform::kIdOk));
        });
    // The answers are used in this order: Ok for the refused prefix, Yes for the question about
    // the expert mode.
    m_prompter.Script({platform::PromptAnswer::Ok, platform::PromptAnswer::Yes});
    bool done = false;
    auto steps = [&]
    {
        // the click goes to where the tree is on the screen
        WaitOnScreen(&window);
        auto* tree = Get<wxTreeCtrl>(&window, D::kTree);
        wxTreeItemIdValue cookie;
        tree->GetFirstChild(tree->GetRootItem(), cookie);
        // The first child was fetched only to set the cookie; the item wanted is the second one,
        // the page of the prefixes.
        wxTreeItemId prefixes = tree->GetNextChild(tree->GetRootItem(), cookie);
        wxRect row;
        ASSERT_TRUE(tree->GetBoundingRect(prefixes, row, true));
        wxUIActionSimulator mouse;
        // The point lies 5 pixels inside the text and at half its height: for a row 20 high, 5
        // right of and 10 below its corner.
        mouse.MouseMove(tree->ClientToScreen(row.GetPosition() + wxPoint(5, row.height / 2)));
        mouse.MouseClick();
        // The real click arrives through the event queue, so the page changes some time later. A
        // failed assertion leaves only this lambda, not the test.
        ASSERT_TRUE(Settle(Loop(), [&] { return logic.GetShownPage() == D::kPagePrefixes; }));
        // Returns after both add dialogs have closed, so their count can be checked at once.
        Click(&window, D::kAddPrefix);
        EXPECT_EQ(answer.count, 2);
        EXPECT_EQ(shownDescriptions, (std::vector<std::string>{"", "Mehrwert, gro\xDF"}));
        ASSERT_FALSE(m_prompter.Questions().empty());
        EXPECT_EQ(m_prompter.Questions()[0].request.text, CPrefixListEditor::kNoDigitText);
        EXPECT_FALSE(platform::test::SaveScreenshot(&window, "dialer-protection-added").empty());
        // the expert mode, asked for and granted
        tree->SelectItem(tree->GetLastChild(tree->GetRootItem()));
        Click(&window, D::kExpert);
        EXPECT_TRUE(Get<wxButton>(&window, D::kDeleteFile)->IsShown());
        Click(&window, platform::kIdOk);
        done = true;
    };
    window.CallAfter(
        [&]
        {
            steps();
            // a step that failed returned early: the window ends, so the test
            // fails at once instead of waiting for a click that never comes
            if (!done && window.IsModal())
                window.EndModal(platform::kIdCancel);
        });
    EXPECT_EQ(window.ShowModal(), platform::kIdOk);
    const std::vector<std::string>& lines = m_settings->GetDialerPreselection();
    ASSERT_EQ(lines.size(), 14u);
    std::string prefix, description;
    // The new prefix is expected at the end of the list. Its description contains a comma, so the
    // split also shows that a comma in the text does not cut it short.
    CProtectedRecords::SplitPreselectionLine(lines.back(), prefix, description);
    EXPECT_EQ(prefix, "09009");
    EXPECT_EQ(description, "Mehrwert, gro\xDF");
    EXPECT_EQ(m_settings->GetExpertMode(), 1);

    // Escape: nothing more is stored
    CDialerProtectionDlg again(nullptr, *m_settings, m_autostart);
    CDialerProtectionDlgWnd second(nullptr, again);
    second.CallAfter(
        [&]
        {
            Click(&second, D::kProtection);
            // The key event is made by hand and sent straight to the dialog, so this step does not
            // depend on which control has the focus.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&second);
            second.ProcessWindowEvent(escape);
        });
    EXPECT_EQ(second.ShowModal(), platform::kIdCancel);
    // The click on the protection box before Escape must not have reached the settings.
    EXPECT_TRUE(m_settings->GetProviderTyp());
    // No prompt came up beyond the two that were scripted.
    EXPECT_EQ(m_prompter.Unscripted(), 0u);
}

TEST_F(DialerProtectionWindowsTest, TheAddDialogsShowTheirFieldsAndHandBackWhatWasTyped)
{
    CAddNumberDlg number("M\xFCller", "089 1234");
    CAddNumberDlgWnd numberWindow(nullptr, number);
    // The arguments are description and then prefix, while the window shows the prefix in the
    // upper field. The table below therefore expects "0900" above "Premium".
    CAddDialerPrefixDlg prefix("Premium", "0900");
    CAddDialerPrefixDlgWnd prefixWindow(nullptr, prefix);
    const struct
    {
        wxDialog* window;
        const char* caption;
        std::vector<std::string> labels;
        std::string upper, lower;
        const char* screenshot;
    } windows[] = {
        {&numberWindow,
         "Rufnummern hinzuf\xFCgen",
         {"Name:", "Rufnummer:"},
         "M\xFCller",
         "089 1234",
         "add-number"},
        {&prefixWindow,
         "Dialervorwahl hinzuf\xFCgen",
         {"Vorwahl:", "Beschreibung:"},
         "0900",
         "Premium",
         "add-dialer-prefix"},
    };
    for (const auto& w : windows)
    {
        EXPECT_EQ(FromWx(w.window->GetTitle()), w.caption);
        EXPECT_EQ(Labels(w.window), w.labels);
        EXPECT_EQ(FromWx(Get<wxButton>(w.window, platform::kIdOk)->GetLabel()), "\xDC"
                                                                                "bernehmen");
        EXPECT_EQ(FromWx(Get<wxButton>(w.window, platform::kIdCancel)->GetLabel()), "Abbrechen");
        // the upper edit is 1190 in one, 1192 in the other
        const int upperId = w.window == &numberWindow ? 1190 : 1192;
        // Both dialogs use the same two numbers, so the lower edit is simply the other one.
        const int lowerId = upperId == 1190 ? 1192 : 1190;
        auto* upper = Get<wxTextCtrl>(w.window, upperId);
        auto* lower = Get<wxTextCtrl>(w.window, lowerId);
        ASSERT_TRUE(upper && lower);
        // y grows downwards, so the smaller value is the upper field.
        EXPECT_LT(upper->GetPosition().y, lower->GetPosition().y);
        EXPECT_EQ(FromWx(upper->GetValue()), w.upper);
        EXPECT_EQ(FromWx(lower->GetValue()), w.lower);
        for (const std::string& fault : platform::test::LayoutFaults(w.window))
            ADD_FAILURE() << w.caption << ": " << fault;
        EXPECT_FALSE(platform::test::SaveScreenshot(w.window, w.screenshot).empty());
    }

    numberWindow.CallAfter(
        [&]
        {
            // Only the number is changed, so the name handed back must still be the one from the
            // constructor.
            Get<wxTextCtrl>(&numberWindow, CAddNumberDlg::kNumberEdit)->ChangeValue("089 9999");
            MouseClick(Get<wxButton>(&numberWindow, platform::kIdOk));
        });
    EXPECT_EQ(numberWindow.ShowModal(), platform::kIdOk);
    std::string name, phone;
    number.GetValues(name, phone);
    EXPECT_EQ(name + "|" + phone, "M\xFCller|089 9999");

    // The counterpart with Abbrechen: "0137" is typed but must not reach the logic, which keeps
    // the values it was built with.
    prefixWindow.CallAfter(
        [&]
        {
            Get<wxTextCtrl>(&prefixWindow, CAddDialerPrefixDlg::kPrefixEdit)->ChangeValue("0137");
            MouseClick(Get<wxButton>(&prefixWindow, platform::kIdCancel));
        });
    EXPECT_EQ(prefixWindow.ShowModal(), platform::kIdCancel);
    std::string description, dialerPrefix;
    prefix.GetValues(description, dialerPrefix);
    EXPECT_EQ(description + "|" + dialerPrefix, "Premium|0900");
}
