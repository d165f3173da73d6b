#pragma once
#include <wx/string.h>

class wxDirDialog;

namespace platform
{
// The desktop's folder dialog takes Return on a typed path as "go into it
// and take what is selected there", and its completion adds the "/" that
// makes it so: a folder the user never chose comes back. While this object
// lives, Return on the typed full path of an existing folder chooses that
// folder, as the dialog's "Öffnen" does; any other text (a search, a folder
// that is not there) is left to the dialog.
class FolderReturnKey
{
  public:
    explicit FolderReturnKey(wxDirDialog& dialog);
    ~FolderReturnKey();
    FolderReturnKey(const FolderReturnKey&) = delete;
    FolderReturnKey& operator=(const FolderReturnKey&) = delete;

    // The folder chosen with Return, empty when the dialog ended otherwise.
    const wxString& GetTyped() const { return m_typed; }

  private:
    static int OnKeyPress(void* widget, void* event, void* self);
    bool TakeTyped();

    void* m_widget = nullptr;
    unsigned long m_handler = 0;
    wxString m_typed;
};
} // namespace platform
