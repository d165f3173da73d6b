/*
 * Drives the options sheet and the windows opened from it through the main dialog, and checks
 * labels, enabled states and what reaches the settings. OnOptions runs a modal loop and returns
 * only when the sheet has ended, so the tests queue their steps with Script before calling it. A
 * step that opens a further modal window queues the steps for that window just before the click.
 * The steps share pointers held in the test body: the first one finds the sheet and later ones use
 * it, so their order is fixed. The last step has to close the sheet, or the test would hang.
 */
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Desktop.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DlgProviderSelect.h"
#include "ui/core/Psh_Sheet.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/DialerProtectionDlgWnd.h"
#include "ui/wx/DlgCustomBillWnd.h"
#include "ui/wx/DlgProviderCheckResultWnd.h"
#include "ui/wx/DlgProviderSelectView.h"
#include "ui/wx/OptionsSheetView.h"
#include "ui/wx/tests/MainWindowFixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using platform::FindControl;
using platform::PromptAnswer;
using Texts = std::vector<std::pair<int, std::string>>;

// A click as the toolkit reports one: a check box toggles first.
void ClickIn(wxWindow* parent, int id)
{
    // The search starts at the given parent because numbers repeat between pages: 1000, 1002 and
    // 1004 exist on both the "Erweitert" and the "Kosten" page.
    wxWindow* control = wxWindow::FindWindowById(id, parent);
    // A fatal check leaves this function only; the step that called it goes on.
    ASSERT_NE(control, nullptr) << id;
    wxEventType type = wxEVT_BUTTON;
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
    {
        // SetValue changes the box without sending an event, and the event sent below does not
        // change the box, so both are needed.
        box->SetValue(!box->GetValue());
        type = wxEVT_CHECKBOX;
    }
    wxCommandEvent event(type, id);
    event.SetEventObject(control);
    // For a check box the event carries the state after the toggle, which a handler may read from
    // it instead of from the control. A button carries 0.
    event.SetInt(type == wxEVT_CHECKBOX ? static_cast<wxCheckBox*>(control)->GetValue() : 0);
    // The handlers run inside this call. If one opens a modal window, the call returns only after
    // that window has closed, so the steps for it must have been queued before.
    control->ProcessWindowEvent(event);
}

// Runs the steps one after the other inside the modal loop that comes next.
// A step that opens a modal loop of its own scripts the steps for it first;
// a window behind such a loop ends only after it.
void Script(std::vector<std::function<void()>> steps)
{
    // Ends the chain: each run queues itself again with one step less.
    if (steps.empty())
        return;
    // Nothing runs yet here. The call waits for the next event loop, which is the one that the
    // test or the step is about to start.
    wxTheApp->CallAfter(
        [steps]() mutable
        {
            // The step is taken out and run before the rest is queued. With steps A and B, where A
            // queues X and opens a modal window, X runs in the inner loop, A returns when that
            // window closes, and only then is B queued. Queueing B first would run it in the wrong
            // loop.
            std::function<void()> step = steps.front();
            steps.erase(steps.begin());
            step();
            Script(std::move(steps));
        });
}

// Gives the first window of the type that is shown, or null. Hidden ones are passed over, because
// a closed window can stay in the toolkit's list until idle processing deletes it.
template <class T> T* TopWindow()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* window = dynamic_cast<T*>(top); window && window->IsShown())
            return window;
    return nullptr;
}

// The label of each control, as the window shows it.
void ExpectTexts(wxWindow* parent, const Texts& texts)
{
    for (const auto& [id, text] : texts)
    {
        wxWindow* control = wxWindow::FindWindowById(id, parent);
        // A missing control is reported and skipped, so the remaining texts are still compared.
        if (!control)
        {
            ADD_FAILURE() << "no control " << id;
            continue;
        }
        // GetLabel keeps the ampersand that marks the shortcut letter, so the expected texts carry
        // it too, as in "&Hilfe".
        EXPECT_EQ(platform::FromWx(control->GetLabel()), text) << id;
    }
}

// The label of the static text or frame with exactly that text, for the
// texts that carry no number.
bool HasText(wxWindow* parent, const std::string& text)
{
    // Only direct children are searched, so the caller has to pass the panel that holds the texts,
    // not the sheet around it.
    for (wxWindow* child : parent->GetChildren())
        if ((dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxStaticBox*>(child)) &&
            platform::FromWx(child->GetLabel()) == text)
            return true;
    return false;
}

