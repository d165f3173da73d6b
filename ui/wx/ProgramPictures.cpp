/*
 * Paints the program's pictures at run time. ProgramBitmap chooses a size and a paint function by
 * number, Draw runs that function on a fresh bitmap, and ProgramIcon turns the result into an
 * icon. DrawMark works in parts of the box it gets, so the same mark serves the splash, the
 * product picture and the tray. Nothing is kept between calls: each one paints again.
 */
#include "ui/wx/ProgramPictures.h"

#include <wx/dcmemory.h>
#include <wx/font.h>

namespace
{
const wxColour kBlue(0x1F, 0x4E, 0x9A);
const wxColour kLight(0xE8, 0xF0, 0xFB);
const wxColour kOrange(0xF2, 0x8C, 0x1E);

// The product's mark: a coin with a lightning stroke.
void DrawMark(wxDC& dc, const wxRect& box)
{
    // The rim is a sixteenth of the box: 6 pixels for the splash's 96, 4 for a box of 64, 1 for
    // the tray's 20. The max keeps it from becoming 0 in boxes under 16.
    dc.SetPen(wxPen(kBlue, std::max(1, box.width / 16)));
    dc.SetBrush(wxBrush(kOrange));
    dc.DrawEllipse(box);
    const int x = box.x;
    const int y = box.y;
    const int w = box.width;
    const int h = box.height;
    // The corners are percentages of the box. The multiplication must come before the division, as
    // 55 / 100 alone is 0 in integers; in the tray's box of 20 at x 1 the first corner lies at 1 +
    // 11 = 12.
    const wxPoint bolt[] = {
        {x + w * 55 / 100, y + h * 12 / 100}, {x + w * 30 / 100, y + h * 55 / 100},
        {x + w * 48 / 100, y + h * 55 / 100}, {x + w * 40 / 100, y + h * 88 / 100},
        {x + w * 72 / 100, y + h * 42 / 100}, {x + w * 53 / 100, y + h * 42 / 100}};
    dc.SetBrush(wxBrush(*wxWHITE));
    dc.SetPen(wxPen(kBlue, 1));
    dc.DrawPolygon(6, bolt);
}

// Draws a text at x, its font made smaller until it ends before maxX.
void DrawFitting(wxDC& dc, const wxString& text, int x, int y, int maxX, int points, bool bold)
{
    // Goes down one point at a time and measures with the font just set, which is then the one
    // drawn with. At 6 points it stops even when the text is still too wide, so the loop ends for
    // every text, though such a text runs past maxX.
    for (;; --points)
    {
        wxFontInfo font(points);
        dc.SetFont(wxFont(bold ? font.Bold() : font));
        if (points <= 6 || x + dc.GetTextExtent(text).x <= maxX)
            break;
    }
    dc.DrawText(text, x, y);
}

// The paint function is a plain function pointer, so the lambdas passed in can capture nothing and
// get the size as arguments.
wxBitmap Draw(int width, int height, void (*paint)(wxDC&, int, int))
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    paint(dc, width, height);
    // The bitmap must be taken out of the device context before it is handed on: a bitmap still
    // selected into one must not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
} // namespace

