#include "platform/wx/tests/support/Screenshot.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "platform/loop/MessageLoop.h"

#include <wx/app.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace platform::test
{
namespace
{
// A native dialog (the toolkit's message box) has no size on the toolkit's
// side: its picture comes from GDK, looked up in the process, as the test
// programs build without GTK's headers.
bool SaveNativePicture(wxWindow* window, const std::string& path)
{
    using GetWindow = void* (*)(void*);
    using GetLength = int (*)(void*);
    using FromWindow = void* (*)(void*, int, int, int, int);
    using Save = int (*)(void*, const char*, const char*, void**, ...);
    using Unref = void (*)(void*);
    auto getWindow = reinterpret_cast<GetWindow>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    auto width = reinterpret_cast<GetLength>(::dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
    auto height = reinterpret_cast<GetLength>(::dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
    auto fromWindow =
        reinterpret_cast<FromWindow>(::dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    auto save = reinterpret_cast<Save>(::dlsym(RTLD_DEFAULT, "gdk_pixbuf_save"));
    auto unref = reinterpret_cast<Unref>(::dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!getWindow || !width || !height || !fromWindow || !save || !unref || !window->GetHandle())
        return false;
    void* gdkWindow = getWindow(window->GetHandle());
    if (!gdkWindow)
        return false;
    void* picture = fromWindow(gdkWindow, 0, 0, width(gdkWindow), height(gdkWindow));
    if (!picture)
        return false;
    const bool saved = save(picture, path.c_str(), "png", nullptr, nullptr) != 0;
    unref(picture);
    return saved;
}
} // namespace

void ShowAndSettle(wxWindow* window, unsigned ms)
{
    if (window)
    {
        window->Show();
        window->Raise();
        window->Refresh();
    }
    const auto pump = []
    {
        if (platform::MessageLoop* loop = platform::GetLoop(); loop && loop->IsLoopThread())
            loop->Wait(20);
        else
        {
            wxTheApp->Yield(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        pump();
        if (window)
            window->Update();
    }
    // The window manager's frame sizes come late under load; until they do, a
    // top-level window can be a few pixels below its least size, which the
    // toolkit mends once it has them.
    auto* top = dynamic_cast<wxTopLevelWindow*>(window);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (top && top->IsShown() &&
           (top->GetSize().x < top->GetMinSize().x || top->GetSize().y < top->GetMinSize().y) &&
           std::chrono::steady_clock::now() < bound)
        pump();
}

std::string ScreenshotPath(const std::string& name)
{
    const char* folder = std::getenv("DALVANO_SCREENSHOT_DIR");
    const std::filesystem::path dir = folder && *folder ? folder : DALVANO_SCREENSHOT_DEFAULT_DIR;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    return error ? std::string() : (dir / (name + ".png")).string();
}

std::string SaveScreenshot(wxWindow* window, const std::string& name)
{
    const std::string path = ScreenshotPath(name);
    if (path.empty() || !window)
        return {};
    const wxSize size = window->GetSize();
    if (size.x <= 0 || size.y <= 0)
    {
        ShowAndSettle(nullptr); // shown by the toolkit itself
        return SaveNativePicture(window, path) ? path : std::string();
    }
    ShowAndSettle(window);
    // from the window itself: what the screen shows at its place may still
    // be an earlier window's until the server has drawn this one. The DC's
    // size, as the window's own counts the window manager's frame too.
    wxWindowDC source(window);
    const wxSize drawn = source.GetSize();
    wxBitmap bitmap(drawn.x, drawn.y, 24);
    {
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, drawn.x, drawn.y, &source, 0, 0);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG))
        return {};
    return path;
}
} // namespace platform::test
