#pragma once
#include <wx/bitmap.h>
#include <wx/frame.h>

// The picture shown for a moment while the main dialog starts, on the screen
// once ShowSplashScreen returns. One at a time for the process; it deletes
// itself once its window is gone.
class CSplashWindow : public wxFrame
{
  public:
    static constexpr int kBitmap = 166;

    static void EnableSplashScreen(bool enable) { s_bEnabled = enable; }
    // The shown splash, or nullptr when disabled, already shown or when the
    // picture or the window cannot be made.
    static CSplashWindow* ShowSplashScreen(wxWindow* parent);
    static void HideSplashScreen();
    static CSplashWindow* Current() { return s_pSplash; }
    bool IsPainted() const { return m_bPainted; }

  private:
    CSplashWindow(wxWindow* parent, const wxBitmap& bitmap);
    ~CSplashWindow() override;
    void OnPaint(wxPaintEvent& event);

    wxBitmap m_bitmap;
    bool m_bPainted = false;
    static inline bool s_bEnabled = false;
    static inline CSplashWindow* s_pSplash = nullptr;
};
