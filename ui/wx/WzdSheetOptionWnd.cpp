/*
 * Builds a wizard window around a borrowed sheet object. The constructor makes a page for each
 * index from the sheet's template, title and handler, then hands the sheet the page's view and, at
 * the end, the window itself for the dialogs the sheet opens. RunWizard initialises the sheet
 * before the modal run begins, and the destructor takes the pointers back, so the sheet has to
 * outlive the window.
 */
#include "ui/wx/WzdSheetOptionWnd.h"

#include "platform/base/StringTable.h"
#include "ui/core/AllowedEntryList.h"
#include "ui/core/DlgRasTakeover.h"
#include "ui/core/WzdSheetOption.h"
#include "ui/wx/DialerPictures.h"
#include "ui/wx/DlgRasTakeoverWnd.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/WzdPagesWnd.h"

namespace
{
constexpr int kAllowPicture = 205;
constexpr int kForbidPicture = 5514;
} // namespace

CWzdSheetOptionWnd::CWzdSheetOptionWnd(wxWindow* parent, CWzdSheetOption& sheet)
    : platform::WizardSheet(parent, platform::ProgramString(CWzdSheetOption::kCaptionText)),
      m_sheet(sheet), m_listDialogs(this)
{
    for (int index = 0; index < CWzdSheetOption::kPageCount; ++index)
    {
        BuildWzdPage(
            CWzdSheetOption::PageTemplate(index),
            AddPage(CWzdSheetOption::PageTitle(index), sheet.Page(index), &sheet.Handler(index)));
        sheet.SetPageView(index, &PageView(index));
    }
    // This step's view exists once the loop has added its page.
    platform::WxDialogView& entries = PageView(CWzdSheetOption::kStepEntries);
    entries.SetMenuPicture(CAllowedEntryList::kAllow, DialerPicture(kAllowPicture));
    entries.SetMenuPicture(CAllowedEntryList::kForbid, DialerPicture(kForbidPicture));
    Flow().SetHelpHandler([this](int page) { m_sheet.OnHelp(page); });
    m_sheet.SetWindows(this);
}

CWzdSheetOptionWnd::~CWzdSheetOptionWnd()
{
    // Cleared so that the borrowed sheet keeps no pointer to a window that is going away.
    m_sheet.SetWindows(nullptr);
    for (int index = 0; index < CWzdSheetOption::kPageCount; ++index)
        m_sheet.SetPageView(index, nullptr);
}

int CWzdSheetOptionWnd::RunWizard()
{
    m_sheet.OnInitDialog();
    return Run(0);
}

bool CWzdSheetOptionWnd::RunAddNumber(CAddNumberDlg& dialog)
{
    return m_listDialogs.RunAddNumber(dialog);
}

bool CWzdSheetOptionWnd::RunAddDialerPrefix(CAddDialerPrefixDlg& dialog)
{
    return m_listDialogs.RunAddDialerPrefix(dialog);
}

void CWzdSheetOptionWnd::ShowHelpText(const std::string& text)
{
    CDlgRichInfo info(this);
    info.SetText(text);
    info.SetHelpMode(1);
    info.Show();
}

void CWzdSheetOptionWnd::RunRasTakeover(CActiveProvider& controller)
{
    // A static call hands the controller over, before the dialog object exists.
    CDlgRasTakeover::SetController(&controller);
    CDlgRasTakeover dialog;
    CDlgRasTakeoverWnd window(this, dialog);
    window.Run();
}
