/*
 * Puts a sample dialog on a real toolkit window and checks the traffic between its controls and
 * the logic in both directions. Writes and queries go through the dialog's DialogView, while the
 * user's work arrives at a DialogHandler as ControlEvents, which a RecordingHandler keeps in order
 * for comparison. Input is either sent straight to a control as an event or played as mouse and
 * key input; the latter needs a shown dialog and a running message loop before its result can be
 * read. Calls that block, such as a modal dialog or a popup menu, get their input queued
 * beforehand.
 */
#include "platform/base/Files.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/wx/BuddySpin.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/FloatingDialog.h"
#include "platform/wx/LinkLabel.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/SortedListBox.h"
#include "platform/wx/WrapLabel.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/SampleWindows.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/toplevel.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using platform::ControlAction;
using platform::FindControl;
using sample::kIds;

namespace
{
using ToolkitSample = platform::test::WindowTest;

// The lookup is itself a check: a control that isn't found fails the test with its number. The
// failure is not fatal, as ASSERT cannot be used in a function that returns a value, so null goes
// back to the caller, who must not count on the pointer after such a report.
template <class T> T* Get(wxWindow* root, int id)
{
    T* control = FindControl<T>(root, id);
    EXPECT_NE(control, nullptr) << "control " << id;
    return control;
}

// Sends the event a control sends when the user works it.
void Emit(wxWindow* control, wxEventType type, int value = 0)
{
    // Only the notification is sent; the control's own state stays as it was. A test that reads
    // the state afterwards has to set it before calling this. The value travels as the event's
    // integer, so a 2 sent with a list's double click comes out as row 2.
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->ProcessWindowEvent(event);
}

// Runs the toolkit until the condition holds or about two seconds passed.
template <class Condition> bool Settle(platform::WxMessageLoop& loop, Condition done)
{
    // The condition is asked before the first wait, so one that already holds costs no time;
    // otherwise up to 100 waits of 20 ms follow.
    for (int i = 0; i < 100 && !done(); ++i)
        loop.Wait(20);
    // Asked once more, so that a condition fulfilled during the last wait still counts. It must
    // therefore bear being called repeatedly.
    return done();
}
} // namespace

TEST_F(ToolkitSample, EveryControlKindIsBuiltWithItsNumberAndLaidOutTidily)
{
    sample::SampleDialog dialog;
    dialog.Fill();
    Get<wxTextCtrl>(&dialog, kIds.edit);
    Get<wxStaticText>(&dialog, kIds.label);
    Get<wxButton>(&dialog, kIds.button);
    Get<wxCheckBox>(&dialog, kIds.check);
    // The group flag starts a new set of radio buttons; radio2, which follows, belongs to the same
    // set and excludes radio1.
    EXPECT_TRUE(Get<wxRadioButton>(&dialog, kIds.radio1)->HasFlag(wxRB_GROUP));
    Get<wxRadioButton>(&dialog, kIds.radio2);
    Get<wxChoice>(&dialog, kIds.dropDown);
    Get<platform::SortedListBox>(&dialog, kIds.sortedList);
    EXPECT_TRUE(Get<wxListBox>(&dialog, sample::kMultiList)->HasMultipleSelection());
    Get<platform::ReportList>(&dialog, kIds.listView);
    Get<wxTreeCtrl>(&dialog, kIds.tree);
    // Compares the pointers, so the arrows must be tied to this very edit and not just to one with
    // the same content.
    EXPECT_EQ(Get<platform::BuddySpin>(&dialog, kIds.spin)->GetBuddy(),
              Get<wxTextCtrl>(&dialog, kIds.buddy));
    Get<wxDatePickerCtrl>(&dialog, kIds.date);
    Get<wxTimePickerCtrl>(&dialog, kIds.time);
    Get<wxGauge>(&dialog, kIds.progress);
    EXPECT_EQ(Get<platform::LinkLabel>(&dialog, sample::kLink)->GetUrl(), sample::kLinkUrl);
    EXPECT_TRUE(Get<wxTextCtrl>(&dialog, sample::kPassword)->HasFlag(wxTE_PASSWORD));
    EXPECT_FALSE(Get<wxTextCtrl>(&dialog, sample::kNotes)->IsEditable());
    Get<wxStaticBitmap>(&dialog, sample::kPicture);
    Get<wxStaticBox>(&dialog, sample::kGroup);
    Get<platform::WrapLabel>(&dialog, sample::kParagraph);

    auto* list = Get<platform::ReportList>(&dialog, kIds.listView);
    // Fill gives row 1 its colours and ticks row 0; the list has to hand both back unchanged.
    EXPECT_EQ(list->GetItemTextColour(1), wxColour(255, 0, 0));
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(255, 200, 200));
    EXPECT_TRUE(list->IsItemChecked(0));
    EXPECT_FALSE(platform::test::SaveScreenshot(&dialog, "toolkit-sample").empty());
    // The pair names two controls that may cover each other. Each fault becomes a failure of its
    // own, so one run lists them all.
    for (const std::string& fault :
         platform::test::LayoutFaults(&dialog, {{sample::kAllowOnce, sample::kDeleteEntry}}))
        ADD_FAILURE() << fault;
    // two controls that take one place by turns
    EXPECT_EQ(Get<wxWindow>(&dialog, sample::kAllowOnce)->GetPosition(),
              Get<wxWindow>(&dialog, sample::kDeleteEntry)->GetPosition());
    // A hidden control that gave up its size would make the layout jump when the two change
    // places.
    EXPECT_GT(Get<wxWindow>(&dialog, sample::kDeleteEntry)->GetSize().x, 0)
        << "hidden, it keeps its place";
}

