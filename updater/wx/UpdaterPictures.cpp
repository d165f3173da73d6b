/*
 * Draws the updater's pictures at run time. UpdaterBitmap picks size and paint function by number,
 * Draw prepares a bitmap and hands its device context to that function, and UpdaterIcon turns the
 * result into an icon.
 */
#include "updater/wx/UpdaterPictures.h"

#include <wx/dcmemory.h>

namespace
{
const wxColour kBlue(0x1F, 0x4E, 0x9A);
const wxColour kLight(0xE8, 0xF0, 0xFB);
const wxColour kGreen(0x2E, 0x9E, 0x4F);
const wxColour kRed(0xC8, 0x2A, 0x2A);

// A package: a box seen from the front with its lid.
void DrawBox(wxDC& dc, const wxRect& box)
{
    // The pen grows with the box: a width of 48 gives 2. Below 24 the quotient is 0, so 1 is the
    // least.
    dc.SetPen(wxPen(kBlue, std::max(1, box.width / 24)));
    dc.SetBrush(wxBrush(wxColour(0xD9, 0xB3, 0x82)));
    dc.DrawRectangle(box);
    dc.DrawLine(box.x, box.y + box.height / 4, box.GetRight(), box.y + box.height / 4);
}

// The two arrows of an update around a centre.
void DrawArrows(wxDC& dc, const wxRect& area)
{
    // Half the shorter side less 1: 32 by 32 gives radius 15, 22 by 22 gives 10.
    const int r = std::min(area.width, area.height) / 2 - 1;
    const wxPoint c(area.x + area.width / 2, area.y + area.height / 2);
    dc.SetBrush(wxBrush(kLight));
    dc.SetPen(wxPen(kBlue, std::max(1, r / 4)));
    dc.DrawCircle(c, r);
    dc.SetBrush(wxBrush(kGreen));
    dc.SetPen(wxPen(kGreen, 1));
    // The top triangle points right and the bottom one left, so together they turn clockwise. With
    // centre (16,16) and r 15 the top one's tip is at (23,1).
    const wxPoint top[] = {{c.x, c.y - r - r / 3}, {c.x + r / 2, c.y - r}, {c.x, c.y - r + r / 3}};
    const wxPoint bottom[] = {
        {c.x, c.y + r - r / 3}, {c.x - r / 2, c.y + r}, {c.x, c.y + r + r / 3}};
    dc.DrawPolygon(3, top);
    dc.DrawPolygon(3, bottom);
}

wxBitmap Draw(int width, int height, void (*paint)(wxDC&, int, int))
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    // A new bitmap's pixels are undefined, and 24 bits hold no transparency, so the whole area is
    // filled first.
    dc.SetBackground(wxBrush(kLight));
    dc.Clear();
    paint(dc, width, height);
    // The bitmap must be released from the device context before it is used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
} // namespace

wxBitmap UpdaterBitmap(int id)
{
    switch (id)
    {
    case 130: // install: the package with an arrow into it
        return Draw(64, 64,
                    [](wxDC& dc, int w, int h)
                    {
                        DrawBox(dc, wxRect(8, h / 2, w - 16, h / 2 - 6));
                        dc.SetBrush(wxBrush(kGreen));
                        dc.SetPen(wxPen(kGreen, 1));
                        // The shaft is 12 wide and the head 28. The tip at (32,42) lies 10 below
                        // the box's top edge at y 32, so the arrow is drawn after the box to stay
                        // visible.
                        const wxPoint arrow[] = {{w / 2 - 6, 4},      {w / 2 + 6, 4},
                                                 {w / 2 + 6, 22},     {w / 2 + 14, 22},
                                                 {w / 2, h / 2 + 10}, {w / 2 - 14, 22},
                                                 {w / 2 - 6, 22}};
                        dc.DrawPolygon(7, arrow);
                    });
    case 131: // removal: the package crossed out
        return Draw(64, 64,
                    [](wxDC& dc, int w, int h)
                    {
                        DrawBox(dc, wxRect(8, h / 2, w - 16, h / 2 - 6));
                        dc.SetPen(wxPen(kRed, 6));
                        dc.DrawLine(w / 2 - 14, 6, w / 2 + 14, 34);
                        dc.DrawLine(w / 2 + 14, 6, w / 2 - 14, 34);
                    });
    case 128:
        return Draw(32, 32, [](wxDC& dc, int w, int h) { DrawArrows(dc, wxRect(0, 0, w, h)); });
    case 139:
        return Draw(22, 22, [](wxDC& dc, int w, int h) { DrawArrows(dc, wxRect(0, 0, w, h)); });
    }
    return wxBitmap();
}

wxIcon UpdaterIcon(int id)
{
    wxIcon icon;
    const wxBitmap bitmap = UpdaterBitmap(id);
    // An unknown number leaves the icon empty, since an invalid bitmap must not be copied.
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}
