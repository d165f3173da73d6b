/*
 * Asks for the mailbox password when a poll needs it. The prompt object registers itself as the
 * runner of the password logic, which then calls Run with a dialog to show. Run puts a modal
 * window over that dialog and turns its result code into an answer. Within the window, OK and
 * "Abbrechen" go to the logic along with the view, through which it fills and reads the fields.
 */
#include "ui/wx/DlgMailPasswordWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace
{
constexpr int kEditWidth = 160;
} // namespace

CDlgMailPasswordWnd::CDlgMailPasswordWnd(wxWindow* parent, CDlgMailPassword& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx("Postfach-Abfrage")), m_logic(logic),
      m_view(this, this)
{
    platform::DialogLayout layout(this);
    layout.Label(wxID_ANY,
                 "Um Ihr Mailvork-Postfach abzufragen, geben Sie bitte Ihr Passwort ein.");
    for (const auto& [label, id] :
         {std::pair<const char*, int>{"Benutzername:", CDlgMailPassword::kUserEdit},
          {"Passwort:", CDlgMailPassword::kPasswordEdit}})
    {
        layout.Row();
        layout.Label(wxID_ANY, label);
        layout.Stretch();
        // The id picks the kind of field: the user name is shown, the password is masked.
        wxTextCtrl* edit =
            id == CDlgMailPassword::kPasswordEdit ? layout.Password(id) : layout.Edit(id);
        edit->SetMinSize(FromDIP(wxSize(kEditWidth, -1)));
        layout.End();
    }
    layout.Check(CDlgMailPassword::kSavePassword, "Passwort speichern");
    layout.Buttons({{platform::kIdOk, "OK"}, {platform::kIdCancel, "Abbrechen"}});
    layout.Finish();
    m_logic.OnInitDialog(m_mailView);
    // the user name is known: the password is what is asked for
    m_view.SetFocus(CDlgMailPassword::kPasswordEdit);
}

bool CDlgMailPasswordWnd::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click)
        return false;
    // Ending the dialog is left to the logic. Other clicks, such as those on the save box, are
    // reported as not handled.
    if (event.id == platform::kIdOk)
        m_logic.OnOK(m_mailView);
    else if (event.id == platform::kIdCancel)
        m_logic.OnCancel(m_mailView);
    else
        return false;
    return true;
}

CMailPasswordPrompt::CMailPasswordPrompt(wxWindow* parent) : m_parent(parent)
{
    // The runner is set on the class, not on one dialog, so it serves each password dialog run
    // while this object lives.
    CDlgMailPassword::SetRunner(this);
}

CMailPasswordPrompt::~CMailPasswordPrompt()
{
    // Clears the runner without asking whose it is, so two prompts must not overlap in their
    // lifetimes.
    CDlgMailPassword::SetRunner(nullptr);
}

platform::PromptAnswer CMailPasswordPrompt::Run(CDlgMailPassword& dialog)
{
    // Each run gets a fresh window, so nothing typed earlier is left in its fields. A result other
    // than OK counts as Cancel.
    CDlgMailPasswordWnd window(m_parent, dialog);
    return window.ShowModal() == platform::kIdOk ? platform::PromptAnswer::Ok
                                                 : platform::PromptAnswer::Cancel;
}
