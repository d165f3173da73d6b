/*
 * Lets the user set up the mailbox poll: login, when to poll and how to connect. Each click is
 * passed to the logic together with m_mailView, an adapter over the window's own view, so the
 * logic is given its view per call and needs no detaching at the end. OK and "Abbrechen" do not
 * end the dialog here; that is left to the logic, which has the view at hand.
 */
#include "ui/wx/DlgMailCheckWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/wx/DlgRichInfo.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace
{
constexpr int kEditWidth = 160;
} // namespace

void CMailDialogWndView::ShowHelpText(const std::string& text)
{
    // The 1 asks for the help mode of the rich info window.
    CDlgRichInfo::Show(text, 1);
}

CDlgMailCheckWnd::CDlgMailCheckWnd(wxWindow* parent, CDlgMailCheck& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx("Postfach-Abfrage")), m_logic(logic),
      m_view(this, this)
{
    platform::DialogLayout layout(this);
    // No split is needed after \xFC here, since r is not a hex digit.
    layout.Label(wxID_ANY, "Aktivierung der POP3 Abfrage f\xFCr Ihr Mailvork-Postfach bei Korvex");
    layout.Check(CDlgMailCheck::kCheckEachDialIn, "Bei jeder Einwahl abfragen");
    // This box starts disabled. Its label is split after \xF6, as the f that follows would
    // otherwise extend the escape.
    layout
        .Check(CDlgMailCheck::kOpenMailbox, "Mailvork Postfach \xF6"
                                            "ffnen")
        ->Disable();
    // The first pair spells out its type and the list takes its element type from it, so the
    // second can be written in plain braces.
    for (const auto& [label, id] :
         {std::pair<const char*, int>{"Benutzername:", CDlgMailCheck::kUserEdit},
          {"Passwort:", CDlgMailCheck::kPasswordEdit}})
    {
        layout.Row();
        layout.Label(wxID_ANY, label);
        layout.Stretch();
        // The password gets a field that hides its text; both kinds come back as wxTextCtrl, so
        // the width is set in one place.
        wxTextCtrl* edit =
            id == CDlgMailCheck::kPasswordEdit ? layout.Password(id) : layout.Edit(id);
        edit->SetMinSize(FromDIP(wxSize(kEditWidth, -1)));
        layout.End();
    }
    layout.Check(CDlgMailCheck::kSavePassword, "Passwort speichern");
    layout.Check(CDlgMailCheck::kSslLogin, "SSL Login");
    layout.Buttons({{platform::kIdOk, "OK"},
                    {platform::kIdCancel, "Abbrechen"},
                    {CDlgMailCheck::kHelp, "Hilfe"}});
    layout.Finish();
    // Comes after Finish, since the logic fills controls that must exist by then.
    m_logic.OnInitDialog(m_mailView);
}

bool CDlgMailCheckWnd::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click)
        return false;
    switch (event.id)
    {
    case CDlgMailCheck::kCheckEachDialIn:
        m_logic.OnCheckEachDialIn(m_mailView);
        return true;
    case CDlgMailCheck::kOpenMailbox:
        m_logic.OnOpenMailbox(m_mailView);
        return true;
    case platform::kIdOk:
        m_logic.OnOK(m_mailView);
        return true;
    case platform::kIdCancel:
        m_logic.OnCancel(m_mailView);
        return true;
    case CDlgMailCheck::kHelp:
        m_logic.OnHelp(m_mailView);
        return true;
    default:
        return false;
    }
}
