/*
 * Asks the question before the quick test in a modal window: the constructor lays out text, box
 * and buttons, and Run lets the borrowed logic prepare them before it shows the window and returns
 * the modal result.
 */
#include "ui/wx/DlgQuickTestView.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/DlgQuickTest.h"

using platform::DialogLayout;

CDlgQuickTestView::CDlgQuickTestView(wxWindow* parent, CDlgQuickTest& dialog)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgQuickTest::kCaption)), m_dialog(dialog),
      m_view(this, &dialog)
{
    DialogLayout layout(this);
    layout.Paragraph(wxID_ANY, CDlgQuickTest::kQuestion, 320);
    layout.Space(FromDIP(4));
    layout.Check(CDlgQuickTest::kDontShowAgain, "diesen Dialog nicht mehr anzeigen");
    layout.Buttons({{DialogLayout::kOk, "Ja"}, {DialogLayout::kCancel, "Nein"}});
    layout.Finish();
}

int CDlgQuickTestView::Run()
{
    m_dialog.OnInitDialog(&m_view);
    return ShowModal();
}
