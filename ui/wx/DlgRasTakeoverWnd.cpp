/*
 * Shows the unassigned and the assigned phonebook entries side by side, each list with a button of
 * its own. The window also serves the logic as its CDlgRasTakeover::Windows, through which the
 * assignment dialog and the help texts open. Run registers it before the logic fills the lists,
 * and the destructor withdraws it, so the borrowed logic has to outlive the window.
 */
#include "ui/wx/DlgRasTakeoverWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "ui/wx/DlgRasAssignWnd.h"
#include "ui/wx/DlgRichInfo.h"

using platform::DialogLayout;
using platform::ReportList;

namespace
{
// Adds a column with the caption over a row of list and button. The three End calls at its close
// belong to the button's column, the row and the outer column, in that order.
void ListWithButton(DialogLayout& layout, const std::string& label, int listId, int buttonId,
                    int width)
{
    layout.Column(1);
    layout.Label(wxID_ANY, label);
    layout.Row(1);
    // With single selection the button has at most one entry to act on.
    ReportList* list = layout.ListView(listId, ReportList::kSingleSelection);
    list->SetMinSize(layout.Parent()->FromDIP(wxSize(width, 220)));
    // the columns grow with the font, the list does not
    list->KeepColumnsInSight();
    layout.Column();
    layout.Stretch();
    layout.Button(buttonId, ">>");
    layout.Stretch();
    layout.End();
    layout.End();
    layout.End();
}
} // namespace

CDlgRasTakeoverWnd::CDlgRasTakeoverWnd(wxWindow* parent, CDlgRasTakeover& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgRasTakeover::kCaption), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_dialog(dialog), m_view(this, &dialog)
{
    using D = CDlgRasTakeover;
    DialogLayout layout(this);
    layout.Row(1);
    ListWithButton(layout, "Noch nicht zugeordenete Eintr\xE4ge:", D::kUnassigned, D::kAssign, 500);
    ListWithButton(layout, "Bereits zugeordnete Eintr\xE4ge:", D::kAssigned, D::kRelease, 440);
    layout.End();
    layout.Buttons({{DialogLayout::kOk, "&Schlie\xDF"
                                        "en"},
                    {D::kHelp, "&Hilfe"}});
    layout.Finish();
}

CDlgRasTakeoverWnd::~CDlgRasTakeoverWnd()
{
    m_dialog.SetWindows(nullptr);
}

int CDlgRasTakeoverWnd::Run()
{
    m_dialog.SetWindows(this);
    m_dialog.OnInitDialog(&m_view);
    return ShowModal();
}

// The new window has this one as its parent and lives just for the call, which returns when it
// closes; the logic passed in stays with the caller.
int CDlgRasTakeoverWnd::RunRasAssign(CDlgRasAssign& dialog)
{
    CDlgRasAssignWnd window(this, dialog);
    return window.Run();
}

void CDlgRasTakeoverWnd::ShowHelpText(const std::string& text)
{
    CDlgRichInfo::Show(text, 1);
}
