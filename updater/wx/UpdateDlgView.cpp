/*
 * Builds the update window and connects it to CUpdateDlg. The two pictures, the two forms of the
 * notice, the progress bar and the details button are created together, with several of them
 * hidden at the start. While the window exists, an application-wide event filter passes arrow keys
 * to the logic, and the prompter, if there is one, knows this window as the owner for the logic's
 * messages. The constructor sets up both links and the destructor undoes them.
 */
#include "updater/wx/UpdateDlgView.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxPrompter.h"
#include "platform/wx/WxText.h"
#include "updater/core/UpdateDlg.h"
#include "updater/wx/HyperlinkStatic.h"
#include "updater/wx/UpdaterPictures.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using Dlg = CUpdateDlg;

// wxWidgets calls this for events of the whole application before their normal handling. A key's
// press and its release both reach OnArrowKey, with true for up and false for down.
int CUpdateDlgView::ArrowKeys::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP)
    {
        // The cast holds because these two event types are carried by wxKeyEvent.
        const int key = static_cast<wxKeyEvent&>(event).GetKeyCode();
        if (key == WXK_UP || key == WXK_NUMPAD_UP)
            m_dialog.OnArrowKey(true);
        else if (key == WXK_DOWN || key == WXK_NUMPAD_DOWN)
            m_dialog.OnArrowKey(false);
    }
    // every key goes on where it was going
    return Event_Skip;
}

CUpdateDlgView::CUpdateDlgView(CUpdateDlg& dialog, platform::WxPrompter* prompter)
    : wxDialog(nullptr, wxID_ANY, "Dalvano Updater"), m_dialog(dialog), m_prompter(prompter),
      m_view(this, &dialog), m_arrowKeys(dialog)
{
    platform::DialogLayout layout(this);
    layout.Row(1);
    layout.Stack();
    layout.Picture(Dlg::kIdInstallPicture, UpdaterBitmap(130));
    layout.Picture(Dlg::kIdUninstallPicture, UpdaterBitmap(131))->Hide();
    layout.End();
    layout.Column(1);
    const int width = FromDIP(380);
    layout.Paragraph(Dlg::kIdPrompt,
                     "Es sind neue Komponenten vorhanden,\nsoll ein Update durchgef\xFChrt "
                     "werden?\n\nDer Dalvano mu\xDF"
                     " daf\xFCr kurzeitig beendet werden.",
                     380);
    layout.Stack();
    auto* link = new CHyperlinkStatic(this, Dlg::kIdNoticeLink, "Installationshinweis URL");
    layout.Add(link, 0, 0);
    link->Hide();
    wxTextCtrl* notice = layout.Notes(Dlg::kIdNoticeEdit, "", 3);
    // the notice stands out: bold and black, though it cannot be edited
    notice->SetFont(notice->GetFont().Bold());
    notice->SetForegroundColour(*wxBLACK);
    // Only the width is fixed here; the minimum height the control already has stays.
    notice->SetMinSize(wxSize(width, notice->GetMinSize().y));
    notice->Hide();
    layout.End();
    layout.Stretch();
    layout.Progress(Dlg::kIdProgress)->Hide();
    layout.Label(Dlg::kIdStatus, "Static")->SetMinSize(wxSize(width, -1));
    layout.End();
    layout.End();
    layout.Row();
    layout.Button(Dlg::kIdDetails, "Details...")->Hide();
    layout.Stretch();
    layout.Button(Dlg::kIdUpdate, "Update")->SetDefault();
    layout.Button(Dlg::kIdCancel, "Abbrechen");
    layout.End();
    layout.Finish();
    SetIcon(UpdaterIcon(128));
    if (m_prompter)
        m_prompter->SetOwnerView(&m_dialog, this);
    // The filter list keeps a bare pointer, so the destructor must take the filter out before
    // m_arrowKeys is destroyed.
    wxEvtHandler::AddFilter(&m_arrowKeys);
}

CUpdateDlgView::~CUpdateDlgView()
{
    wxEvtHandler::RemoveFilter(&m_arrowKeys);
    if (m_prompter)
        m_prompter->RemoveOwnerView(&m_dialog);
}