TEST_F(ToolkitSample, TheViewKeepsTheContractOfEveryDialogView)
{
    platform::test::RecordingHandler handler;
    sample::SampleDialog dialog(&handler);
    dialog.Show();
    // The contract is checked on a shown dialog, with the same handler that the dialog reports to,
    // so both the view's answers and the events can be examined.
    platform::test::ExpectDialogViewContract(dialog.View(), kIds, handler);

    // a number that names no control of the dialog
    platform::DialogView& view = dialog.View();
    const int none = 31999;
    // Writing to an unknown number must pass without effect, and each query answers with its
    // neutral value: empty text, not shown, 0 rows, and -1 for the selected row because 0 would be
    // a real row.
    view.SetItemText(none, "x");
    EXPECT_EQ(view.GetItemText(none), "");
    EXPECT_FALSE(view.IsItemShown(none));
    EXPECT_EQ(view.GetRowCount(none), 0);
    EXPECT_EQ(view.GetSelectedRow(none), -1);
    EXPECT_EQ(view.GetRowCount(kIds.edit), 0) << "an edit has no rows";

    // a paragraph breaks a new text at its width and hands it back whole
    const std::string text = "Es wurde eine neue DF\xDC-Verbindung festgestellt. Es k\xF6nnte sich "
                             "dabei um einen Dialer handeln & mehr.";
    // The text is in the logic's single-byte encoding, with umlauts as \xDC and \xF6, and holds a
    // plain "&". Comparing it whole shows that neither the line breaks put in for display nor a
    // mnemonic reading of the "&" leaks into what the logic gets back.
    view.SetItemText(sample::kParagraph, text);
    EXPECT_EQ(view.GetItemText(sample::kParagraph), text);
    auto* paragraph = Get<platform::WrapLabel>(&dialog, sample::kParagraph);
    // The limit is in device-independent pixels and is scaled by FromDIP, so the check holds on
    // screens of other densities too.
    EXPECT_LE(paragraph->GetBestSize().x, dialog.FromDIP(280));
    EXPECT_GT(paragraph->GetBestSize().y, 2 * paragraph->GetCharHeight()) << "several lines";
}

