/*
 * Lays out the autostart warning's controls under the ids its logic defines and connects the two
 * through m_view. The constructor does all of this; KeepPathsInSight is a separate step for when
 * the list has rows.
 */
#include "ui/wx/AutostartChangeDlgView.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "ui/core/AutostartChangeDlg.h"
#include "ui/wx/ProgramPictures.h"

#include <wx/imaglist.h>

namespace ui
{
namespace
{
constexpr int kRowPictures = 5515;
constexpr int kPictureSize = 16;
constexpr int kNameWidth = 180;
constexpr int kColumnsWidth = kNameWidth + 250 + 250;
} // namespace

// m_view takes the raw pointer out of m_pDialog, so m_pDialog must stay declared first in the
// class: members are initialised in declaration order.
CAutostartChangeDlgView::CAutostartChangeDlgView(std::unique_ptr<CAutostartChangeDlg> dialog)
    : platform::FloatingDialog(CAutostartChangeDlg::kCaption), m_pDialog(std::move(dialog)),
      m_view(this, m_pDialog.get())
{
    using D = CAutostartChangeDlg;
    // one picture of 16 pixels per row kind, white shows through
    auto* pictures = new wxImageList(kPictureSize, kPictureSize, true);
    pictures->Add(ProgramBitmap(kRowPictures), *wxWHITE);
    platform::DialogLayout layout(this);
    layout.Paragraph(wxID_ANY, D::kMessage, FromDIP(640));
    platform::ReportList* list =
        layout.ListView(D::kList, platform::ReportList::kSingleSelection, pictures, 1);
    // the three columns at their first widths, and the scroll bar
    list->SetMinSize(wxSize(list->FromDialogPixels(kColumnsWidth) + FromDIP(24), FromDIP(170)));
    layout.Row();
    layout.Check(D::kExpert, "&Expertenmodus aktivieren");
    layout.Stretch();
    layout.Button(D::kDeleteFile, "Datei l\xF6schen");
    layout.Button(D::kDeleteValue, "Registry-Eintrag l\xF6schen");
    layout.End();
    layout.Buttons({{D::kTakeOver, "\xDC"
                                   "bernehmen"},
                    {D::kAbort, "Abbrechen"}});
    layout.Finish();
    // Comes last, so the controls already exist when the logic first gets its view.
    m_pDialog->SetView(&m_view);
}

// Defined here because unique_ptr needs the complete CAutostartChangeDlg to delete it, and the
// header only declares that class.
CAutostartChangeDlgView::~CAutostartChangeDlgView() = default;

void CAutostartChangeDlgView::KeepPathsInSight()
{
    if (auto* list = platform::FindControl<platform::ReportList>(this, CAutostartChangeDlg::kList))
        list->FitColumn(0, list->FromDialogPixels(kNameWidth));
}
} // namespace ui
