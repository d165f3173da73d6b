/*
 * Builds the window of the run log and lends the dialog logic a way to ask for a file name. The
 * controls carry the ids the logic declares, and AskFile runs when the logic calls the stored
 * question.
 */
#include "updater/wx/ReportDlgView.h"

#include "platform/wx/DialogLayout.h"
#include "platform/wx/WxText.h"
#include "updater/core/ReportDlg.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>

CReportDlgView::CReportDlgView(CReportDlg& dialog)
    : wxDialog(nullptr, wxID_ANY, "Update Report", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_view(this, &dialog)
{
    platform::DialogLayout layout(this);
    layout.ListBox(CReportDlg::kIdList, 0, 1)->SetMinSize(FromDIP(wxSize(560, 300)));
    layout.Row();
    layout.Button(CReportDlg::kIdSave, "Save...");
    layout.Stretch();
    layout.Button(platform::kIdOk, "OK")->SetDefault();
    layout.End();
    layout.Finish();
    SetAffirmativeId(platform::kIdOk);
    // The callback holds this window's pointer, so it must not be called once the window is gone.
    dialog.SetFileQuestion([this] { return AskFile(); });
}

std::string CReportDlgView::AskFile()
{
    wxFileDialog ask(this, platform::ToWx("Save..."), wxEmptyString, "report.txt", "*.txt",
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (ask.ShowModal() != wxID_OK)
        return {};
    // Only the file name is searched for a dot, not the folders: "report" becomes "report.txt",
    // "report.log" stays.
    std::string path = platform::FromWx(ask.GetPath());
    // the default extension
    if (platform::FromWx(ask.GetFilename()).find('.') == std::string::npos)
        path += ".txt";
    return path;
}