TEST_F(ToolkitSample, TheUsersWorkOnEachControlReachesTheLogic)
{
    platform::test::RecordingHandler handler;
    sample::SampleDialog dialog(&handler);
    dialog.Fill();
    dialog.Show();
    platform::DialogView& view = dialog.View();

    Emit(Get<wxWindow>(&dialog, kIds.button), wxEVT_BUTTON);
    // In wxWidgets neither SetValue on a check box nor SetSelection on a choice sends an event.
    // The state is set first and the event sent after it, the order in which a real click would
    // leave things.
    Get<wxCheckBox>(&dialog, kIds.check)->SetValue(false);
    Emit(Get<wxWindow>(&dialog, kIds.check), wxEVT_CHECKBOX);
    Emit(Get<wxWindow>(&dialog, kIds.radio2), wxEVT_RADIOBUTTON, 1);
    Get<wxChoice>(&dialog, kIds.dropDown)->SetSelection(0);
    Emit(Get<wxWindow>(&dialog, kIds.dropDown), wxEVT_CHOICE, 0);
    Emit(Get<wxWindow>(&dialog, kIds.sortedList), wxEVT_LISTBOX_DCLICK, 2);
    // Unlike the check box, a text control sends its text event from SetValue itself, so an Emit
    // here would record the change twice.
    Get<wxTextCtrl>(&dialog, kIds.edit)->SetValue("Meier"); // as typed
    // The arrow's step shows up as a text change of the buddy edit, from 2 to 3, and not as an
    // event of the spin control; the expected list below counts on that.
    wxSpinEvent up(wxEVT_SPIN_UP, kIds.spin);
    up.SetEventObject(Get<wxWindow>(&dialog, kIds.spin));
    Get<wxWindow>(&dialog, kIds.spin)->ProcessWindowEvent(up);
    Get<platform::ReportList>(&dialog, kIds.listView)->CheckItem(1, true);
    auto* tree = Get<wxTreeCtrl>(&dialog, kIds.tree);
    wxTreeItemIdValue cookie;
    // Selecting the item sends the tree's own selection event. The first child of the root is
    // "Allgemein", which is read back at the end.
    tree->SelectItem(tree->GetFirstChild(tree->GetRootItem(), cookie));
    // With an ftp address the link opens no browser, yet Open still reports the click to the
    // logic.
    Get<platform::LinkLabel>(&dialog, sample::kLink)->SetUrl("ftp://127.0.0.1/x");
    Get<platform::LinkLabel>(&dialog, sample::kLink)->Open();

    const std::vector<std::pair<int, ControlAction>> expected = {
        {kIds.button, ControlAction::Click},
        {kIds.check, ControlAction::Click},
        {kIds.radio2, ControlAction::Click},
        {kIds.dropDown, ControlAction::SelectionChange},
        {kIds.sortedList, ControlAction::DoubleClick},
        {kIds.edit, ControlAction::TextChange},
        {kIds.buddy, ControlAction::TextChange},
        {kIds.listView, ControlAction::RowCheck},
        {kIds.tree, ControlAction::SelectionChange},
        {sample::kLink, ControlAction::Click}};
    // Fatal, because the loop below indexes both lists. The exact count also shows that Fill and
    // Show, which ran with the handler already attached, reported nothing as the user's work.
    ASSERT_EQ(handler.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(handler.events[i].id, expected[i].first) << i;
        EXPECT_EQ(handler.events[i].action, expected[i].second) << i;
    }
    // Index 4 is the double click sent with 2, index 7 the tick set on row 1.
    EXPECT_EQ(handler.events[4].row, 2);
    EXPECT_EQ(handler.events[7].row, 1);
    EXPECT_FALSE(view.IsChecked(kIds.check));
    EXPECT_EQ(view.GetItemText(kIds.dropDown), "ISDN-Adapter (Kanal 1)");
    EXPECT_EQ(view.GetItemText(kIds.buddy), "3") << "one up from 2";
    EXPECT_EQ(view.GetTreeItemText(kIds.tree, view.GetSelectedTreeItem(kIds.tree)), "Allgemein");
}

TEST_F(ToolkitSample, MouseClicksOnARowAndOnALinkReachTheLogic)
{
    platform::test::RecordingHandler handler;
    sample::SampleDialog dialog(&handler);
    dialog.Fill();
    platform::test::ShowAndSettle(&dialog);
    // Searches all events instead of the last one, since a single mouse click may bring others,
    // such as a change of selection, along with it.
    auto clickedOn = [&handler](int id)
    {
        return std::any_of(handler.events.begin(), handler.events.end(),
                           [id](const platform::ControlEvent& event)
                           { return event.id == id && event.action == ControlAction::Click; });
    };
    wxUIActionSimulator mouse;

    auto* list = Get<platform::ReportList>(&dialog, kIds.listView);
    const wxString tip = platform::ToWx("Diese Komponente ist veraltet \xFC");
    dialog.View().SetRowTip(kIds.listView, 1, platform::FromWx(tip));
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(1, row, wxLIST_RECT_LABEL));
    // The row's rectangle is relative to the list, while the simulator wants screen coordinates.
    // The point lies 30 pixels into the label and halfway down the row.
    mouse.MouseMove(list->ClientToScreen(row.GetPosition() + wxPoint(30, row.height / 2)));
    mouse.MouseClick();
    ASSERT_TRUE(Settle(Loop(), [&] { return clickedOn(kIds.listView); }));
    // A reference into the handler's vector: it holds only until the next event is recorded, so it
    // is read before the loop runs again.
    const platform::ControlEvent& click = handler.events.back();
    EXPECT_EQ(click.row, 1);
    EXPECT_EQ(dialog.View().GetSelectedRow(kIds.listView), 1) << "the row is selected first";
    bool tipShown = false;
    // The list shows its rows in an inner window, and that is the one the mouse is over, so the
    // tip is looked for among the children.
    for (wxWindow* part : list->GetChildren())
        tipShown = tipShown || part->GetToolTipText() == tip;
    EXPECT_TRUE(tipShown) << "the row's tip under the mouse";

    // an address the link does not open: the click still reaches the logic
    auto* link = Get<platform::LinkLabel>(&dialog, sample::kLink);
    link->SetUrl("ftp://127.0.0.1/hinweis");
    mouse.MouseMove(link->ClientToScreen(wxPoint(10, link->GetSize().y / 2)));
    mouse.MouseClick();
    ASSERT_TRUE(Settle(Loop(), [&] { return clickedOn(sample::kLink); }));
    // The link counts as visited through the click, even though the address was not opened.
    EXPECT_TRUE(link->IsVisited());
}

