#pragma once
#include <wx/bitmap.h>
#include <wx/icon.h>

// The program's pictures by their resource numbers, drawn in code: the
// splash picture (166), the product picture (159), the maker's mark (5513),
// the tray icon (197), the dialer warning's sign (212) and the autostart
// list's two row pictures side by side (5515). An unknown number gives an
// invalid bitmap.
wxBitmap ProgramBitmap(int id);
wxIcon ProgramIcon(int id);
