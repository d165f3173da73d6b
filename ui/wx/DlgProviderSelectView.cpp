/*
 * Builds the window of the provider filter and runs it modally over logic it borrows. The
 * constructor creates the controls under the numbers the logic class defines; Run then hands the
 * view to the logic, which fills them, and shows the window. The logic has to live as long as the
 * window is used.
 */
#include "ui/wx/DlgProviderSelectView.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/DlgProviderSelect.h"

#include <wx/button.h>
#include <wx/listbox.h>

using platform::DialogLayout;

CDlgProviderSelectView::CDlgProviderSelectView(wxWindow* parent, CDlgProviderSelect& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgProviderSelect::kCaption)), m_dialog(dialog),
      m_view(this, &dialog)
{
    using D = CDlgProviderSelect;
    // The nesting follows from the order of the calls: every Group, Row and Column needs its own
    // End. Three in a row, as below the fee boxes, close the column, the row and the group.
    DialogLayout layout(this);
    layout.Group("Nur Anbieter anzeigen");
    layout.Row();
    layout.Column(1);
    layout.Check(D::kTakt1, "mit 1 sec. Taktung");
    layout.Check(D::kTakt60, "mit 60 sec.Taktung");
    layout.End();
    layout.Column(1);
    layout.Check(D::kWithRegistration, "mit Anmeldung");
    layout.Check(D::kWithoutRegistration, "ohne Anmeldung");
    layout.End();
    layout.Column(1);
    layout.Check(D::kNoDialInFee, "ohne Einwahlgeb\xFChr");
    layout.Check(D::kNoBaseFee, "ohne Grundgeb\xFChr");
    layout.End();
    layout.End();
    layout.End();

    // Scaled to the screen: where one unit is 1.5 pixels, each list asks for at least 270 by 300.
    const wxSize list(FromDIP(180), FromDIP(200));
    layout.Group("Einzelne Anbieter ein-/ausblenden", 1);
    layout.Row(1);
    layout.Column(1);
    layout.Label(wxID_ANY, "Eingeblendete Anbieter:");
    layout.ListBox(D::kShownList)->SetMinSize(list);
    layout.End();
    layout.Column();
    // Room above and below keeps the two buttons in the middle of the lists' height.
    layout.Stretch();
    layout.Button(D::kHide, ">>");
    layout.Button(D::kShow, "<<");
    layout.Stretch();
    layout.End();
    layout.Column(1);
    layout.Label(wxID_ANY, "Ausgeblendete Anbieter:");
    layout.ListBox(D::kHiddenList)->SetMinSize(list);
    layout.End();
    layout.End();
    layout.End();
    // The literal breaks after \xFC because a hex escape takes in every hex digit that follows,
    // and c is one.
    layout.Buttons({{DialogLayout::kOk, "OK"},
                    {D::kReset, "Zur\xFC"
                                "cksetzen"},
                    {DialogLayout::kCancel, "Abbrechen"},
                    {D::kHelp, "&Hilfe"}});
    layout.Finish();
}

int CDlgProviderSelectView::Run()
{
    // ShowModal returns after the window has closed, so the filling has to come first.
    m_dialog.OnInitDialog(&m_view);
    return ShowModal();
}