// The pixels of the control's inner part, as its window's screenshot shows
// it, that are dark as text is; a control's face and frame are light.
int DarkPixelsIn(const std::string& screenshot, wxWindow* window, wxWindow* control)
{
    // wxImage reads a PNG only with a handler registered for it, and it takes ownership of the one
    // made here.
    wxImage::AddHandler(new wxPNGHandler);
    wxImage picture;
    // The -1 lies below any count, so a picture that cannot be read fails a check for a minimum of
    // dark pixels.
    if (!picture.LoadFile(wxString::FromUTF8(screenshot), wxBITMAP_TYPE_PNG))
        return -1;
    // The control may sit inside nested panels, so its position goes through screen coordinates
    // into those of the window, which are the ones used to read the picture.
    const wxPoint origin = window->ScreenToClient(control->GetScreenPosition());
    const wxSize size = control->GetSize();
    // Pixels left out on each side, so that the border does not count as text: of a control of 100
    // by 30, an area of 92 by 22 is read.
    constexpr int kFrame = 4;
    int dark = 0;
    // Dark means that red, green and blue add up to less than 300 of at most 765: (90, 90, 90)
    // gives 270 and counts, (100, 100, 100) gives 300 and does not. Points outside the picture are
    // skipped, so a control that reaches over its edge is counted in part.
    for (int y = origin.y + kFrame; y < origin.y + size.y - kFrame; ++y)
        for (int x = origin.x + kFrame; x < origin.x + size.x - kFrame; ++x)
            if (x >= 0 && y >= 0 && x < picture.GetWidth() && y < picture.GetHeight() &&
                picture.GetRed(x, y) + picture.GetGreen(x, y) + picture.GetBlue(x, y) < 3 * 100)
                ++dark;
    return dark;
}

// Reports every fault without stopping, so the step that called it still reaches the click that
// closes its window.
void ExpectTidy(wxWindow* window)
{
    for (const std::string& fault : platform::test::LayoutFaults(window))
        ADD_FAILURE() << fault;
}

// The main window with the options sheet behind its buttons.
class OptionsWindowsTest : public ui_wx_test::MainWindowTest
{
  protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // a tip under the resting mouse would cover the screenshots
        wxToolTip::Enable(false);
        // Comes last, once the base fixture is set up and tips are off, so that each test starts
        // with the main window open.
        Open();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        // The switch is static and holds for the whole process, so it has to be turned on again
        // for later tests.
        wxToolTip::Enable(true);
    }
};

