#pragma once
#include <wx/dialog.h>

#include <string>

namespace platform
{
// A non-modal dialog on its own: no owner, so it neither waits for nor
// closes with the main window, and it stays on top of the other windows
// while it is open. Several can be open at once, and each takes clicks and
// keys while a modal dialog of the program is open (TakeInputBesideModal).
// Closing it (its view's EndDialog, the title bar) destroys it, and with it
// what it owns.
class FloatingDialog : public wxDialog
{
  public:
    explicit FloatingDialog(const std::string& caption);

    // Shows it non-modal, in front of the others.
    void ShowOnTop();

  private:
    void OnClose(wxCloseEvent& event);
};
} // namespace platform
