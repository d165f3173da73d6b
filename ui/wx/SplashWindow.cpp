#include "ui/wx/SplashWindow.h"

#include "ui/wx/ProgramPictures.h"

#include <wx/dcclient.h>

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
    s_pSplash->Update(); // painted at once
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
}
