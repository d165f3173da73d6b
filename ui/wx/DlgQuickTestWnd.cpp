/*
 * Builds the hint shown before the quick test and has the logic fill it within the constructor, so
 * the caller just shows the window.
 */
#include "ui/wx/DlgQuickTestWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"

namespace
{
constexpr int kTextWidth = 340;
} // namespace

CDlgQuickTestWnd::CDlgQuickTestWnd(wxWindow* parent, CDlgQuickTest& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgQuickTest::kCaption)), m_view(this, &logic)
{
    platform::DialogLayout layout(this);
    // \xDC and \xF6 each end their piece of the literal: the b and c that follow are hex digits
    // and would be read into the escape.
    layout.Paragraph(wxID_ANY,
                     "Der Quick-Test w\xE4hlt sich beim ausgew\xE4hlten Anbieter ein, misst die "
                     "\xDC"
                     "bertragungsgeschwindigkeit und trennt die Verbindung danach wieder.\n\n"
                     "M\xF6"
                     "chten Sie den Quick-Test jetzt starten?",
                     FromDIP(kTextWidth));
    layout.Check(CDlgQuickTest::kIdDontShowAgain, "diesen Dialog nicht mehr anzeigen");
    layout.Buttons({{platform::kIdOk, "Ja"}, {platform::kIdCancel, "Nein"}});
    layout.Finish();
    // Comes last, as the logic works on controls the layout must have created.
    logic.OnInitDialog(m_view);
}
