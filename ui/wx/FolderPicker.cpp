#include "ui/wx/FolderPicker.h"

#include "platform/wx/WxText.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>

CFolderPicker::~CFolderPicker() = default;

bool CFolderPicker::Browse(wxWindow* owner)
{
    const std::string title = m_strTitle.empty() ? "Open" : m_strTitle;
    if (!m_strInitialFolder.empty() && !wxFileName::DirExists(platform::ToWx(m_strInitialFolder)))
        return false;
    wxDirDialog dialog(owner, platform::ToWx(title), platform::ToWx(m_strInitialFolder),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxString path = dialog.GetPath();
    // a choice without a folder of the file system counts as none
    if (path.empty() || !wxFileName::DirExists(path))
        return false;
    m_strPath = platform::FromWx(path);
    m_nImage = 0;
    return true;
}
