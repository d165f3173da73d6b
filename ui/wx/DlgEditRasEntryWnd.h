#pragma once
#include "platform/wx/WxDialogView.h"
#include "rasdial/RasEntryEditor.h"

#include <wx/dialog.h>

class CDlgEditRasEntry;

// The window of the program's own entry editor: area code, number and
// device of a phonebook entry.
class CDlgEditRasEntryWnd : public wxDialog
{
  public:
    CDlgEditRasEntryWnd(wxWindow* parent, CDlgEditRasEntry& dialog);
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally; its result code.
    int Run();

  private:
    CDlgEditRasEntry& m_dialog;
    platform::WxDialogView m_view;
};

// The editor the dial-up service shows in this program: the window above
// over the dialog that is active (the program's top window when none is).
class CRasEntryEditorWindows : public CRasEntryEditor
{
  public:
    bool EditEntry(const char* entry, platform::Window* owner) override;
};