wxBitmap ProgramBitmap(int id)
{
    switch (id)
    {
    case 166:
        return Draw(420, 240,
                    [](wxDC& dc, int w, int h)
                    {
                        // The gradient runs from blue at the top to light at the bottom, which is
                        // why the upper texts are white and the last line is blue.
                        dc.GradientFillLinear(wxRect(0, 0, w, h), kBlue, kLight, wxSOUTH);
                        DrawMark(dc, wxRect(24, 24, 96, 96));
                        dc.SetTextForeground(*wxWHITE);
                        // With w at 420 the text may reach x 404, which leaves it 264 pixels; 30
                        // points is only the size tried first.
                        DrawFitting(dc, "Dalvano 3.0", 140, 40, w - 16, 30, true);
                        // The umlaut is stored as UTF-8 bytes, so the conversion is named; a plain
                        // char text would be read in the current locale's encoding.
                        DrawFitting(
                            dc, wxString::FromUTF8("der Least-Cost-Router für Internet-by-Call"),
                            140, 92, w - 16, 11, false);
                        dc.SetTextForeground(kBlue);
                        dc.SetFont(wxFontInfo(10).Italic());
                        dc.DrawText(wxString::FromUTF8("Korvex · wird gestartet ..."), 24, h - 34);
                    });
    case 159:
        return Draw(72, 72,
                    [](wxDC& dc, int w, int h)
                    {
                        dc.SetBackground(wxBrush(kLight));
                        dc.Clear();
                        DrawMark(dc, wxRect(4, 4, w - 8, h - 8));
                    });
    case 5513:
        return Draw(120, 32,
                    [](wxDC& dc, int w, int h)
                    {
                        dc.SetBackground(wxBrush(kBlue));
                        dc.Clear();
                        dc.SetTextForeground(*wxWHITE);
                        dc.SetFont(wxFontInfo(14).Bold());
                        // Measured with the font set just before, so the word stays centred
                        // whatever font the system supplies.
                        const wxSize text = dc.GetTextExtent("KORVEX");
                        dc.DrawText("KORVEX", (w - text.x) / 2, (h - text.y) / 2);
                    });
    case 212: // the dialer warning's sign
        return Draw(32, 32,
                    [](wxDC& dc, int w, int h)
                    {
                        dc.SetBackground(*wxWHITE_BRUSH);
                        dc.Clear();
                        // In the 32 pixel square the corners are (16, 1), (31, 30) and (0, 30),
                        // which keeps them inside the bitmap.
                        const wxPoint sign[] = {{w / 2, 1}, {w - 1, h - 2}, {0, h - 2}};
                        dc.SetPen(wxPen(wxColour(0x80, 0x50, 0x00), 2));
                        dc.SetBrush(wxBrush(wxColour(0xFF, 0xD2, 0x1F)));
                        dc.DrawPolygon(3, sign);
                        dc.SetTextForeground(*wxBLACK);
                        dc.SetFont(wxFontInfo(15).Bold());
                        const wxSize mark = dc.GetTextExtent("!");
                        // Placed from below: the text's box ends 3 pixels above the picture's
                        // edge, in the wide part of the triangle.
                        dc.DrawText("!", (w - mark.x) / 2, h - 3 - mark.y);
                    });
    case 5515: // the autostart list's rows: a Run value, a startup folder's file
        return Draw(32, 16,
                    [](wxDC& dc, int, int)
                    {
                        dc.SetBackground(*wxWHITE_BRUSH);
                        dc.Clear();
                        dc.SetPen(wxPen(kBlue, 1));
                        dc.SetBrush(wxBrush(kLight));
                        for (int i = 0; i < 3; ++i)
                            dc.DrawRectangle(2 + i * 4, 3 + i * 3, 8, 6);
                        dc.SetBrush(wxBrush(kOrange));
                        // The folder's tab comes first; the body starts at row 5, the tab's last
                        // row, and covers its lower edge.
                        dc.DrawRectangle(17, 3, 6, 3);
                        dc.DrawRectangle(17, 5, 14, 9);
                    });
    case 197:
        return Draw(22, 22,
                    [](wxDC& dc, int w, int h)
                    {
                        dc.SetBackground(wxBrush(kLight));
                        dc.Clear();
                        DrawMark(dc, wxRect(1, 1, w - 2, h - 2));
                    });
    }
    return wxBitmap();
}

wxIcon ProgramIcon(int id)
{
    wxIcon icon;
    const wxBitmap bitmap = ProgramBitmap(id);
    // An unknown number leaves the icon empty, as there is no bitmap to copy; callers can tell by
    // IsOk.
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}
