#pragma once
#include "platform/wx/SheetDialog.h"

class wxButton;

namespace platform
{
// A modal wizard: one page at a time, its title as the caption, below it
// "< Zurück", "Weiter >" (or "Fertig stellen" in its place), "Abbrechen"
// and "Hilfe" (kIdWizardBack, kIdWizardNext, kIdWizardFinish, kIdCancel,
// kIdHelp). The last page offers finish, the others next; a page sets its
// own buttons in OnSetActive (SheetFlow::SetWizardButtons). Run answers
// kIdWizardFinish when the wizard was finished.
class WizardSheet : public SheetDialog
{
  public:
    WizardSheet(wxWindow* parent, const std::string& caption, bool helpButton = true);

    void ShowPage(int index) override;
    void ShowWizardButtons(unsigned buttons) override;

  private:
    wxButton* m_back;
    wxButton* m_next;
    wxButton* m_finish;
};
} // namespace platform
