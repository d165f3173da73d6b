#pragma once
#include "ui/core/WzdPageOption3.h"
#include "ui/core/WzdPageOption5.h"

#include <string>

class CSettings;
class CHelpTextWindow;

// The short wizard a start runs when the speed-test setting reads "X": the
// mailbox check (the password asked again) and the speed test. Its caller
// writes the answers (SaveSettings) after the finish; any other end
// writes nothing, so the wizard comes again at the next start. Its window
// adds the two pages in index order as the setup wizard's window does.
class CWzdSheetUpdate
{
  public:
    static constexpr int kPageCount = 2;
    enum PageIndex
    {
        kPageMailbox = 0,
        kPageProviderTest = 1
    };

    CWzdSheetUpdate();
    CWzdSheetUpdate(const CWzdSheetUpdate&) = delete;
    CWzdSheetUpdate& operator=(const CWzdSheetUpdate&) = delete;

    // Borrowed, set before the wizard opens.
    void SetSettings(CSettings* settings);
    CSettings* GetSettings() const { return m_pSettings; }
    // Where the help texts show (borrowed; set by the window layer).
    void SetHelpWindow(CHelpTextWindow* window) { m_pHelpWindow = window; }

    platform::SheetPage& Page(int index);
    platform::DialogHandler& Handler(int index);
    void SetPageView(int index, platform::DialogView* view);
    static std::string PageTitle(int index);
    static int PageTemplate(int index);

    void OnHelp(int pageIndex);
    static std::string HelpText(int pageIndex);
    void SaveSettings();

  private:
    CWzdPage& PageAt(int index);

    CWzdPageOption3 m_page3;
    CWzdPageOption5 m_page5;
    CSettings* m_pSettings = nullptr;
    CHelpTextWindow* m_pHelpWindow = nullptr;
};
