#pragma once
#include <wx/bitmap.h>
#include <wx/icon.h>

// The updater's pictures by their resource numbers, drawn in code: the
// install picture (130), the removal picture (131), the dialogs' icon (128)
// and the agent's tray icon (139). An unknown number gives an invalid bitmap.
wxBitmap UpdaterBitmap(int id);
wxIcon UpdaterIcon(int id);
