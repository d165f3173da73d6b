/*
 * Lays out two labelled edits and two buttons, then hands the finished view to the borrowed logic,
 * so a derived dialog supplies just the caption, the labels and the control ids.
 */
#include "ui/wx/TwoTextDlgWnd.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "ui/core/TwoTextDlg.h"

#include <wx/textctrl.h>

namespace
{
constexpr int kEditWidth = 220;
} // namespace

CTwoTextDlgWnd::CTwoTextDlgWnd(wxWindow* parent, CTwoTextDlg& logic, const char* caption,
                               Line upper, Line lower)
    : wxDialog(parent, wxID_ANY, platform::ToWx(caption)), m_view(this, &logic)
{
    platform::DialogLayout layout(this);
    for (const Line& line : {upper, lower})
    {
        layout.Row();
        layout.Label(wxID_ANY, line.label);
        layout.Stretch();
        layout.Edit(line.id)->SetMinSize(FromDIP(wxSize(kEditWidth, -1)));
        layout.End();
    }
    layout.Buttons({{platform::kIdOk, "\xDC"
                                      "bernehmen"},
                    {platform::kIdCancel, "Abbrechen"}});
    layout.Finish();
    // Comes last because the logic works on the edits through the view, so the controls must exist
    // by then.
    logic.OnInitDialog(&m_view);
}
