#pragma once
#include <string>

class wxWindow;

namespace platform::test
{
// Lets the toolkit show and paint what is pending for about ms milliseconds.
void ShowAndSettle(wxWindow* window, unsigned ms = 300);

// Shows the window, lets it paint and saves its picture as
// <name>.png in DALVANO_SCREENSHOT_DIR (by default the build's screenshots/
// folder). Returns the file's path, empty when nothing could be saved.
std::string SaveScreenshot(wxWindow* window, const std::string& name);

// <name>.png in DALVANO_SCREENSHOT_DIR, the folder made; empty when it cannot be.
std::string ScreenshotPath(const std::string& name);
} // namespace platform::test