TEST_F(ToolkitSample, AnUnhandledOkEndsTheDialogAndEscapeAndTheTitleBarCountAsCancel)
{
    struct Refusing : platform::DialogHandler
    {
        bool OnControl(const platform::ControlEvent& event) override
        {
            seen.push_back(event.id);
            // True means the logic has dealt with the event. OK and Cancel get false, which leaves
            // the dialog to its default of ending with that number.
            return event.id == kIds.button;
        }
        std::vector<int> seen;
    } handler;
    sample::SampleDialog dialog(&handler);
    // Queued before ShowModal, which returns only when the dialog ends; the call runs inside the
    // modal loop.
    dialog.CallAfter([&dialog] { Emit(Get<wxWindow>(&dialog, platform::kIdOk), wxEVT_BUTTON); });
    EXPECT_EQ(dialog.ShowModal(), platform::kIdOk);
    dialog.CallAfter(
        [&dialog]
        {
            // The toolkit offers a key to the window as a char hook before the focused control
            // sees it, so the test enters at the same point.
            wxKeyEvent escape(wxEVT_CHAR_HOOK);
            escape.m_keyCode = WXK_ESCAPE;
            escape.SetEventObject(&dialog);
            dialog.ProcessWindowEvent(escape);
        });
    EXPECT_EQ(dialog.ShowModal(), platform::kIdCancel);
    dialog.CallAfter([&dialog] { dialog.Close(); });
    EXPECT_EQ(dialog.ShowModal(), platform::kIdCancel);
    // Each of the three endings asked the handler exactly once before the dialog closed.
    EXPECT_EQ(handler.seen,
              (std::vector<int>{platform::kIdOk, platform::kIdCancel, platform::kIdCancel}));
}

TEST_F(ToolkitSample, TheRowMenuAnswersThePickedCommand)
{
    sample::SampleDialog dialog;
    dialog.Fill();
    platform::test::ShowAndSettle(&dialog);
    const std::vector<platform::MenuEntry> menu = {{10000, "Erlauben"}, {10001, "Verbieten"}};
    // the user goes down to the second entry and takes it
    dialog.CallAfter(
        []
        {
            // Nothing is marked when the menu opens: the first Down marks "Erlauben", the second
            // "Verbieten", and Return takes it, which gives 10001. The keys are queued because
            // PopupRowMenu blocks until the menu has closed.
            wxUIActionSimulator keys;
            keys.Char(WXK_DOWN);
            keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        });
    EXPECT_EQ(dialog.View().PopupRowMenu(kIds.listView, 0, menu), 10001);
    dialog.CallAfter(
        []
        {
            wxUIActionSimulator keys;
            keys.Char(WXK_ESCAPE);
        });
    // A menu left with Escape answers 0, so 0 cannot serve as a command number.
    EXPECT_EQ(dialog.View().PopupRowMenu(kIds.listView, 0, menu), 0);
}

