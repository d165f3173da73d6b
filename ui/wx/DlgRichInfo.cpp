/*
 * Shows formatted read-only text in a modal window whose web addresses can be followed.
 * CDlgRichInfo and CDlgProviderDetails gather caption and text first; Create then builds a
 * CRichTextDialog from them, and Show owns it, raises it and returns its result. The first parses
 * markup, the second takes the text as it stands and searches it for addresses.
 */
#include "ui/wx/DlgRichInfo.h"

#include "platform/shell/Browser.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/RichInfoMarkup.h"
#include "ui/wx/RichEdit20Ctrl.h"

#include <memory>

CRichTextDialog::CRichTextDialog(wxWindow* parent, const std::string& caption)
    : wxDialog(parent, wxID_ANY, platform::ToWx(caption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    // The dialog becomes the parent and deletes the control with itself, so m_pText is not deleted
    // here.
    m_pText = new CRichEdit20Ctrl;
    m_pText->Create(wxRE_READONLY | wxBORDER_SUNKEN, wxRect(0, 0, 460, 280), this, kTextId);
    m_pText->SetAutoURLDetect(true);
    m_pText->SetMinSize(wxSize(460, 280));
    m_pText->Bind(wxEVT_TEXT_URL, &CRichTextDialog::OnLink, this);
    platform::DialogLayout layout(this);
    layout.Add(m_pText, 1, wxEXPAND);
    layout.Buttons({{platform::DialogLayout::kOk, "OK"}});
    layout.Finish();
}

// An address that WebAddressToOpen answers with an empty string is not opened, yet the dialog
// closes all the same. EndModal is valid for a modal dialog alone, hence the test for callers that
// show it themselves.
void CRichTextDialog::OnLink(wxTextUrlEvent& event)
{
    const std::string address = WebAddressToOpen(platform::FromWx(event.GetString()));
    if (!address.empty())
        platform::OpenWebAddress(address);
    if (IsModal())
        EndModal(platform::DialogLayout::kOk);
}

// The dialog has no parent to delete it, so it belongs to the caller. Any mode but 1, such as the
// default 0, gives the tip's caption.
CRichTextDialog* CDlgRichInfo::Create()
{
    auto* dialog = new CRichTextDialog(nullptr, m_nHelpMode == 1 ? kHelpCaption : kCaption);
    dialog->Text()->SetRichText(ParseRichInfo(ConvertWrittenMarkers(m_strText)));
    return dialog;
}

int CDlgRichInfo::Show()
{
    std::unique_ptr<CRichTextDialog> dialog(Create());
    dialog->Raise();
    return dialog->ShowModal();
}

int CDlgRichInfo::Show(const std::string& text, int helpMode)
{
    CDlgRichInfo info;
    info.SetText(text);
    info.SetHelpMode(helpMode);
    return info.Show();
}

CRichTextDialog* CDlgProviderDetails::Create()
{
    auto* dialog = new CRichTextDialog(nullptr, m_strCaption);
    CRichInfoText text;
    text.text = m_strText;
    text.links = FindWebAddresses(m_strText);
    dialog->Text()->SetRichText(text);
    return dialog;
}

int CDlgProviderDetails::Show()
{
    std::unique_ptr<CRichTextDialog> dialog(Create());
    dialog->Raise();
    return dialog->ShowModal();
}
