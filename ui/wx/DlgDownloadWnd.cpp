#include "ui/wx/DlgDownloadWnd.h"

#include "platform/loop/MessageLoop.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"

#include <wx/stattext.h>

namespace
{
// How long one round of the window's wait lasts.
constexpr uint32_t kRunStepMs = 20;
// The longest line the dialog shows, so no line is cut off.
constexpr const char* kLongestLine = "In wenigen Augenblicken erhalten Sie die Auswertung der \xDC"
                                     "bertragungsgeschwindigkeiten.";
} // namespace

CDlgDownloadWnd::CDlgDownloadWnd(wxWindow* parent, CDlgDownload& logic)
    : wxDialog(parent, wxID_ANY, platform::ToWx(CDlgDownload::kCaption)), m_logic(logic),
      m_view(this, this)
{
    platform::DialogLayout layout(this);
    const wxSize line = GetTextExtent(platform::ToWx(kLongestLine));
    layout.Label(CDlgDownload::kIdUpperLine, "Info1")->SetMinSize(line);
    layout.Label(CDlgDownload::kIdLowerLine, "Info 2")->SetMinSize(line);
    layout.Finish();
    logic.OnInitDialog(this);
}

int CDlgDownloadWnd::Run()
{
    if (!m_bEnded)
    {
        Show();
        Raise();
    }
    platform::MessageLoop* loop = platform::GetLoop();
    // the loop the download pumps as well: timers, the main window, this one
    while (!m_bEnded && loop)
        loop->Wait(kRunStepMs);
    Hide();
    return m_nResult;
}

bool CDlgDownloadWnd::OnControl(const platform::ControlEvent& event)
{
    // the close box and Escape: the window goes when the logic ends it,
    // during the download as soon as the download has given up
    if (event.id != platform::kIdCancel || event.action != platform::ControlAction::Click)
        return false;
    m_logic.OnCancel();
    return true;
}

void CDlgDownloadWnd::SetCaption(const std::string& text)
{
    m_view.SetCaption(text);
}

void CDlgDownloadWnd::SetItemText(int id, const std::string& text)
{
    m_view.SetItemText(id, text);
    if (IsShown())
        Update();
}

void CDlgDownloadWnd::EndDialog(int result)
{
    m_nResult = result;
    m_bEnded = true;
    if (IsModal())
        EndModal(result);
}
