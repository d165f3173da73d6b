/*
 * Collects the name, login and activation day for a new dial-up entry. The logic handles the
 * control events directly, as it is given to the view as its handler. This class adds the layout
 * and the window for help texts, which the logic knows from Run until the destructor, so the logic
 * has to outlive it.
 */
#include "ui/wx/DlgNewRasEntryWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/DlgNewRasEntry.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/FieldRows.h"

using platform::DialogLayout;

CDlgNewRasEntryWnd::CDlgNewRasEntryWnd(wxWindow* parent, CDlgNewRasEntry& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgNewRasEntry::kCaption)), m_dialog(dialog),
      m_view(this, &dialog)
{
    using D = CDlgNewRasEntry;
    DialogLayout layout(this);
    CFieldRows fields(layout);
    fields.Edit("Verbindungsname:", D::kEntryName);
    fields.Edit("Benutzername:", D::kUserName, D::kMaxLogin);
    fields.Password("Passwort:", D::kPassword, D::kMaxLogin);
    fields.Check(D::kSavePassword, "Passwort speichern");
    fields.Date(D::kActivationLabel, "Tag der Freischaltung:", D::kActivation);
    layout.Buttons(
        {{DialogLayout::kOk, "OK"}, {DialogLayout::kCancel, "Abbrechen"}, {D::kHelp, "Hilfe"}});
    layout.Finish();
}

CDlgNewRasEntryWnd::~CDlgNewRasEntryWnd()
{
    m_dialog.SetHelpWindow(nullptr);
}

int CDlgNewRasEntryWnd::Run()
{
    // Set before the logic starts, so help can be shown from the first event on.
    m_dialog.SetHelpWindow(this);
    m_dialog.OnInitDialog(&m_view);
    return ShowModal();
}

void CDlgNewRasEntryWnd::ShowHelpText(const std::string& text)
{
    CDlgRichInfo::Show(text, 1);
}
