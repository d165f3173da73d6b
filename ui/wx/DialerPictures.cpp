/*
 * Draws the small pictures in code and cuts strips of them into image lists. DialerPicture picks
 * the drawing by number, Draw supplies a white bitmap 16 pixels high, and the helpers paint into
 * the 16-pixel cell that starts at their x.
 */
#include "ui/wx/DialerPictures.h"

#include <wx/dcmemory.h>
#include <wx/imaglist.h>

namespace
{
const wxColour kGreen(0x2E, 0x9A, 0x3C);
const wxColour kRed(0xC8, 0x28, 0x28);
const wxColour kOrange(0xF2, 0x8C, 0x1E);
const wxColour kBlue(0x1F, 0x4E, 0x9A);

void Check(wxDC& dc, int x, const wxColour& colour, int width)
{
    dc.SetPen(wxPen(colour, width));
    dc.DrawLine(x + 3, 8, x + 6, 12);
    dc.DrawLine(x + 6, 12, x + 13, 3);
}

void Cross(wxDC& dc, int x, const wxColour& colour, int width)
{
    dc.SetPen(wxPen(colour, width));
    dc.DrawLine(x + 4, 4, x + 12, 12);
    dc.DrawLine(x + 12, 4, x + 4, 12);
}

// A disc with a mark in it.
void Disc(wxDC& dc, int x, const wxColour& colour)
{
    dc.SetPen(wxPen(colour, 1));
    dc.SetBrush(wxBrush(colour));
    dc.DrawEllipse(x + 1, 1, 14, 14);
}

// A card with a text on it.
void Card(wxDC& dc, int x, const wxColour& colour, const wxString& text)
{
    dc.SetPen(wxPen(colour, 1));
    dc.SetBrush(wxBrush(colour));
    dc.DrawRoundedRectangle(x + 1, 2, 14, 12, 2);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(wxFontInfo(wxSize(0, 9)).Bold());
    const wxSize size = dc.GetTextExtent(text);
    // The text is centred in the 16-pixel cell and the 12-pixel card. A text 6 wide and 8 high
    // starts at x + 5 and y 4.
    dc.DrawText(text, x + (16 - size.x) / 2, 2 + (12 - size.y) / 2);
}

wxBitmap Draw(int width, void (*paint)(wxDC&))
{
    wxBitmap bitmap(width, 16, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    paint(dc);
    // The bitmap must leave the DC before it is returned for use elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
} // namespace

wxBitmap DialerPicture(int id)
{
    switch (id)
    {
    case 204:
        return Draw(64,
                    [](wxDC& dc)
                    {
                        Disc(dc, 0, kGreen);
                        Check(dc, 0, *wxWHITE, 2);
                        Disc(dc, 16, kRed);
                        Cross(dc, 16, *wxWHITE, 2);
                        Card(dc, 32, kOrange, "0");
                        Card(dc, 48, kBlue, "#");
                    });
    case 205:
        return Draw(16, [](wxDC& dc) { Check(dc, 0, kGreen, 2); });
    case 5514:
        return Draw(16, [](wxDC& dc) { Cross(dc, 0, kRed, 2); });
    }
    return wxBitmap();
}

wxImageList* RowPictures(const wxBitmap& strip)
{
    auto* pictures = new wxImageList(16, 16, true);
    // A strip wider than 16 pixels is split, so 64 pixels give images 0 to 3. White becomes the
    // mask, which makes the white marks inside the discs transparent too.
    pictures->Add(strip, *wxWHITE);
    return pictures;
}
