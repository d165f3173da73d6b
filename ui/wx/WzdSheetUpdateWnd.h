#pragma once
#include "platform/wx/WizardSheet.h"
#include "ui/core/DialogHelp.h"

class CWzdSheetUpdate;

// The update wizard's window: the mailbox and the speed-test page.
class CWzdSheetUpdateWnd : public platform::WizardSheet, private CHelpTextWindow
{
  public:
    // The logic is borrowed, its settings set before.
    CWzdSheetUpdateWnd(wxWindow* parent, CWzdSheetUpdate& sheet);
    ~CWzdSheetUpdateWnd() override;

    // Shows the wizard modally; kIdWizardFinish when it was finished.
    int RunWizard() { return Run(0); }

  private:
    void ShowHelpText(const std::string& text) override;

    CWzdSheetUpdate& m_sheet;
};