TEST_F(ToolkitSample, ALinkOpensOnlyAWebAddressAsOneArgument)
{
    // a stand-in xdg-open first on PATH that writes its arguments to a file
    const std::string root = std::getenv("DALVANO_ROOT");
    const std::string bin = platform::JoinPath(root, "bin");
    const std::string log = platform::JoinPath(root, "xdg-open.args");
    ASSERT_TRUE(platform::MakeDirectories(bin));
    // The script writes the number of its arguments and then each on a line of its own. It fills a
    // ".part" file and renames it, so the log appears only when complete and the reader never sees
    // half of it. The mode 0755 makes it executable.
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(bin, "xdg-open"),
                                        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log +
                                            ".part' && mv '" + log + ".part' '" + log + "'\n",
                                        0755));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new directory, because the script itself still needs mv.
    platform::test::ScopedEnv firstOnPath("PATH", bin + ":" + path);

    sample::SampleDialog dialog;
    auto* link = Get<platform::LinkLabel>(&dialog, sample::kLink);
    link->SetUrl("file:///etc/passwd");
    EXPECT_FALSE(link->Open());
    link->SetUrl("https://127.0.0.1/a b;touch x");
    EXPECT_FALSE(link->Open()) << "blanks: no address";
    const std::string url = "https://127.0.0.1/hinweis.html?a=1&b=2";
    link->SetUrl(url);
    EXPECT_TRUE(link->Open());
    std::string written;
    // The opened program runs on its own, so the log may come after Open has returned; up to 200
    // tries, 10 ms apart, wait for it.
    for (int i = 0; i < 200 && !platform::ReadWholeFile(log, written); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The leading 1 is the argument count: the "?" and "&" of the address reached the program in
    // one piece, not split by a shell.
    EXPECT_EQ(written, "1\n" + url + "\n");
    EXPECT_TRUE(link->IsVisited());
}

TEST_F(ToolkitSample, AFloatingDialogStaysOnTopOnItsOwnAndIsGoneWhenItEnds)
{
    // Created with new and never deleted here, since the dialog goes away by itself once it has
    // ended.
    auto* warning = new platform::FloatingDialog("\xC4nderung des Autostart-Men\xFC"
                                                 "s");
    platform::WxDialogView view(warning);
    platform::DialogLayout layout(warning);
    layout.Label(wxID_ANY, "Eine \xC4nderung in Ihrem Autostart-Men\xFC wurde festgestellt.");
    // The literal is split after \xDC because the following "b" and "e" are hexadecimal digits and
    // would be read as part of the escape.
    layout.Buttons({{platform::kIdOk, "\xDC"
                                      "bernehmen"},
                    {platform::kIdCancel, "Abbrechen"}});
    layout.Finish();
    warning->ShowOnTop();
    EXPECT_TRUE(warning->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(warning->GetParent(), nullptr);
    EXPECT_FALSE(warning->IsModal());
    EXPECT_FALSE(platform::test::SaveScreenshot(warning, "toolkit-floating").empty());

    // Ending only marks the dialog for deletion. From here on the pointer may be compared but no
    // longer followed, which is why the wait looks it up in the toolkit's list of top-level
    // windows.
    view.EndDialog(platform::kIdOk);
    EXPECT_TRUE(Settle(Loop(),
                       [warning]
                       {
                           wxTheApp->ProcessIdle(); // where the toolkit deletes it
                           return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(),
                                            warning) == wxTopLevelWindows.end();
                       }));
}

TEST_F(ToolkitSample, TheArrowsStandOnTheNumberTheLogicWritesIntoTheirEdit)
{
    platform::test::RecordingHandler handler;
    sample::SampleDialog dialog(&handler);
    dialog.Show();
    platform::DialogView& view = dialog.View();
    auto* spin = Get<platform::BuddySpin>(&dialog, kIds.spin);
    // the range first, the edit's text afterwards, as the dialogs do
    view.SetSpinRange(kIds.spin, 0, 100);
    // After each write the spin control must hold the edit's number without any event from the
    // user; 0 and 100 are the two ends of the range.
    for (const char* text : {"5", "0", "100"})
    {
        view.SetItemText(kIds.buddy, text);
        EXPECT_EQ(spin->GetValue(), std::stoi(text)) << text;
    }
    view.SetItemText(kIds.buddy, "2");
    // One step down from the written 2 must give 1 in both places. Arrows that had kept their old
    // position, 100, would step from there.
    wxSpinEvent down(wxEVT_SPIN_DOWN, kIds.spin);
    down.SetEventObject(spin);
    spin->ProcessWindowEvent(down);
    EXPECT_EQ(view.GetItemText(kIds.buddy), "1");
    EXPECT_EQ(spin->GetValue(), 1);
}
