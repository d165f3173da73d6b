/*
 * Lets the user pick a provider and shows its data in rows below the choice. The constructor makes
 * the controls; Run registers the window with the logic for help texts, has the logic fill the
 * fields and shows the window modally. The destructor withdraws the registration, so the borrowed
 * logic has to outlive the window.
 */
#include "ui/wx/DlgRasAssignWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/DlgRasAssign.h"
#include "ui/wx/DlgRichInfo.h"

#include <wx/choice.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using platform::DialogLayout;

namespace
{
constexpr int kLabelWidth = 110;

// Adds a row of caption, value and, if one is given, unit. The value has its own number so that
// the logic can reach it; the captions share a minimum width, which lines the values up.
void Field(DialogLayout& layout, const std::string& label, int id, const std::string& text,
           const std::string& unit = {})
{
    layout.Row();
    layout.Label(wxID_ANY, label)->SetMinSize(layout.Parent()->FromDIP(wxSize(kLabelWidth, -1)));
    layout.Label(id, text);
    if (!unit.empty())
        layout.Label(wxID_ANY, unit);
    layout.End();
}
} // namespace

CDlgRasAssignWnd::CDlgRasAssignWnd(wxWindow* parent, CDlgRasAssign& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgRasAssign::kCaption)), m_dialog(dialog),
      m_view(this, &dialog)
{
    using D = CDlgRasAssign;
    DialogLayout layout(this);
    layout.Group("Anbieter bzw. Tarifmodell");
    wxChoice* providers = layout.DropDown(D::kProvider);
    // the names are padded to one width, which a fixed font shows as columns
    providers->SetFont(wxFont(wxFontInfo(GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
    // The values given here are placeholders that set the first size of the fields; Run fits the
    // window again after the logic has filled it.
    Field(layout, "Telefonnumer:", D::kNumber, "09434343");
    Field(layout, "Standard-Tarif:", D::kPrice, "3.50", "Ct/min");
    Field(layout, "Anmeldepflicht:", D::kRegistration, "Ja");
    Field(layout, "Freistunden:", D::kFreeMinutes, "Nein");
    layout.End();
    layout.Buttons(
        {{DialogLayout::kOk, "OK"}, {DialogLayout::kCancel, "Abbrechen"}, {D::kHelp, "&Hilfe"}});
    layout.Finish();
}

CDlgRasAssignWnd::~CDlgRasAssignWnd()
{
    // The logic can live on after the window and must not keep a pointer to it.
    m_dialog.SetHelpWindow(nullptr);
}

int CDlgRasAssignWnd::Run()
{
    m_dialog.SetHelpWindow(this);
    m_dialog.OnInitDialog(&m_view);
    // the fields were made for the template's short texts
    GetSizer()->SetSizeHints(this);
    return ShowModal();
}

void CDlgRasAssignWnd::ShowHelpText(const std::string& text)
{
    // Mode 1 selects the help caption instead of the one for tips.
    CDlgRichInfo::Show(text, 1);
}
