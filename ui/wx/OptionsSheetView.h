#pragma once
#include "platform/wx/PropertySheet.h"

class CPsh_Sheet;

// The window of the options sheet: its four pages laid out with the
// numbers of their templates, each page's events going to the page's logic.
// It lives for one showing; the logic stays with the main dialog.
class COptionsSheetView : public platform::PropertySheet
{
  public:
    COptionsSheetView(wxWindow* parent, CPsh_Sheet& sheet);
    ~COptionsSheetView() override;

    // Initialises the logic on its start page and shows the sheet modally;
    // answers kIdOk or kIdCancel.
    int RunSheet();
    void ShowPage(int index) override;

    // The page layouts, each into its panel.
    static void BuildStandardPage(wxWindow* panel);
    static void BuildErweitertPage(wxWindow* panel);
    static void BuildProviderTestPage(wxWindow* panel);
    static void BuildKostenPage(wxWindow* panel);

  private:
    void FitPages();

    CPsh_Sheet& m_sheet;
};
