#pragma once
// Playing the user in the setup and update wizards: the page flow without a
// window, one headless view per page, and the windows the pages open.
#include "platform/loop/HeadlessDialogView.h"
#include "platform/loop/SheetFlow.h"
#include "ui/core/WizardWindows.h"
#include "ui/core/tests/DialerListTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace ui_core_test
{
class WizardFrame : public platform::SheetFrame
{
  public:
    void ShowPage(int index) override { shownPage = index; }
    void ShowWizardButtons(unsigned buttons) override { shownButtons = buttons; }
    void EndSheet(int result) override
    {
        ended = true;
        endResult = result;
    }

    int shownPage = -1;
    unsigned shownButtons = 0;
    bool ended = false;
    int endResult = 0;
};

class FakeWizardWindows : public CWizardWindows
{
  public:
    bool RunAddNumber(CAddNumberDlg& dialog) override { return addDialogs.RunAddNumber(dialog); }
    bool RunAddDialerPrefix(CAddDialerPrefixDlg& dialog) override
    {
        return addDialogs.RunAddDialerPrefix(dialog);
    }
    void ShowHelpText(const std::string& text) override { helpTexts.push_back(text); }
    void RunRasTakeover(CActiveProvider& controller) override { takeovers.push_back(&controller); }

    ScriptedAddDialogs addDialogs;
    std::vector<std::string> helpTexts;
    std::vector<CActiveProvider*> takeovers;
};

// A wizard's pages in a flow as its window would add them; the sheet is
// borrowed and outlives the run.
template <class Sheet> class WizardRun
{
  public:
    explicit WizardRun(Sheet& sheet) : m_flow(m_frame, platform::SheetFlow::Kind::Wizard)
    {
        for (int index = 0; index < Sheet::kPageCount; ++index)
        {
            m_views.push_back(
                std::make_unique<platform::HeadlessDialogView>(&sheet.Handler(index)));
            m_flow.AddPage(sheet.Page(index));
            sheet.SetPageView(index, m_views.back().get());
        }
        m_flow.SetHelpHandler([&sheet](int page) { sheet.OnHelp(page); });
    }

    platform::SheetFlow& Flow() { return m_flow; }
    WizardFrame& Frame() { return m_frame; }
    platform::HeadlessDialogView& View(int index) { return *m_views.at(index); }
    platform::HeadlessDialogView& Active() { return View(m_flow.ActivePage()); }
    bool Finished() const
    {
        return m_frame.ended && m_frame.endResult == platform::kIdWizardFinish;
    }

  private:
    WizardFrame m_frame;
    platform::SheetFlow m_flow;
    std::vector<std::unique_ptr<platform::HeadlessDialogView>> m_views;
};
} // namespace ui_core_test
