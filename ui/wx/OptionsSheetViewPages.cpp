// The layouts of the options sheet's pages.
#include "platform/wx/DialogLayout.h"
#include "ui/core/DlgProvidercheck.h"
#include "ui/core/Ppg_Erweitert.h"
#include "ui/core/Ppg_Kosten.h"
#include "ui/core/Ppg_Optionen.h"
#include "ui/wx/OptionsSheetView.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using platform::DialogLayout;

namespace
{
// A label of the width that lines up the controls right of it.
void LabelFor(DialogLayout& layout, const std::string& text, int width)
{
    // FromDIP turns the width into pixels of the parent's display; the -1 leaves the height to the
    // label itself.
    layout.Label(wxID_ANY, text)->SetMinSize(wxSize(layout.Parent()->FromDIP(width), -1));
}

// A row that names a button at its left and has the button at its right.
void ButtonRow(DialogLayout& layout, int labelId, const std::string& label, int buttonId,
               const std::string& button)
{
    // The Row opened here is closed by the End below, so a caller's open group is the same before
    // and after the call.
    layout.Row();
    layout.Label(labelId, label);
    layout.Stretch();
    layout.Button(buttonId, button);
    layout.End();
}
} // namespace

// Groups and rows nest: every Group and every Row has its own End, and Finish comes after the last
// one. The ids are those of CPpg_Optionen, so a control added here needs its number there too.
void COptionsSheetView::BuildStandardPage(wxWindow* panel)
{
    using P = CPpg_Optionen;
    // One label width serves the rows of all three groups, so their controls start at the same
    // distance from the left.
    constexpr int label = 100;
    const wxSize wide(panel->FromDIP(230), -1);
    DialogLayout layout(panel);
    layout.Group("Grundeinstellungen");
    layout.Row();
    LabelFor(layout, "Modem:", label);
    layout.DropDown(P::kDevice)->SetMinSize(wide);
    layout.End();
    layout.Row();
    // The texts are Windows-1252 bytes, \xE4 being an a with two dots. A hex escape takes every
    // hex digit that follows; here the h ends it.
    LabelFor(layout, "W\xE4hlstring:", label);
    // no limit in the control: a longer stored text shows whole and is
    // refused when the page is left
    layout.Edit(P::kDialString)->SetMinSize(wide);
    layout.End();
    layout.Row();
    LabelFor(layout, "Verbinden mit:", label);
    layout.DropDown(P::kProvider)->SetMinSize(wide);
    layout.End();
    // The two check boxes stand in the group without a row of their own, so no End belongs to
    // them.
    layout.Check(P::kAutostart, "Dalvano automatisch starten");
    layout.Check(P::kAutoConnect, "Beim Start automatisch verbinden");
    layout.Row();
    LabelFor(layout, "Dialerschutz:", label);
    layout.Button(P::kDialerProtection, "Einstellungen");
    layout.End();
    // This second End closes the group; the one before it closed only the row.
    layout.End();

    layout.Group("Aktualisierung der Tarifdatei");
    layout.Row();
    LabelFor(layout, "Aktualisierung", label);
    layout.DropDown(P::kUpdate)->SetMinSize(wxSize(panel->FromDIP(150), -1));
    layout.Stretch();
    // The & makes the next letter the button's Alt key, here Alt+A.
    layout.Button(P::kUpdateNow, "Tarife &aktualisieren");
    layout.End();
    layout.End();

    layout.Group("Letzte Aktualisierung");
    layout.Row();
    LabelFor(layout, "Tarifdaten:", label);
    // The two date labels start empty and have numbers of their own, unlike the captions with
    // wxID_ANY, so a text can be put into them later.
    layout.Label(P::kTarifDate, "", 1);
    layout.End();
    layout.Row();
    LabelFor(layout, "Programm:", label);
    layout.Label(P::kProgramDate, "", 1);
    layout.End();
    layout.End();
    layout.Finish();
}

