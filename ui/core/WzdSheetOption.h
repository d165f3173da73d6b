#pragma once
#include "settings/AutostartItem.h"
#include "ui/core/WzdPageOption1.h"
#include "ui/core/WzdPageOption10.h"
#include "ui/core/WzdPageOption2.h"
#include "ui/core/WzdPageOption3.h"
#include "ui/core/WzdPageOption4.h"
#include "ui/core/WzdPageOption5.h"
#include "ui/core/WzdPageOption6.h"
#include "ui/core/WzdPageOption7.h"
#include "ui/core/WzdPageOption8.h"
#include "ui/core/WzdPageOption9.h"

#include <string>

class CActiveProvider;
class CSettings;
class CWizardWindows;

// The setup wizard of the first start: device and dial string, mailbox
// check, speed test, the take-over of existing dial-up entries and, in
// expert mode, the dialer protection. Only its finish writes the answers
// (SaveSettings), the startup shortcut among them; any other end writes
// nothing. Its window exists only while it runs: the window adds the pages
// in index order (Page, Handler), hands each its view, calls OnInitDialog
// and starts on page 0.
class CWzdSheetOption
{
  public:
    static constexpr unsigned kCaptionText = 123;
    static constexpr int kPageCount = 10;
    // the steps by their pages' indexes
    enum Step
    {
        kStepWelcome = 0,
        kStepDevice = 1,
        kStepMailbox = 2,
        kStepProviderTest = 3,
        kStepTakeover = 4,
        kStepProtection = 5,
        kStepPrefixes = 6,
        kStepEntries = 7,
        kStepNumbers = 8,
        kStepAutostart = 9
    };

    CWzdSheetOption();
    CWzdSheetOption(const CWzdSheetOption&) = delete;
    CWzdSheetOption& operator=(const CWzdSheetOption&) = delete;

    // ---- borrowed, set before the wizard opens ----
    void SetActiveProvider(CActiveProvider* controller) { m_pController = controller; }
    CActiveProvider* GetActiveProvider() const { return m_pController; }
    // The main window's known autostart items, for step 10.
    void SetAutostartItems(const CAutostartList* items) { m_page10.SetAutostartItems(items); }
    // set by the window layer
    void SetWindows(CWizardWindows* windows) { m_pWindows = windows; }
    CWizardWindows* GetWindows() const { return m_pWindows; }
    // The controller's settings, which the pages read and the finish writes.
    CSettings* GetSettings() const;

    platform::SheetPage& Page(int index);
    platform::DialogHandler& Handler(int index);
    void SetPageView(int index, platform::DialogView* view);
    // The caption of the step of that index; the wizard's own (string 123)
    // for none.
    static std::string PageTitle(int index);
    static int PageTemplate(int index);

    // The pages are added: each gets the settings, the device and entry
    // pages the controller, the list pages the add dialogs.
    void OnInitDialog();
    // The help button and F1 on the page of that index.
    void OnHelp(int pageIndex);
    // The help text of a step, in the information dialog's markup.
    static std::string HelpText(int pageIndex);

    // The answers into the settings; the dialer protection's only in expert mode.
    void SaveSettings();

  private:
    CWzdPage& PageAt(int index);
    // The dialer protection's pages and the startup shortcut.
    void SaveProtection(CSettings& settings);

    CWzdPageOption1 m_page1;
    CWzdPageOption2 m_page2;
    CWzdPageOption3 m_page3;
    CWzdPageOption5 m_page5;
    CWzdPageOption4 m_page4;
    CWzdPageOption6 m_page6;
    CWzdPageOption7 m_page7;
    CWzdPageOption8 m_page8;
    CWzdPageOption9 m_page9;
    CWzdPageOption10 m_page10;
    CActiveProvider* m_pController = nullptr;
    CWizardWindows* m_pWindows = nullptr;
};
