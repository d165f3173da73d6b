#include "ui/wx/DlgDownloadWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"

#include <wx/stattext.h>

namespace
{
// The longest line the dialog shows, so no line is cut off.
constexpr const char* kLongestLine = "In wenigen Augenblicken erhalten Sie die Auswertung der \xDC"
                                     "bertragungsgeschwindigkeiten.";
} // namespace

CDlgDownloadWnd::CDlgDownloadWnd(wxWindow* parent, CDlgDownload& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgDownload::kCaption)), m_view(this, this)
{
    platform::DialogLayout layout(this);
    const wxSize line = GetTextExtent(platform::ToWx(kLongestLine));
    layout.Label(CDlgDownload::kIdUpperLine, "Info1")->SetMinSize(line);
    layout.Label(CDlgDownload::kIdLowerLine, "Info 2")->SetMinSize(line);
    layout.Finish();
    logic.OnInitDialog(this);
}

void CDlgDownloadWnd::SetCaption(const std::string& text)
{
    m_view.SetCaption(text);
}

void CDlgDownloadWnd::SetItemText(int id, const std::string& text)
{
    m_view.SetItemText(id, text);
    // the download that follows blocks the loop: the lines show now
    if (IsShown())
        Update();
}

void CDlgDownloadWnd::EndDialog(int result)
{
    m_view.EndDialog(result);
}
