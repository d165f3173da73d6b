/*
 * Builds the window of the dial-up settings: the standard connection, the providers beside the
 * connections already created, and two numbers for redialling. Run registers the window for help
 * texts before the logic fills the controls, then shows it modally. The destructor takes the
 * registration back, which needs the borrowed logic to be still alive.
 */
#include "ui/wx/DlgRasSettingsWnd.h"

#include "platform/wx/BuddySpin.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/DlgRasSettings.h"
#include "ui/wx/DlgRichInfo.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

using platform::DialogLayout;

namespace
{
constexpr int kNumberWidth = 60;

// Adds a row with the caption at the left and a number edit with its spin control at the right,
// pushed there by the stretch. One call makes the pair with the range 0 to 100; the minimum width
// goes to the spin's buddy, the edit.
void SpinRow(DialogLayout& layout, const std::string& label, int edit, int spin)
{
    layout.Row();
    layout.Label(wxID_ANY, label);
    layout.Stretch();
    layout.Spin(edit, spin, 0, 100)
        ->GetBuddy()
        ->SetMinSize(layout.Parent()->FromDIP(wxSize(kNumberWidth, -1)));
    layout.End();
}
} // namespace

CDlgRasSettingsWnd::CDlgRasSettingsWnd(wxWindow* parent, CDlgRasSettings& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgRasSettings::kCaption)), m_dialog(dialog),
      m_view(this, &dialog)
{
    using D = CDlgRasSettings;
    DialogLayout layout(this);
    layout.Group("Standardverbindung");
    layout.Row();
    layout.Edit(D::kStandard, {}, 0, 1);
    layout.Button(D::kEditStandard, "\xC4nd&ern");
    layout.End();
    layout.End();

    const wxSize list = FromDIP(wxSize(180, 160));
    layout.Group("Individuelle Verbindungen", 1);
    layout.Row(1);
    layout.Column(1);
    layout.Label(wxID_ANY, "Alle Anbieter");
    layout.ListBox(D::kProviders)->SetMinSize(list);
    layout.End();
    layout.Column(1);
    layout.Label(wxID_ANY, "Angelegte DF\xDC-Verbindungen");
    // This list is created sorted, unlike the one of providers, so the position of an entry need
    // not follow the order in which it was added.
    layout.ListBox(D::kAssigned, DialogLayout::kSorted)->SetMinSize(list);
    layout.End();
    layout.End();
    layout.Row();
    layout.Edit(D::kProviderName, {}, 0, 1);
    layout.Button(D::kEditProvider, "&\xC4ndern");
    layout.Button(D::kDelete, "&L\xF6schen");
    layout.End();
    layout.End();

    layout.Group("Allgemeine Benutzereinstellungen");
    SpinRow(layout, "Anzahl der Neuwahlversuche:", D::kAttempts, D::kAttemptsSpin);
    SpinRow(layout, "Sekunden zwischen den Neuwahlversuchen:", D::kWait, D::kWaitSpin);
    layout.End();
    // \xDF ends its piece because the e after it is a hex digit. \xF6 in the delete button's text
    // needs no break, as s is none.
    layout.Buttons({{DialogLayout::kOk, "&Schlie\xDF"
                                        "en"},
                    {D::kHelp, "&Hilfe"}});
    layout.Finish();
}

CDlgRasSettingsWnd::~CDlgRasSettingsWnd()
{
    // Undoes what Run registered, so that no help request reaches a destroyed window.
    m_dialog.SetHelpWindow(nullptr);
}

int CDlgRasSettingsWnd::Run()
{
    m_dialog.SetHelpWindow(this);
    m_dialog.OnInitDialog(&m_view);
    return ShowModal();
}

void CDlgRasSettingsWnd::ShowHelpText(const std::string& text)
{
    CDlgRichInfo::Show(text, 1);
}
