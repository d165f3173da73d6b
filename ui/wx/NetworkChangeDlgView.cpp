/*
 * Shows the warning about a new dial-up connection in a floating window, with its name, its number
 * and the buttons to deal with it. The window owns the logic and gives it the view as the last
 * step of the constructor, when the controls exist. The member order counts: m_pDialog comes
 * before m_view, so it is set when the view takes its pointer and is destroyed after the view.
 */
#include "ui/wx/NetworkChangeDlgView.h"

#include "platform/base/StringTable.h"
#include "platform/wx/DialogLayout.h"
#include "ui/core/NetworkChangeDlg.h"
#include "ui/wx/ProgramPictures.h"

#include <wx/stattext.h>

#include <algorithm>

namespace ui
{
namespace
{
constexpr int kIcon = 212;
constexpr int kTextWidth = 380;
constexpr int kValueWidth = 260;
} // namespace

// The logic must not be null, as the constructor ends with a call to it.
CNetworkChangeDlgView::CNetworkChangeDlgView(std::unique_ptr<CNetworkChangeDlg> dialog)
    : platform::FloatingDialog(CNetworkChangeDlg::kCaption), m_pDialog(std::move(dialog)),
      m_view(this, m_pDialog.get())
{
    using D = CNetworkChangeDlg;
    platform::DialogLayout layout(this);
    layout.Row();
    layout.Picture(wxID_ANY, ProgramBitmap(kIcon));
    layout.Column(1);
    layout.Paragraph(D::kMessage, "Es wurde ein neue DF\xDC-Verbindung festgestellt.",
                     FromDIP(kTextWidth));
    layout.Row();
    wxStaticText* entryLabel = layout.Label(wxID_ANY, "DF\xDC-Verbindung:");
    layout.Label(D::kEntryName, "")->SetMinSize(FromDIP(wxSize(kValueWidth, -1)));
    layout.End();
    layout.Row();
    wxStaticText* numberLabel = layout.Label(wxID_ANY, "Einwahl-Rufnummer:");
    layout.Label(D::kNumber, "")->SetMinSize(FromDIP(wxSize(kValueWidth, -1)));
    layout.End();
    // the two values in one column
    const int labelWidth = std::max(entryLabel->GetBestSize().x, numberLabel->GetBestSize().x);
    // With captions 90 and 120 wide, both get 120. The widths were measured on the screen, so they
    // are not scaled again.
    entryLabel->SetMinSize(wxSize(labelWidth, -1));
    numberLabel->SetMinSize(wxSize(labelWidth, -1));
    layout.End();
    layout.End();
    layout.Row();
    // Takes up the spare width and so moves the buttons to the right.
    layout.Stretch();
    layout.Button(D::kHangUp, "Trennen");
    layout.Button(D::kAllowAlways, "Immer zulassen");
    // only one of the two shows, in the same place
    layout.Stack();
    layout.Button(D::kAllowOnce, "Einmalig zulassen");
    layout.Button(D::kDeleteEntry, "DF\xDC-Verbindung l\xF6schen");
    layout.End();
    layout.Button(D::kIgnore, "Ignorieren");
    layout.End();
    layout.Finish();
    m_pDialog->SetView(&m_view);
}

// Defined here because the unique_ptr needs the complete CNetworkChangeDlg to delete it, and the
// header just declares the class.
CNetworkChangeDlgView::~CNetworkChangeDlgView() = default;
} // namespace ui
