#pragma once
#include "platform/wx/SheetDialog.h"

class wxBookCtrlEvent;

namespace platform
{
// A modal property sheet: pages as tabs, below them "OK", "Abbrechen",
// "Übernehmen" (apply) and "Hilfe" (kIdOk, kIdCancel, kIdApply, kIdHelp).
// OK applies every page that was shown, in order; a page that refuses to be
// left (OnKillActive) keeps its tab.
//
//   PropertySheet sheet(parent, "Optionen", PropertySheet::kHelpButton);
//   DialogLayout layout(sheet.AddPage("Standard", page, &page));
//   ...; layout.Finish();
//   page.SetView(&sheet.PageView(0));
//   if (sheet.Run(start) == kIdOk) ...
class PropertySheet : public SheetDialog
{
  public:
    enum Buttons : unsigned
    {
        kApplyButton = 1,
        kHelpButton = 2
    };

    PropertySheet(wxWindow* parent, const std::string& caption,
                  unsigned buttons = kApplyButton | kHelpButton);

    void ShowWizardButtons(unsigned) override {}

  private:
    void OnPageChanging(wxBookCtrlEvent& event);
};
} // namespace platform
