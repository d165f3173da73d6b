#include "ui/wx/FolderPicker.h"

#include "platform/wx/FolderReturnKey.h"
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
    const platform::FolderReturnKey returnKey(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // a path typed and taken with Return is the choice, not what the
    // dialog's list had selected inside it
    const wxString path = returnKey.GetTyped().empty() ? dialog.GetPath() : returnKey.GetTyped();
    // a choice without a folder of the file system counts as none
    if (path.empty() || !wxFileName::DirExists(path))
        return false;
    m_strPath = platform::FromWx(path);
    m_nImage = 0;
    return true;
}
