#include "ui/wx/OptionsSheetView.h"

#include "platform/base/Text.h"
#include "ui/core/Psh_Sheet.h"

#include <wx/sizer.h>

#include <algorithm>
#include <wx/bookctrl.h>

COptionsSheetView::COptionsSheetView(wxWindow* parent, CPsh_Sheet& sheet)
    : platform::PropertySheet(parent, CPsh_Sheet::kTitle, platform::PropertySheet::kHelpButton),
      m_sheet(sheet)
{
    using Build = void (*)(wxWindow*);
    const Build builders[CPsh_Sheet::kPageCount] = {BuildStandardPage, BuildErweitertPage,
                                                    BuildProviderTestPage, BuildKostenPage};
    for (int index = 0; index < CPsh_Sheet::kPageCount; ++index)
    {
        // The blanks that widen a tab elsewhere: the toolkit pads its tabs
        // itself, and with them the four would not show side by side.
        builders[index](AddPage(platform::Trim(CPsh_Sheet::PageTitle(index)), sheet.Page(index),
                                &sheet.Handler(index)));
        sheet.SetPageView(index, &PageView(index));
    }
    Flow().SetHelpHandler([this](int page) { m_sheet.OnHelp(page); });
}

COptionsSheetView::~COptionsSheetView()
{
    for (int index = 0; index < CPsh_Sheet::kPageCount; ++index)
        m_sheet.SetPageView(index, nullptr);
}

void COptionsSheetView::ShowPage(int index)
{
    platform::PropertySheet::ShowPage(index);
    // A page fills its lists as it is first shown, which may widen them;
    // where the book puts its pages is known once it is on the screen.
    CallAfter(&COptionsSheetView::FitPages);
}

void COptionsSheetView::FitPages()
{
    Layout();
    // The book's idea of the room its tabs take can fall short of the
    // theme's: the sheet grows until the largest page fits inside the book,
    // with the inset the book gives a page on its left on every other side
    // too. It never shrinks while it is shown.
    const wxSize room = Book()->GetClientSize();
    wxSize lack(0, 0);
    for (int page = 0; page < PageCount(); ++page)
    {
        const wxPoint at = PagePanel(page)->GetPosition();
        const wxSize need = PagePanel(page)->GetBestSize();
        lack.IncTo(wxSize(2 * at.x + need.x - room.x, at.y + at.x + need.y - room.y));
    }
    if (lack.x <= 0 && lack.y <= 0)
        return;
    const wxSize size = GetSize() + wxSize(std::max(lack.x, 0), std::max(lack.y, 0));
    SetMinSize(size);
    SetSize(size);
    Layout();
}

int COptionsSheetView::RunSheet()
{
    return Run(m_sheet.OnInitDialog(&ButtonsView()));
}