TEST_F(OptionsWindowsTest, TheSheetShowsItsFourPagesWithTheirControlsAndOkStoresThem)
{
    // The steps capture this by reference and run while OnOptions blocks, so it has to live in the
    // test body and not in a step.
    COptionsSheetView* sheet = nullptr;
    // Shared by the page steps. A fatal check in it leaves the lambda alone, and the step that
    // called it carries on.
    const auto showPage = [&](int index, const char* shot)
    {
        ASSERT_TRUE(sheet->Flow().SetActivePage(index)) << index;
        EXPECT_FALSE(platform::test::SaveScreenshot(sheet, shot).empty());
        ExpectTidy(sheet->PagePanel(index));
    };
    Script({[&]
            {
                sheet = TopWindow<COptionsSheetView>();
                ASSERT_NE(sheet, nullptr);
                platform::test::ShowAndSettle(sheet); // it fits itself to its pages once shown
            },
            [&]
            {
                EXPECT_EQ(platform::FromWx(sheet->GetTitle()), "Korvex Dalvano Optionen");
                EXPECT_EQ(sheet->Flow().ActivePage(), CPsh_Sheet::kPageStandard);
                // The sheet has no button for applying; changes are stored with OK.
                EXPECT_EQ(FindControl<wxButton>(sheet, platform::kIdApply), nullptr);
                ExpectTexts(sheet, {{platform::kIdOk, "OK"},
                                    {platform::kIdCancel, "Abbrechen"},
                                    {platform::kIdHelp, "&Hilfe"}});
                ExpectTidy(sheet);
                wxWindow* standard = sheet->PagePanel(CPsh_Sheet::kPageStandard);
                ExpectTexts(standard, {{1122, "Dalvano automatisch starten"},
                                       {1121, "Beim Start automatisch verbinden"},
                                       {1183, "Einstellungen"},
                                       {1049, "Tarife &aktualisieren"}});
                for (int id : {5537, 1068, 1079, 1020, 1047, 1048})
                    EXPECT_NE(wxWindow::FindWindowById(id, standard), nullptr) << id;
                for (const char* text :
                     {"Modem:", "W\xE4hlstring:", "Verbinden mit:", "Dialerschutz:",
                      "Aktualisierung", "Tarifdaten:", "Programm:", "Grundeinstellungen",
                      "Aktualisierung der Tarifdatei", "Letzte Aktualisierung"})
                    EXPECT_TRUE(HasText(standard, text)) << text;
                // PageView goes by the index of the page, and 0 is the standard page whose panel
                // was fetched above.
                EXPECT_EQ(sheet->PageView(0).GetItemText(5537), "Standardmodem");
                EXPECT_EQ(sheet->PageView(0).GetItemText(1020), "Einmal t\xE4glich");
                EXPECT_FALSE(sheet->PageView(0).IsItemEnabled(1049));
                ExpectTidy(standard);
                // Ticks the autostart box. Its effect is checked only after OnOptions has
                // returned, because OK is what stores it.
                ClickIn(standard, 1122);
            },
            [&]
            {
                showPage(CPsh_Sheet::kPageErweitert, "options-erweitert");
                wxWindow* page = sheet->PagePanel(CPsh_Sheet::kPageErweitert);
                ExpectTexts(page, {{1000, "Anzeigen"},
                                   {1002, "Aktivieren"},
                                   {1147, "Verwalten"},
                                   {1083, "&Expertenmodus aktivieren"},
                                   {1080, "Expertenmodus"},
                                   {1081, "\xDC"
                                          "bernahme bestehende DF\xDC-Eintr\xE4ge"},
                                   {1004, "Anzeigen"},
                                   {1082, "DF\xDC-Netzwerkeinstellungen"},
                                   {1001, "\xC4ndern"}});
                for (const char* text : {"Allgemein", "Anbieterauswahl",
                                         "Postfach-Abfrage bei Mailvork", "Kostenprotokolle"})
                    EXPECT_TRUE(HasText(page, text)) << text;
                // This control belongs to the expert mode: it exists from the start but stays
                // hidden until 1083 is ticked.
                EXPECT_FALSE(wxWindow::FindWindowById(1004, page)->IsShown());
                // Ticking the expert mode asks for a confirmation, so the answer must be ready
                // before the click. It is the one question that the count at the end of the test
                // expects.
                m_prompter.Script({PromptAnswer::Yes});
                ClickIn(page, 1083);
                EXPECT_TRUE(wxWindow::FindWindowById(1004, page)->IsShown());
                EXPECT_FALSE(
                    platform::test::SaveScreenshot(sheet, "options-erweitert-experte").empty());
            },
            [&]
            {
                showPage(CPsh_Sheet::kPageProviderTest, "options-anbieter-test");
                wxWindow* page = sheet->PagePanel(CPsh_Sheet::kPageProviderTest);
                ExpectTexts(page, {{1134, "Anbieter-Test aktivieren bei"},
                                   {1165, "Hinweisdialog f\xFCr Quick-Test aktivieren"},
                                   {1155, "Anzeigen"}});
                EXPECT_EQ(sheet->PageView(2).GetRowText(1141, 0, 0), "jeder Einwahl");
                EXPECT_EQ(sheet->PageView(2).GetRowText(1141, 1, 0), "Ersteinwahl des Tages");
                EXPECT_FALSE(sheet->PageView(2).IsItemEnabled(1155));
                // The tick enables the button beside it at once. After OK it also shows up as
                // provider check 1 in the settings and as a new text on the main window's button.
                ClickIn(page, 1134);
                EXPECT_TRUE(sheet->PageView(2).IsItemEnabled(1155));
            },
            [&]
            {
                showPage(CPsh_Sheet::kPageKosten, "options-kosten");
                wxWindow* page = sheet->PagePanel(CPsh_Sheet::kPageKosten);
                ExpectTexts(page, {{1002, "Anzeigen"},
                                   {1004, "Anzeigen"},
                                   {1006, "Anzeigen"},
                                   {1007, "Anzeigen"},
                                   {1000, "&Benutzerdefiniert"},
                                   {1018, "Rechnung nach Anbietern sortieren"},
                                   {1016, "Anzeigen"}});
                for (const char* text : {"Heute:", "Gestern:", "Diese Woche:", "Diesen Monat:",
                                         "Geb\xFChren", "Kostenlose Surfzeit", "Anbieter:"})
                    EXPECT_TRUE(HasText(page, text)) << text;
                for (int id : {1009, 1010, 1011, 1012})
                {
                    auto* sum = FindControl<wxTextCtrl>(page, id);
                    // Fatal because the pointer is used in the next lines; a missing field ends
                    // this step.
                    ASSERT_NE(sum, nullptr) << id;
                    EXPECT_EQ(platform::FromWx(sum->GetValue()), "0.00 EUR") << id;
                    EXPECT_FALSE(sum->IsEditable()) << id;
                }
                // Returns to the first page for its picture, which now shows the box ticked in the
                // earlier step.
                showPage(CPsh_Sheet::kPageStandard, "options-standard");
                // Ends the modal loop, and with it the OnOptions call below.
                ClickIn(sheet, platform::kIdOk);
            }});
    m_dlg->OnOptions(CPsh_Sheet::kStartStandard);
    // The pointer is only compared with null here, to prove that the steps ran; the sheet itself
    // is finished.
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(m_dlg->GetSettings().HasAutostartLink());
    EXPECT_EQ(m_dlg->GetSettings().GetProviderCheck(), 1);
    EXPECT_EQ(m_view->GetItemText(main_ids::kProviderTest), "A&nzeigen");
    // the main window after another showing of the sheet, left with "Abbrechen"
    Script({[&] { ClickIn(TopWindow<COptionsSheetView>(), platform::kIdCancel); }});
    // This second showing is cancelled, so the new button text has to survive it unchanged.
    m_dlg->OnOptions(CPsh_Sheet::kStartStandard);
    const std::string shot = platform::test::SaveScreenshot(m_view, "options-main-after");
    ASSERT_FALSE(shot.empty());
    // More than 20 dark pixels inside the frame mean that letters were really painted; an empty
    // face would stay near 0, and an unreadable picture gives -1.
    EXPECT_GT(DarkPixelsIn(shot, m_view, wxWindow::FindWindowById(main_ids::kProviderTest, m_view)),
              20)
        << "the button's new text is drawn";
    EXPECT_EQ(m_prompter.Questions().size(), 1u);
}

