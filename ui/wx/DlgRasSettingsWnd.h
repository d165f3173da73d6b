#pragma once
#include "platform/wx/WxDialogView.h"
#include "ui/core/DialogHelp.h"

#include <wx/dialog.h>

class CDlgRasSettings;

// The window of "Erweiterte DFÜ-Netzwerkeinstellungen": the product's own
// entry, the providers' own entries and the redial settings.
class CDlgRasSettingsWnd : public wxDialog, private CHelpTextWindow
{
  public:
    CDlgRasSettingsWnd(wxWindow* parent, CDlgRasSettings& dialog);
    ~CDlgRasSettingsWnd() override;
    platform::WxDialogView& View() { return m_view; }
    // Fills the window from the logic and shows it modally; its result code.
    int Run();

  private:
    void ShowHelpText(const std::string& text) override;

    CDlgRasSettings& m_dialog;
    platform::WxDialogView m_view;
};
