/*
 * Edits an existing phonebook entry in a modal window. EditEntry loads the entry into the logic,
 * builds the window over it and runs it. The logic is itself the handler of the control events, so
 * the window has no event code; Run fills it before showing it.
 */
#include "ui/wx/DlgEditRasEntryWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "rasdial/UT_RAS.h"
#include "ui/core/DlgEditRasEntry.h"
#include "ui/wx/FieldRows.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

using platform::DialogLayout;

CDlgEditRasEntryWnd::CDlgEditRasEntryWnd(wxWindow* parent, CDlgEditRasEntry& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgEditRasEntry::kCaptionStart)), m_dialog(dialog),
      m_view(this, &dialog)
{
    using D = CDlgEditRasEntry;
    DialogLayout layout(this);
    CFieldRows fields(layout);
    fields.Text("Verbindung:", D::kEntryName);
    fields.Edit("Vorwahl:", D::kAreaCode, D::kMaxAreaCode);
    fields.Edit("Rufnummer:", D::kNumber, D::kMaxNumber);
    // Split after \xFC because b is a hex digit and would extend the escape.
    fields.DropDown("Verbinden \xFC"
                    "ber:",
                    D::kDevice);
    layout.Buttons({{DialogLayout::kOk, "OK"}, {DialogLayout::kCancel, "Abbrechen"}});
    layout.Finish();
}

int CDlgEditRasEntryWnd::Run()
{
    m_dialog.OnInitDialog(&m_view);
    // The size set in the constructor was for empty fields and the first caption; the filled
    // window is measured again and takes that as its least size.
    GetSizer()->SetSizeHints(this);
    return ShowModal();
}

bool CRasEntryEditorWindows::EditEntry(const char* entry, platform::Window*)
{
    // a new entry is made by the program's own new-entry dialog
    if (!entry)
        return false;
    CUT_RAS ras;
    // The object goes at the end of this method; without this its destructor would hang up, though
    // only an entry was edited.
    ras.SetHangUpOnDestroy(false);
    CDlgEditRasEntry dialog(ras, entry);
    if (!dialog.Load())
        return false;
    wxWindow* parent = wxGetActiveWindow();
    if (!parent && wxTheApp)
        parent = wxTheApp->GetTopWindow();
    CDlgEditRasEntryWnd window(parent, dialog);
    // Cancelling gives false, just as a failed load does. The window is destroyed before the logic
    // and the logic before ras, in the reverse order of their declarations.
    return window.Run() == platform::kIdOk;
}