TEST_F(OptionsWindowsTest, EinstellungenOpensTheDialerProtectionWithTheKnownAutostartItems)
{
    // a startup file the main dialog knows
    const std::string startup = platform::NativePath(GetUserShellFolder("Startup"));
    // The folder has to exist before the file can be put into it.
    ASSERT_TRUE(platform::MakeDirectories(startup));
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(startup, "Wecker.desktop"), "x\n"));
    // The list is read from the folders and then handed to the main dialog, which makes the file a
    // known item before the sheet opens.
    CAutostartList current;
    m_dlg->ReadAutostartFolders(current, false);
    m_dlg->TakeCurrentAutostart(current);
    // Fatal because a step below reads the first entry, and the dialog's list is expected to have
    // exactly this one row.
    ASSERT_EQ(m_dlg->GetKnownAutostart().size(), 1u);
    // The protection has to start switched on, or finding it off at the end would prove nothing.
    ASSERT_TRUE(m_dlg->GetSettings().GetProviderTyp());

    COptionsSheetView* sheet = nullptr;
    CDialerProtectionDlgWnd* protection = nullptr;
    Script({[&]
            {
                sheet = TopWindow<COptionsSheetView>();
                ASSERT_NE(sheet, nullptr);
                // Queued before the click on 1183, because that click does not return until the
                // protection dialog has closed.
                Script({[&]
                        {
                            protection = TopWindow<CDialerProtectionDlgWnd>();
                            ASSERT_NE(protection, nullptr);
                            EXPECT_EQ(platform::FromWx(protection->GetTitle()),
                                      "Dialerschutz Einstellungen Allgemein");
                            platform::DialogView& view = protection->View();
                            ASSERT_EQ(view.GetRowCount(1202), 1);
                            EXPECT_EQ(view.GetRowText(1202, 0, 0),
                                      m_dlg->GetKnownAutostart()[0]->GetName());
                            // The tick is taken away, which must also grey the control that
                            // depends on it.
                            ClickIn(protection, 1192); // "Dialerschutz aktivieren" off
                            EXPECT_FALSE(view.IsItemEnabled(1193));
                            EXPECT_FALSE(platform::test::SaveScreenshot(protection,
                                                                        "options-dialer-protection")
                                             .empty());
                            // OK here stores the change by itself. The sheet behind is then left
                            // with cancel, and the setting must still have changed.
                            ClickIn(protection, platform::kIdOk);
                        }});
                ClickIn(sheet->PagePanel(CPsh_Sheet::kPageStandard), 1183); // runs modally
            },
            [&] { ClickIn(sheet, platform::kIdCancel); }});
    m_dlg->OnOptions(CPsh_Sheet::kStartStandard);
    // Would still be null if the inner steps had not run, so the checks below cannot pass by
    // accident.
    ASSERT_NE(protection, nullptr);
    EXPECT_FALSE(m_dlg->GetSettings().GetProviderTyp()) << "stored by the dialog's OK";
    EXPECT_EQ(m_prompter.Questions().size(), 0u);
}

