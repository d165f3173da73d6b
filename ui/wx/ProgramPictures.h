#pragma once
#include <wx/bitmap.h>
#include <wx/icon.h>

// The program's pictures by their resource numbers, drawn in code: the
// splash picture (166), the product picture (159), the maker's mark (5513)
// and the tray icon (197). An unknown number gives an invalid bitmap.
wxBitmap ProgramBitmap(int id);
wxIcon ProgramIcon(int id);
