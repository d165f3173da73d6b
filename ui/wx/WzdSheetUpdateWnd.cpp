/*
 * Builds the update wizard's pages around a borrowed sheet, gives the sheet a view of each page
 * and the window for its help texts, and undoes both links on destruction, so the sheet has to
 * outlive the window.
 */
#include "ui/wx/WzdSheetUpdateWnd.h"

#include "platform/base/StringTable.h"
#include "ui/core/WzdSheetOption.h"
#include "ui/core/WzdSheetUpdate.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/WzdPagesWnd.h"

CWzdSheetUpdateWnd::CWzdSheetUpdateWnd(wxWindow* parent, CWzdSheetUpdate& sheet)
    : platform::WizardSheet(parent, platform::ProgramString(CWzdSheetOption::kCaptionText)),
      m_sheet(sheet)
{
    for (int index = 0; index < CWzdSheetUpdate::kPageCount; ++index)
    {
        BuildWzdPage(
            CWzdSheetUpdate::PageTemplate(index),
            AddPage(CWzdSheetUpdate::PageTitle(index), sheet.Page(index), &sheet.Handler(index)));
        sheet.SetPageView(index, &PageView(index));
    }
    // The handler captures this and goes through m_sheet when help is asked for, not now.
    Flow().SetHelpHandler([this](int page) { m_sheet.OnHelp(page); });
    m_sheet.SetHelpWindow(this);
}

CWzdSheetUpdateWnd::~CWzdSheetUpdateWnd()
{
    m_sheet.SetHelpWindow(nullptr);
    for (int index = 0; index < CWzdSheetUpdate::kPageCount; ++index)
        m_sheet.SetPageView(index, nullptr);
}

void CWzdSheetUpdateWnd::ShowHelpText(const std::string& text)
{
    CDlgRichInfo info(this);
    info.SetText(text);
    info.SetHelpMode(1);
    info.Show();
}
