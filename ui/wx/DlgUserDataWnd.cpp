/*
 * Builds the login window from labelled rows and runs it modally; the borrowed logic fills the
 * rows in Run before the window shows.
 */
#include "ui/wx/DlgUserDataWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/DlgUserData.h"
#include "ui/wx/FieldRows.h"

using platform::DialogLayout;

CDlgUserDataWnd::CDlgUserDataWnd(wxWindow* parent, CDlgUserData& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgUserData::kCaption)), m_dialog(dialog),
      m_view(this, &dialog)
{
    using D = CDlgUserData;
    DialogLayout layout(this);
    // The rows go into the same layout as the buttons, so they appear in the order of these calls,
    // with the buttons below.
    CFieldRows fields(layout);
    fields.Edit("Benutzername:", D::kUserName, D::kMaxLogin);
    fields.Password("Passwort:", D::kPassword, D::kMaxLogin);
    fields.Check(D::kSavePassword, "Passwort speichern");
    fields.Date(D::kActivationLabel, "Tag der Freischaltung:", D::kActivation);
    layout.Buttons({{DialogLayout::kOk, "OK"},
                    {D::kDelete, "&L\xF6schen"},
                    {DialogLayout::kCancel, "Abbrechen"}});
    layout.Finish();
}

int CDlgUserDataWnd::Run()
{
    m_dialog.OnInitDialog(&m_view);
    return ShowModal();
}
