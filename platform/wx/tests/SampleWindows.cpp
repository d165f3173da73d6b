/*
 * Builds the dialog, the property sheet pages and the wizard pages that the tests open, with fixed
 * German texts and control numbers. A DialogLayout arranges each of them by nested calls: Row,
 * Column, Group or Stack opens a container, End closes the innermost one, and Finish comes last.
 * Contents follow through the window's or page's view, which finds a control by its number. A
 * RecordingPage is handed over twice, as the page's logic and as the receiver of its control
 * events, and keeps what reaches it for a test to compare.
 */
#include "platform/wx/tests/SampleWindows.h"

#include "platform/base/DateTime.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace sample
{
using platform::DialogLayout;
using platform::ReportList;

namespace
{
// Draws a filled square with a black outline on white. The margin is 2 pixels on each side, so
// size 16 gives a 12 by 12 square at (2, 2); the size has to be above 4 for anything to be drawn.
wxBitmap Square(const wxColour& colour, int size)
{
    wxBitmap bitmap(size, size, 24);
    wxMemoryDC dc(bitmap);
    // A new bitmap's pixels are undefined, and Clear paints with the background brush, so the
    // brush is set first.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(wxBrush(colour));
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(2, 2, size - 4, size - 4);
    return bitmap;
}

// Opens a row with a label at its left; the control comes at its right.
void Labelled(DialogLayout& layout, const std::string& label)
{
    // The row stays open on return. The caller adds its control and then calls End; without that
    // End the next control would land in the same row.
    layout.Row();
    layout.Label(wxID_ANY, label);
    layout.Stretch();
}

// Adds the two closing lines of a wizard page. The parameter is the caption of the button to
// click, without quotation marks, as these are added here.
void Hints(DialogLayout& layout, const char* next)
{
    layout.Label(wxID_ANY, "Diese Einstellung kann auch sp\xE4ter unter \"Optionen\" "
                           "vorgenommen werden.");
    // A hex escape swallows all hex digits that follow it, so the literal is split before "end",
    // whose e would otherwise join the escape. The other split literals here have the same reason.
    layout.Label(1159, std::string("Klicken Sie anschlie\xDF"
                                   "end auf \"") +
                           next + "\".");
}
// Expects a list view numbered 1190 behind the view; the sheet's second page and the wizard's
// third both have one. The columns go in before the rows that fill them.
void FillPrefixes(platform::DialogView& view)
{
    view.InsertColumn(1190, 0, "Potentielle Dialervorwahlen", 180);
    view.InsertColumn(1190, 1, "Beschreibung", 180);
    view.AddRow(1190, {"0190", "Mehrwertdienste"}, 2);
    view.AddRow(1190, {"0900", "Premium-Dienste"}, 2);
}
} // namespace

// Each call allocates a new list, so no two list views share one. The order of the colours fixes
// the indexes: 0 green, 1 red, 2 yellow, 3 blue. Another order would change the picture behind
// every index used by the rows.
wxImageList* RowPictures()
{
    auto* images = new wxImageList(16, 16, true);
    for (const wxColour& colour : {wxColour(40, 170, 60), wxColour(200, 40, 40),
                                   wxColour(230, 180, 0), wxColour(40, 90, 200)})
        images->Add(Square(colour, 16));
    return images;
}

// Creates the controls without contents; a test that wants rows and values calls Fill afterwards.
// The view is bound to the dialog before the layout adds any control.
SampleDialog::SampleDialog(platform::DialogHandler* handler)
    : wxDialog(nullptr, wxID_ANY,
               platform::ToWx("Alle Steuerelemente \xFC"
                              "berpr\xFC"
                              "fen")),
      m_view(this, handler)
{
    const auto& ids = kIds;
    DialogLayout layout(this);
    layout.Row(1);
    layout.Column();
    layout.Group("Eingaben", 0, kGroup);
    Labelled(layout, "Benutzername:");
    layout.Edit(ids.edit)->SetMinSize(FromDIP(wxSize(160, -1)));
    layout.End();
    Labelled(layout, "Passwort:");
    layout.Password(kPassword)->SetMinSize(FromDIP(wxSize(160, -1)));
    layout.End();
    Labelled(layout, "W\xE4hlstring:");
    layout.Number(kNumber)->SetMinSize(FromDIP(wxSize(160, -1)));
    layout.End();
    Labelled(layout, "Anzahl der Neuwahlversuche:");
    // The number field and its arrows are two controls with two numbers, laid out as a pair with
    // the range 0 to 100.
    layout.Spin(ids.buddy, ids.spin, 0, 100);
    layout.End();
    Labelled(layout, "Tag der Freischaltung:");
    layout.DatePicker(ids.date);
    layout.End();
    Labelled(layout, "Uhrzeit:");
    layout.TimePicker(ids.time);
    layout.End();
    layout.End();

    layout.Group("Installation");
    layout.Radio(ids.radio1, "Standard (empfohlene Einstellung)", true);
    layout.Radio(ids.radio2, "Expertenmodus");
    layout.Check(ids.check, "Passwort speichern");
    layout.Row();
    layout.Label(wxID_ANY, "Modem:");
    layout.DropDown(ids.dropDown, 1);
    layout.End();
    layout.End();

    layout.Row();
    layout.Label(wxID_ANY, "Tarifdaten:");
    layout.Label(ids.label, "14.12.2005");
    layout.End();
    layout.Paragraph(kParagraph,
                     "Es wurde ein Einwahlversuch mit einer verd\xE4"
                     "chtigen Rufnummer festgestellt. Es k\xF6nnte sich dabei um einen "
                     "Dialer handeln. Bitte \xFC"
                     "berpr\xFC"
                     "fen Sie diesen Eintrag.",
                     280);
    layout.Link(kLink, "Installationshinweis", kLinkUrl);
    layout.End();

    layout.Column(1);
    layout.Row(1);
    layout.ListBox(ids.sortedList, DialogLayout::kSorted, 1)->SetMinSize(FromDIP(wxSize(140, 90)));
    layout.ListBox(kMultiList, DialogLayout::kMultipleSelection, 1)
        ->SetMinSize(FromDIP(wxSize(140, 90)));
    layout.End();
    layout
        .ListView(ids.listView, ReportList::kCheckBoxes | ReportList::kSingleSelection,
                  RowPictures(), 1)
        ->SetMinSize(FromDIP(wxSize(380, 110)));
    layout.Tree(ids.tree, 1)->SetMinSize(FromDIP(wxSize(380, 90)));
    layout.Progress(ids.progress);
    layout.Notes(kNotes,
                 "Eine neue Version steht bereit.\nSie wird beim n\xE4"
                 "chsten Start "
                 "installiert.",
                 3);
    layout.Row();
    layout.Stack();
    layout.Button(kAllowOnce, "Einmalig zulassen");
    // Both buttons of the stack take the same place, so one of them starts hidden.
    layout.Button(kDeleteEntry, "DF\xDC-Verbindung l\xF6schen")->Hide();
    layout.End();
    layout.Button(ids.button, "\xC4ndern");
    layout.Stretch();
    layout.Picture(kPicture, Square(wxColour(40, 90, 200), 32));
    // These three calls close the button row, the right column and the outer row, in that order.
    // The standard buttons therefore come below both columns, not inside the right one.
    layout.End();
    layout.End();
    layout.End();
    layout.Buttons({{DialogLayout::kOk, "OK"},
                    {DialogLayout::kCancel, "Abbrechen"},
                    {platform::kIdHelp, "&Hilfe"}});
    layout.Finish();
}

// Columns come before rows, rows before their selection, check mark and colours, and ranges before
// positions, since each later call refers to what an earlier one set up.
void SampleDialog::Fill()
{
    platform::DialogView& view = m_view;
    const auto& ids = kIds;
    for (const char* device : {"ISDN-Adapter (Kanal 1)", "Standardmodem 56k"})
        view.AddRow(ids.dropDown, {device});
    // Rows count from 0, so this picks the second one, "Standardmodem 56k".
    view.SelectRow(ids.dropDown, 1);
    // Added out of order on purpose of the sorted list: by plain byte values the initials would
    // come as B, T, small a, umlaut A, which differs from a German alphabetical order.
    for (const char* provider : {"Tolmo Net", "\xC4thernetz", "arcor-by-call", "Bitfunk"})
        view.AddRow(ids.sortedList, {provider});
    for (const char* text : {"Registry", "Autostart", "Dateien"})
        view.AddRow(kMultiList, {text});
    view.InsertColumn(ids.listView, 0, "Name", 170, platform::ColumnAlign::Left);
    view.InsertColumn(ids.listView, 1, "Rufnummer", 100, platform::ColumnAlign::Right);
    view.AddRow(ids.listView, {"Nachbarschaftsnetz", "019231770"}, 0);
    view.AddRow(ids.listView, {"Fremder Eintrag", "09005123456"}, 1);
    view.SetRowChecked(ids.listView, 0, true);
    view.SetRowColours(ids.listView, 1, platform::Rgb{255, 0, 0}, platform::Rgb{255, 200, 200});
    using Tree = platform::DialogView;
    // Each item goes in as the last child of the root, which makes four siblings in the order of
    // this list.
    for (const char* page : {"Allgemein", "Potentielle Dialervorwahlen",
                             "Erlaubte DF\xDC-Verbindungen", "Autostart-Men\xFC"})
        view.InsertTreeItem(ids.tree, Tree::kTreeRoot, Tree::kTreeLast, page, 0);
    view.SetSpinRange(ids.spin, 0, 100);
    view.SetSpinPos(ids.spin, 2);
    view.SetDateTime(ids.date, platform::MakeDate(2005, 12, 14));
    // The picker takes a full date although it shows a time; 9:41 is the part that matters here.
    view.SetDateTime(ids.time, platform::MakeDate(1899, 12, 30, 9, 41));
    view.SetProgressRange(ids.progress, 7);
    // Position 3 of 7 leaves the bar visibly part-filled, neither empty nor complete.
    view.SetProgressPos(ids.progress, 3);
    view.SetItemText(ids.edit, "M\xFCller");
    view.SetCheck(ids.check, true);
}

// ---- pages ----

void RecordingPage::OnInitPage()
{
    calls.push_back("init " + name);
}

// A mask of 0 leaves the buttons as the flow has set them. Any other mask is applied at each
// activation, so also when the user comes back to the page.
void RecordingPage::OnSetActive()
{
    calls.push_back("active " + name);
    if (wizardButtons)
        Sheet()->SetWizardButtons(wizardButtons);
}

// The call is recorded before the decision, so a refused attempt shows up in the list too. Without
// an edit number or a view the page always lets go, and the order of the tests keeps a null view
// from being used. With edit 1068 holding "" the answer is false, with "0" it is true.
bool RecordingPage::OnKillActive()
{
    calls.push_back("kill " + name);
    return !editId || !view || !view->GetItemText(editId).empty();
}

bool RecordingPage::OnApply()
{
    calls.push_back("apply " + name);
    return true;
}

// Keeps a copy of the event, so a test can look at it after the modal loop has ended, and reports
// it as handled.
bool RecordingPage::OnControl(const platform::ControlEvent& event)
{
    events.push_back(event);
    return true;
}

// Both pages must be alive while the sheet runs, as it calls back into them. The sheet must be
// new, because the views are fetched by the fixed indexes 0 and 1.
void BuildSheetPages(platform::PropertySheet& sheet, RecordingPage& standard,
                     RecordingPage& advanced)
{
    {
        DialogLayout layout(sheet.AddPage("     Standard     ", standard, &standard));
        layout.Group("Grundeinstellungen");
        Labelled(layout, "Modem:");
        layout.DropDown(5537)->SetMinSize(wxSize(220, -1));
        layout.End();
        Labelled(layout, "W\xE4hlstring:");
        layout.Edit(1068, "0")->SetMinSize(wxSize(220, -1));
        layout.End();
        layout.Check(1122, "Dalvano automatisch starten");
        layout.Check(1121, "Beim Start automatisch verbinden");
        layout.End();
        layout.Group("Letzte Aktualisierung");
        layout.Row();
        layout.Label(wxID_ANY, "Tarifdaten:");
        layout.Label(1047, "14.12.2005");
        layout.End();
        layout.End();
        layout.Finish();
    }
    // The view exists once the page has been added. Setting the edit number is what makes this
    // page refuse to be left while the dial string is empty; the second page gets a view but no
    // edit, so it never refuses.
    standard.view = &sheet.PageView(0);
    standard.editId = 1068;
    {
        DialogLayout layout(sheet.AddPage("     Erweitert      ", advanced, &advanced));
        layout.Group("Allgemein");
        Labelled(layout, "Anbieterauswahl");
        layout.Button(1000, "Anzeigen");
        layout.End();
        Labelled(layout, "Kostenprotokolle");
        layout.Button(1147, "Verwalten");
        layout.End();
        layout.End();
        layout.Check(1083, "&Expertenmodus aktivieren");
        layout.Group("Expertenmodus", 0, 1080);
        layout.Row();
        layout.Label(1081, "\xDC"
                           "bernahme bestehende DF\xDC-Eintr\xE4ge");
        layout.Stretch();
        layout.Button(1004, "Anzeigen");
        layout.End();
        layout.End();
        layout.ListView(1190, ReportList::kSingleSelection, RowPictures(), 1)
            ->SetMinSize(wxSize(-1, 80));
        layout.Finish();
    }
    advanced.view = &sheet.PageView(1);
    // The buttons below the pages belong to no page and have a view of their own. The sheet is
    // expected to have been created with a help button.
    sheet.ButtonsView().SetItemText(platform::kIdHelp, "&Hilfe");
    // what the pages' logic would show
    standard.view->AddRow(5537, {"Standardmodem 56k"});
    standard.view->SelectRow(5537, 0);
    FillPrefixes(*advanced.view);
}

// The welcome page gets neither view nor edit number and so never holds the user back. Control
// numbers are unique within a page only: 1068 is a button here and an edit in the property sheet.
void BuildWizardPages(platform::WizardSheet& wizard, RecordingPage& welcome, RecordingPage& device,
                      RecordingPage& prefixes)
{
    const wxBitmap side = Square(wxColour(40, 90, 200), 96);
    {
        // The page's title also becomes the title of the wizard's window while the page is shown.
        DialogLayout layout(wizard.AddPage("Korvex Dalvano Einstellungen", welcome, &welcome));
        layout.Row(1);
        layout.Picture(wxID_ANY, side);
        layout.Column(1);
        layout.Label(wxID_ANY, "Willkommen beim Dalvano von Korvex!");
        layout.Group("Installation");
        layout.Radio(5535, "Standard (empfohlene Einstellung)", true);
        layout.Radio(5534, "Expertenmodus");
        layout.End();
        // Takes up the free height, which moves the hints to the bottom of the page. The third
        // page has no such gap, since its list view is the part that grows.
        layout.Stretch();
        Hints(layout, "Weiter");
        layout.Finish();
    }
    {
        DialogLayout layout(
            wizard.AddPage("Korvex Dalvano Einstellungen - Modem und Amtsholung", device, &device));
        layout.Row(1);
        layout.Picture(wxID_ANY, side);
        layout.Column(1);
        Labelled(layout, "Modem:");
        layout.DropDown(5536)->SetMinSize(wxSize(220, -1));
        layout.End();
        Labelled(layout, "W\xE4hlstring:");
        layout.Edit(1010, "0")->SetMinSize(wxSize(220, -1));
        layout.End();
        layout.Stretch();
        Hints(layout, "Weiter");
        layout.Finish();
    }
    // Index 1 is the second page added. From here on an empty edit 1010 blocks both ways out that
    // ask the page first.
    device.view = &wizard.PageView(1);
    device.editId = 1010;
    {
        DialogLayout layout(wizard.AddPage("Korvex Dalvano Einstellungen - Dialerschutz Vorwahlen",
                                           prefixes, &prefixes));
        layout.Row(1);
        layout.Picture(wxID_ANY, side);
        layout.Column(1);
        layout.ListView(1190, ReportList::kSingleSelection, RowPictures(), 1)
            ->SetMinSize(wxSize(380, 120));
        layout.Row();
        layout.Button(1097, "Hinzuf\xFCgen");
        layout.Button(1068, "\xC4ndern");
        layout.Button(1199, "Entfernen");
        layout.End();
        Hints(layout, "Fertig stellen");
        layout.Finish();
    }
    prefixes.view = &wizard.PageView(2);
    device.view->AddRow(5536, {"ISDN-Adapter (Kanal 1)"});
    device.view->SelectRow(5536, 0);
    FillPrefixes(*prefixes.view);
}
} // namespace sample
