#pragma once
#include "platform/loop/LoopExport.h"

#include <functional>
#include <vector>

namespace platform
{
// The numbers of a sheet's own buttons beside kIdOk, kIdCancel and kIdHelp
// (DialogView.h); a finished wizard returns kIdWizardFinish.
constexpr int kIdApply = 0x3021;
constexpr int kIdWizardBack = 0x3023;
constexpr int kIdWizardNext = 0x3024;
constexpr int kIdWizardFinish = 0x3025;

// The buttons a wizard page shows: finish (or a disabled finish) in the place
// of next; back and next are greyed when they are not asked for.
enum WizardButtons : unsigned
{
    kWizardBack = 1,
    kWizardNext = 2,
    kWizardFinish = 4,
    kWizardDisabledFinish = 8
};

class SheetFlow;

// The logic of one page of a property sheet or a wizard. The sheet calls it
// on the user-interface thread as the user moves through the pages.
class PLATFORM_LOOP_API SheetPage
{
  public:
    // What OnWizardNext and OnWizardBack answer besides a page's index.
    static constexpr int kNeighbour = -1; // the page next to it in that direction
    static constexpr int kStay = -2;      // the page stays

    virtual ~SheetPage();

    // Once per showing of the sheet, before the page is first activated: its
    // controls exist and take their values now.
    virtual void OnInitPage() {}
    // Each time the page becomes the active page; a wizard page may set its
    // buttons here (Sheet()->SetWizardButtons).
    virtual void OnSetActive() {}
    // Before the page is left, and before OK or finish: false keeps it (a
    // value the page does not accept).
    virtual bool OnKillActive() { return true; }
    // OK and apply, on every initialised page in order: false keeps the
    // sheet open on this page.
    virtual bool OnApply() { return true; }
    // Cancel, on every initialised page.
    virtual void OnReset() {}
    virtual int OnWizardNext() { return kNeighbour; }
    virtual int OnWizardBack() { return kNeighbour; }
    // False keeps the wizard open.
    virtual bool OnWizardFinish() { return true; }

    // The sheet the page was added to; nullptr before.
    SheetFlow* Sheet() const { return m_sheet; }

  private:
    friend class SheetFlow;
    SheetFlow* m_sheet = nullptr;
};

// What the flow asks of the sheet's window.
class PLATFORM_LOOP_API SheetFrame
{
  public:
    virtual ~SheetFrame();
    virtual void ShowPage(int index) = 0;
    virtual void ShowWizardButtons(unsigned buttons) = 0;
    // Closes the sheet, which returns the code.
    virtual void EndSheet(int result) = 0;
};

// The page flow of a property sheet (tabs, OK, apply, cancel) or of a wizard
// (back, next, finish, cancel), without a window: the window forwards its
// buttons and tab changes here, tests drive it directly. The pages are
// borrowed and are added before Start.
class PLATFORM_LOOP_API SheetFlow
{
  public:
    enum class Kind
    {
        Tabs,
        Wizard
    };

    SheetFlow(SheetFrame& frame, Kind kind);
    SheetFlow(const SheetFlow&) = delete;
    SheetFlow& operator=(const SheetFlow&) = delete;

    Kind GetKind() const { return m_kind; }
    void AddPage(SheetPage& page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    SheetPage* Page(int index) const;
    // -1 before Start; after the end the page that was active.
    int ActivePage() const { return m_active; }
    bool IsInitialised(int index) const;
    bool IsEnded() const { return m_ended; }
    // The code the sheet ended with; 0 while it runs.
    int Result() const { return m_result; }

    // Begins a showing: every page uninitialised, the start page (page 0 for
    // an index out of range) initialised and active.
    void Start(int startPage = 0);

    // Another page by the user's tab or by the logic: the active page must
    // let go first. False when it stays.
    bool SetActivePage(int index);

    // The buttons. OK, cancel and finish answer whether the sheet ended,
    // next and back whether the page changed, apply whether every page took
    // it. A wizard button the active page does not offer does nothing.
    bool PressOk();
    bool PressApply();
    bool PressCancel();
    bool PressNext();
    bool PressBack();
    bool PressFinish();
    void PressHelp();

    // What the help button and F1 do, given the active page; none: nothing.
    void SetHelpHandler(std::function<void(int page)> handler) { m_help = std::move(handler); }
    bool HasHelp() const { return static_cast<bool>(m_help); }

    // A wizard page's buttons (WizardButtons), usually from its OnSetActive.
    void SetWizardButtons(unsigned buttons);
    unsigned GetWizardButtons() const { return m_buttons; }

  private:
    void Activate(int index);
    bool ApplyAll();
    void End(int result);
    bool Step(int target, int direction);

    SheetFrame& m_frame;
    Kind m_kind;
    std::vector<SheetPage*> m_pages;
    std::vector<bool> m_initialised;
    int m_active = -1;
    bool m_ended = false;
    int m_result = 0;
    unsigned m_buttons = 0;
    std::function<void(int)> m_help;
};
} // namespace platform