TEST_F(OptionsWindowsTest, KostenOpensItsPageWhoseButtonsOpenTheBillAndTheProviderSelection)
{
    COptionsSheetView* sheet = nullptr;
    CDlgProviderSelectView* select = nullptr;
    // Holds the name of the provider hidden in the selection, to look for it in the main window's
    // ranking after the sheet has closed.
    std::string hidden;
    // the steps in the provider selection's own modal loop
    const std::vector<std::function<void()>> inSelection = {
        [&]
        {
            select = TopWindow<CDlgProviderSelectView>();
            ASSERT_NE(select, nullptr);
            EXPECT_EQ(platform::FromWx(select->GetTitle()), "Anbieterauswahl");
            ExpectTexts(select, {{1018, "mit 1 sec. Taktung"},
                                 {1026, "mit 60 sec.Taktung"},
                                 {1027, "mit Anmeldung"},
                                 {1028, "ohne Anmeldung"},
                                 {1029, "ohne Einwahlgeb\xFChr"},
                                 {1030, "ohne Grundgeb\xFChr"},
                                 {1000, ">>"},
                                 {1001, "<<"},
                                 {1, "OK"},
                                 {1133, "Zur\xFC"
                                        "cksetzen"},
                                 {2, "Abbrechen"},
                                 {1002, "&Hilfe"}});
            for (const char* text : {"Nur Anbieter anzeigen", "Einzelne Anbieter ein-/ausblenden",
                                     "Eingeblendete Anbieter:", "Ausgeblendete Anbieter:"})
                EXPECT_TRUE(HasText(select, text)) << text;
            ExpectTidy(select);
            auto* shown = FindControl<wxListBox>(select, 1033);
            ASSERT_NE(shown, nullptr);
            // At least two entries are needed, so that one remains shown after the first is
            // hidden.
            ASSERT_GT(shown->GetCount(), 1u);
            // The name has to be read before the move, since the entry then leaves this list.
            hidden = platform::FromWx(shown->GetString(0));
            shown->SetSelection(0);
            // The button ">>" moves the selected entry to the list of hidden providers, which must
            // then hold that one name.
            ClickIn(select, 1000);
            auto* removed = FindControl<wxListBox>(select, 1034);
            ASSERT_EQ(removed->GetCount(), 1u);
            EXPECT_EQ(platform::FromWx(removed->GetString(0)), hidden);
            EXPECT_FALSE(platform::test::SaveScreenshot(select, "provider-select").empty());
            ClickIn(select, 1);
        }};
    // Set inside the bill window's own step and checked in the next outer step, so a bill window
    // that never opened is noticed.
    bool customBillShown = false;
    Script({[&]
            {
                sheet = TopWindow<COptionsSheetView>();
                ASSERT_NE(sheet, nullptr);
                EXPECT_EQ(sheet->Flow().ActivePage(), CPsh_Sheet::kPageKosten);
                Script({[&]
                        {
                            auto* bill = TopWindow<CDlgCustomBillWnd>();
                            ASSERT_NE(bill, nullptr);
                            customBillShown = true;
                            // Closes the bill with cancel; only then does the click that opened it
                            // return and the outer chain go on.
                            ClickIn(bill, 2);
                        }});
                ClickIn(sheet->PagePanel(CPsh_Sheet::kPageKosten), 1000); // runs modally
            },
            [&]
            {
                EXPECT_TRUE(customBillShown);
                ASSERT_TRUE(sheet->Flow().SetActivePage(CPsh_Sheet::kPageErweitert));
                // The prepared steps are queued right before the click that opens the selection,
                // so its modal loop is the one that runs them.
                Script(inSelection);
                ClickIn(sheet->PagePanel(CPsh_Sheet::kPageErweitert), 1000); // runs modally
            },
            [&] { ClickIn(sheet, platform::kIdCancel); }});
    m_dlg->OnOptions(CPsh_Sheet::kStartKosten);
    ASSERT_NE(select, nullptr);
    // The selection was confirmed with OK but the sheet was cancelled, so a filter found here was
    // stored by the selection itself.
    EXPECT_FALSE(m_dlg->GetSettings().GetFilterProvider().empty()) << "stored at once";
    // the ranking no longer lists the hidden provider
    for (int row = 0; row < m_view->GetRowCount(); ++row)
        EXPECT_NE(m_dlg->GetTarifModel().FindProvider(m_view->GetRowProviderId(row))->GetName(),
                  hidden);
}

} // namespace

