/*
 * Joins a modal dialog to its page flow: button presses, F1 and a close of the window go to the
 * flow, and ShowPage and EndSheet carry its decisions back to the dialog. A derived constructor
 * has to call SetBook before the first AddPage, as each page's panel is made a child of the book.
 * Run comes last, since it fits the sheet to the pages already filled.
 */
#include "platform/wx/SheetDialog.h"

#include "platform/wx/WxText.h"

#include <wx/bookctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace platform
{
SheetDialog::SheetDialog(wxWindow* parent, const std::string& caption, SheetFlow::Kind kind)
    : wxDialog(parent, wxID_ANY, ToWx(caption)), m_caption(caption), m_flow(*this, kind),
      m_buttons(this)
{
    SetEscapeId(kIdCancel);
    Bind(wxEVT_CLOSE_WINDOW, &SheetDialog::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &SheetDialog::OnCharHook, this);
}

SheetDialog::~SheetDialog() = default;

wxWindow* SheetDialog::AddPage(const std::string& title, SheetPage& page, DialogHandler* handler)
{
    auto* panel = new wxPanel(Book());
    Book()->AddPage(panel, ToWx(title));
    m_pages.push_back({panel, std::make_unique<WxDialogView>(panel, handler), title});
    m_flow.AddPage(page);
    return panel;
}

void SheetDialog::BindButton(int id, void (SheetDialog::*press)())
{
    Bind(
        wxEVT_BUTTON, [this, press](wxCommandEvent&) { (this->*press)(); }, id);
}

int SheetDialog::Run(int startPage)
{
    if (wxSizer* sizer = GetSizer())
        sizer->SetSizeHints(this);
    Centre();
    m_flow.Start(startPage);
    // Starting can already end the flow; ShowModal would then wait for an end that has passed.
    if (m_flow.IsEnded())
        return m_flow.Result();
    return ShowModal();
}

void SheetDialog::ShowPage(int index)
{
    if (m_book->GetSelection() != index)
        m_book->ChangeSelection(index);
}

void SheetDialog::EndSheet(int result)
{
    if (IsModal())
        EndModal(result);
    else
    {
        // Reached when the flow ends before ShowModal: EndModal is only for a dialog that is
        // modal.
        SetReturnCode(result);
        Hide();
    }
}

void SheetDialog::OnClose(wxCloseEvent& event)
{
    // A close that can't be vetoed takes the default handling, without asking the flow.
    if (!event.CanVeto())
    {
        event.Skip();
        return;
    }
    m_flow.PressCancel();
}

void SheetDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers())
        m_flow.PressHelp();
    else
        event.Skip();
}
} // namespace platform
