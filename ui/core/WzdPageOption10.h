#pragma once
#include "settings/AutostartItem.h"
#include "ui/core/AutostartListEditor.h"
#include "ui/core/WzdPage.h"

class CWzdSheetOption;

// Step 10 of the setup wizard (expert mode): the autostart items the main
// window knows, whose startup files and Run values the user may delete.
class CWzdPageOption10 : public CWzdPage
{
  public:
    static constexpr int IDD = 5538;
    static constexpr int kList = 1202;
    static constexpr int kDeleteFile = 1204;
    static constexpr int kDeleteValue = 1203;
    static constexpr const char* kCaption =
        "Korvex Dalvano Einstellungen - Dialerschutz Autostart-Men\xFC";

    explicit CWzdPageOption10(CWzdSheetOption& sheet)
        : m_sheet(sheet), m_autostart({kList, kDeleteFile, kDeleteValue})
    {
    }
    // The main window's items (borrowed; copied when the page opens).
    void SetAutostartItems(const CAutostartList* items) { m_pItems = items; }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnWizardFinish() override;
    bool OnControl(const platform::ControlEvent& event) override;

  private:
    CWzdSheetOption& m_sheet;
    const CAutostartList* m_pItems = nullptr;
    CAutostartListEditor m_autostart;
};
