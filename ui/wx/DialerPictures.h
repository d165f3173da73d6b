#pragma once
#include <wx/bitmap.h>

class wxImageList;

// The dialer protection's pictures by their resource numbers, drawn in code
// on white (which shows through): the rows of its entry, prefix and number
// lists (204: allowed entry, entry not allowed, prefix, allowed number, four
// of 16 pixels side by side) and the menu's "Erlauben" (205) and
// "Verbieten" (5514). An unknown number gives an invalid bitmap.
wxBitmap DialerPicture(int id);
// A strip of row pictures of 16 pixels as a list's image list, its white
// showing through; the list that takes it owns it.
wxImageList* RowPictures(const wxBitmap& strip);