TEST_F(OptionsWindowsTest, TheSpeedTestResultsShownFromTheSheetTakeTheKeyboard)
{
    // The test presses a real key, which goes to the window that has the focus, so the desktop has
    // to be ready first.
    ASSERT_TRUE(platform::test::WaitForDesktop());
    COptionsSheetView* sheet = nullptr;
    CDlgProviderCheckResultWnd* results = nullptr;
    Script({[&]
            {
                sheet = TopWindow<COptionsSheetView>();
                ASSERT_NE(sheet, nullptr);
                platform::test::ShowAndSettle(sheet);
                ASSERT_TRUE(sheet->Flow().SetActivePage(CPsh_Sheet::kPageProviderTest));
                wxWindow* page = sheet->PagePanel(CPsh_Sheet::kPageProviderTest);
                // The button 1155 is greyed until this box is ticked, as the first test shows.
                ClickIn(page, 1134);
                ClickIn(page, 1155); // "Anzeigen"
                // The results window does not run modally: the click returns while it is open, so
                // this same step can go on to examine it.
                results = m_view->GetProviderCheckResultWindow();
                ASSERT_NE(results, nullptr);
                // Waits up to 5 seconds for the window to be really on the screen, because a key
                // pressed earlier could reach another window.
                EXPECT_TRUE(platform::test::RunUntil(
                    [&] { return platform::test::IsOnScreen(results); }, 5000));
                // nothing measured yet: the one row says so, whole
                auto* list = FindControl<platform::ReportList>(results, 1153);
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(list->GetItemCount(), 1);
                const wxString empty = list->GetCell(0, 1);
                EXPECT_EQ(platform::FromWx(empty), "es liegen noch keine Informationen vor");
                // Compares the column's width with the measured width of the text, so a longer
                // text or a wider font shows up as a failure.
                EXPECT_GE(list->GetColumnWidth(1), list->GetTextExtent(empty).x)
                    << "the text is not cut";
                EXPECT_FALSE(
                    platform::test::SaveScreenScreenshot("speed-test-results-over-sheet").empty());
                // the user's Escape, as the keyboard makes it
                platform::test::PressKey("Escape");
                // The main window gives null once the results are gone. RunUntil keeps the event
                // loop going meanwhile, so that the key press can be handled.
                EXPECT_TRUE(platform::test::RunUntil(
                    [&] { return m_view->GetProviderCheckResultWindow() == nullptr; }, 5000))
                    << "Escape closes the results";
                // If the sheet had kept the focus, Escape would have gone to it and not to the
                // results.
                EXPECT_TRUE(sheet->IsShown()) << "and leaves the sheet beneath open";
                EXPECT_FALSE(
                    platform::test::SaveScreenScreenshot("speed-test-results-closed").empty());
                // This is the only step, so it has to end the sheet too for OnOptions to return.
                ClickIn(sheet, platform::kIdCancel);
            }});
    m_dlg->OnOptions(CPsh_Sheet::kStartStandard);
    EXPECT_NE(sheet, nullptr);
}
