#pragma once
#include "platform/wx/WizardSheet.h"
#include "ui/core/WizardWindows.h"
#include "ui/wx/DialerListDialogsWnd.h"

class CWzdSheetOption;

// The setup wizard's window: its ten pages in their order, the windows the
// pages open over it. It has no owner, as the main window is not up yet.
class CWzdSheetOptionWnd : public platform::WizardSheet, private CWizardWindows
{
  public:
    // The logic is borrowed, its controller set before.
    CWzdSheetOptionWnd(wxWindow* parent, CWzdSheetOption& sheet);
    ~CWzdSheetOptionWnd() override;

    // Shows the wizard modally from its first page; kIdWizardFinish when it
    // was finished.
    int RunWizard();

  private:
    bool RunAddNumber(CAddNumberDlg& dialog) override;
    bool RunAddDialerPrefix(CAddDialerPrefixDlg& dialog) override;
    void ShowHelpText(const std::string& text) override;
    void RunRasTakeover(CActiveProvider& controller) override;

    CWzdSheetOption& m_sheet;
    CDialerListDialogsWnd m_listDialogs;
};
