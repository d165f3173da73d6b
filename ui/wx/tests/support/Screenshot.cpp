/*
 * Shows a wx window, keeps its events running until it has had time to draw, and writes its pixels
 * to a PNG file. SaveScreenshot calls ShowAndSettle itself, so a caller needs no wait of its own.
 * It answers the file's path, or an empty string for a null window, a folder that cannot be made,
 * an empty size or a failed save.
 */
#include "ui/wx/tests/support/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/window.h>

#include "platform/loop/MessageLoop.h"

#include <wx/app.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace ui::test
{
void ShowAndSettle(wxWindow* window, unsigned ms)
{
    if (window)
    {
        window->Show();
        window->Raise();
        window->Refresh();
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        // Wait serves the platform's loop when this thread is the loop's; otherwise wx's own
        // events are handled, and the sleep keeps the wait from spinning.
        if (platform::MessageLoop* loop = platform::GetLoop(); loop && loop->IsLoopThread())
            loop->Wait(20);
        else
        {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (window)
            window->Update();
    }
}

std::string SaveScreenshot(wxWindow* window, const std::string& name)
{
    const char* folder = std::getenv("DALVANO_SCREENSHOT_DIR");
    const std::filesystem::path dir = folder && *folder ? folder : DALVANO_SCREENSHOT_DEFAULT_DIR;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !window)
        return {};
    ShowAndSettle(window);
    const wxSize size = window->GetSize();
    if (size.x <= 0 || size.y <= 0)
        return {};
    // from the window itself: what the screen shows at its place may still
    // be an earlier window's until the server has drawn this one
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxWindowDC source(window);
        // The inner block ends the memory DC's hold on the bitmap before the bitmap is converted.
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const std::string path = (dir / (name + ".png")).string();
    if (!bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
        return {};
    return path;
}
} // namespace ui::test