void COptionsSheetView::BuildErweitertPage(wxWindow* panel)
{
    using P = CPpg_Erweitert;
    DialogLayout layout(panel);
    layout.Group("Allgemein");
    ButtonRow(layout, wxID_ANY, "Anbieterauswahl", P::kProviderSelect, "Anzeigen");
    ButtonRow(layout, wxID_ANY, "Postfach-Abfrage bei Mailvork", P::kMailCheck, "Aktivieren");
    ButtonRow(layout, wxID_ANY, "Kostenprotokolle", P::kCostLogs, "Verwalten");
    layout.End();
    // This check box lies between the two groups: the first is already closed and the second not
    // yet open, so it belongs to neither.
    layout.Check(P::kExpert, "&Expertenmodus aktivieren");
    // Unlike the first group, this one has a number for its box and for each label, so all its
    // parts can be reached by number and not only the buttons.
    layout.Group("Expertenmodus", 0, P::kExpertGroup);
    // The first text is split after \xDC because b and e are hex digits: unsplit, the escape would
    // run on into the word and no longer fit a char.
    ButtonRow(layout, P::kTakeOverLabel,
              "\xDC"
              "bernahme bestehende DF\xDC-Eintr\xE4ge",
              P::kTakeOver, "Anzeigen");
    ButtonRow(layout, P::kOwnEntryLabel, "DF\xDC-Netzwerkeinstellungen", P::kOwnEntry, "\xC4ndern");
    layout.End();
    layout.Finish();
}

void COptionsSheetView::BuildProviderTestPage(wxWindow* panel)
{
    using P = CDlgProvidercheck;
    // This page has no group; its rows and check boxes stand directly in the panel.
    DialogLayout layout(panel);
    layout.Row();
    layout.Check(P::kActivate, "Anbieter-Test aktivieren bei");
    layout.DropDown(P::kWhen)->SetMinSize(wxSize(panel->FromDIP(170), -1));
    layout.End();
    layout.Check(P::kQuickTestHint, "Hinweisdialog f\xFCr Quick-Test aktivieren");
    ButtonRow(layout, wxID_ANY, "Ergebnisse des Anbieter-Tests:", P::kShowResults, "Anzeigen");
    layout.Finish();
}

void COptionsSheetView::BuildKostenPage(wxWindow* panel)
{
    using P = CPpg_Kosten;
    constexpr int label = 100;
    DialogLayout layout(panel);
    layout.Group("Geb\xFChren");
    // Each entry joins a period's caption with the numbers of its sum field and its bill button,
    // so a further period needs only one more entry here and its two ids.
    const struct
    {
        const char* label;
        int sum;
        int bill;
    } rows[] = {{"Heute:", P::kToday, P::kBillToday},
                {"Gestern:", P::kYesterday, P::kBillYesterday},
                {"Diese Woche:", P::kThisWeek, P::kBillThisWeek},
                {"Diesen Monat:", P::kThisMonth, P::kBillThisMonth}};
    for (const auto& row : rows)
    {
        layout.Row();
        LabelFor(layout, row.label, label);
        // The sums are shown, not typed, hence read-only; right alignment puts the last digits of
        // the amounts under each other.
        layout.Edit(row.sum, "", wxTE_READONLY | wxTE_RIGHT)
            ->SetMinSize(wxSize(panel->FromDIP(110), -1));
        layout.Stretch();
        layout.Button(row.bill, "Anzeigen");
        layout.End();
    }
    layout.Row();
    layout.Button(P::kCustomBill, "&Benutzerdefiniert");
    layout.End();
    layout.Check(P::kSortByProvider, "Rechnung nach Anbietern sortieren");
    layout.End();
    layout.Group("Kostenlose Surfzeit");
    layout.Row();
    LabelFor(layout, "Anbieter:", label);
    layout.DropDown(P::kFreeMinutesProvider)->SetMinSize(wxSize(panel->FromDIP(170), -1));
    layout.Stretch();
    layout.Button(P::kFreeMinutes, "Anzeigen");
    layout.End();
    layout.End();
    layout.Finish();
}
