/*
 * Builds the window of the expert dialog with wxWidgets, all of it in the constructor. The control
 * ids come from CExpertDlg, and m_view is given both the window and the dialog to connect them.
 */
#include "updater/wx/ExpertDlgView.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxText.h"
#include "updater/core/ExpertDlg.h"
#include "updater/wx/UpdaterPictures.h"

#include <wx/stattext.h>

using Dlg = CExpertDlg;

CExpertDlgView::CExpertDlgView(CExpertDlg& dialog)
    : wxDialog(nullptr, wxID_ANY, "Pelko Updater - Expert Mode", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      m_view(this, &dialog)
{
    platform::DialogLayout layout(this);
    layout.Row();
    layout.Label(Dlg::kIdProduct, Dlg::kProductLabel, 1);
    layout.Button(Dlg::kIdStart, "Start Update");
    layout.End();
    using platform::ReportList;
    layout
        .ListView(Dlg::kIdList,
                  ReportList::kSingleSelection | ReportList::kCheckBoxes | ReportList::kGridLines,
                  nullptr, 1)
        ->SetMinSize(FromDIP(wxSize(470, 220)));
    layout.Row();
    layout.Button(Dlg::kIdRefresh, "Aktualisieren");
    layout.Button(Dlg::kIdSendClose, "send Close");
    layout.Button(Dlg::kIdKill, "Kill EXE");
    layout.Stretch();
    // Split after \xDF because the "e" that follows would count as a hex digit of the escape.
    layout.Label(wxID_ANY, "Gr\xF6\xDF"
                           "e der ausgew\xE4hlten Komponenten :");
    // Fixed width without auto-resize keeps the right-aligned number at the same edge when its
    // text changes.
    auto* size = new wxStaticText(this, Dlg::kIdSize, "0 kB", wxDefaultPosition,
                                  wxSize(FromDIP(70), -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    layout.Add(size, 0, wxALIGN_CENTER_VERTICAL);
    layout.End();
    layout.Row();
    layout.Stretch();
    layout.Button(Dlg::kIdClose, "Beenden");
    layout.End();
    layout.Finish();
    SetIcon(UpdaterIcon(128));
}
