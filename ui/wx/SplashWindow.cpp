#include "ui/wx/SplashWindow.h"

#include "ui/wx/ProgramPictures.h"

#include "platform/base/Clock.h"

#include <wx/app.h>
#include <wx/dcclient.h>

namespace
{
// The toolkit draws a new window only once it has handled the events that
// map it; a splash that is not on the screen by then never will be.
constexpr uint64_t kPaintWaitMs = 1000;
} // namespace

CSplashWindow::CSplashWindow(wxWindow* parent, const wxBitmap& bitmap)
    : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
              wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxSTAY_ON_TOP |
                  (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      m_bitmap(bitmap)
{
    SetClientSize(bitmap.GetWidth(), bitmap.GetHeight());
    Bind(wxEVT_PAINT, &CSplashWindow::OnPaint, this);
    Centre();
}

CSplashWindow::~CSplashWindow()
{
    if (s_pSplash == this)
        s_pSplash = nullptr;
}

CSplashWindow* CSplashWindow::ShowSplashScreen(wxWindow* parent)
{
    if (!s_bEnabled || s_pSplash)
        return nullptr;
    const wxBitmap bitmap = ProgramBitmap(kBitmap);
    if (!bitmap.IsOk())
        return nullptr;
    s_pSplash = new CSplashWindow(parent, bitmap);
    s_pSplash->Show();
    // painted at once: the caller waits without handling the toolkit's events
    const uint64_t until = platform::TickMs() + kPaintWaitMs;
    while (s_pSplash && !s_pSplash->m_bPainted && platform::TickMs() < until)
    {
        if (wxTheApp)
            wxTheApp->Yield(true);
        if (s_pSplash && !s_pSplash->m_bPainted)
            platform::SleepMs(5);
    }
    return s_pSplash;
}

void CSplashWindow::HideSplashScreen()
{
    if (!s_pSplash)
        return;
    CSplashWindow* splash = s_pSplash;
    s_pSplash = nullptr;
    splash->Hide(); // at once; the window itself goes when the toolkit is idle
    splash->Destroy();
}

void CSplashWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.DrawBitmap(m_bitmap, 0, 0);
    m_bPainted = true;
}
