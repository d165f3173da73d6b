/*
 * Builds the whole dialog in its constructor, top to bottom, through DialogLayout; the version and
 * credits are read from the string table by number.
 */
#include "ui/wx/AboutDlg.h"

#include "platform/base/StringTable.h"
#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/wx/ProgramPictures.h"

namespace
{
constexpr unsigned kVersionText = 116;   // "3.00"
constexpr unsigned kVersionSuffix = 117; // ".001"
// the two credit lines: where the tariff data come from, who makes the program
constexpr unsigned kTarifCredit = 118;
constexpr unsigned kMakerCredit = 119;
} // namespace

// The title literal is split because a hex escape takes in every hex digit after it, and the "be"
// of "ber" would count as such.
CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY,
               platform::ToWx("Info \xFC"
                              "ber Dalvano "))
{
    platform::DialogLayout layout(this);
    layout.Row();
    layout.Picture(wxID_ANY, ProgramBitmap(159));
    layout.Column(1);
    layout.Label(
        wxID_ANY,
        ".... f\xFCr alle auf der Suche nach\nden g\xFCnstigsten Internet-Tarifen\nder Galaxie!");
    layout.Row();
    layout.Label(wxID_ANY, "Version");
    layout.Label(kVersionLabel,
                 platform::ProgramString(kVersionText) + platform::ProgramString(kVersionSuffix));
    // The three calls close the version row, the column and the outer row, so the next picture
    // goes below them.
    layout.End();
    layout.End();
    layout.End();
    layout.Picture(wxID_ANY, ProgramBitmap(5513));
    // An empty table entry adds no label, which avoids a blank line.
    for (unsigned id : {kTarifCredit, kMakerCredit})
        if (const std::string credit = platform::ProgramString(id); !credit.empty())
            layout.Label(wxID_ANY, credit);
    layout.Buttons({{platform::DialogLayout::kOk, "OK"}});
    layout.Finish();
}
