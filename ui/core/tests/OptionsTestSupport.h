#pragma once
// The options sheet without windows: its flow over headless page views, and
// a recorder of the windows its pages open.
#include "platform/loop/HeadlessDialogView.h"
#include "platform/loop/SheetFlow.h"
#include "ui/core/OptionsDialogs.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPsh_Sheet;

namespace ui_core_test
{
// Every window a page asks for, as "RunMailCheck" or "RunFreeMinutes id-3";
// the provider selection runs the script when one is set.
class RecordingDialogs : public COptionsDialogs
{
  public:
    void RunProviderSelect(CDlgProviderSelect& dialog) override;
    void RunMailCheck(CSettings&) override { calls.push_back("RunMailCheck"); }
    void RunCostLogs(CSettings&, CTarifModel&) override { calls.push_back("RunCostLogs"); }
    void RunTakeOverEntries(CActiveProvider&) override { calls.push_back("RunTakeOverEntries"); }
    void RunOwnEntrySettings(CTarifModel&, CSettings&, CActiveProvider*) override
    {
        calls.push_back("RunOwnEntrySettings");
    }
    void RunDialerProtection(CActiveProvider*, CSettings&) override
    {
        calls.push_back("RunDialerProtection");
    }
    void ShowRichInfo(const std::string& text, int helpMode) override
    {
        calls.push_back("ShowRichInfo " + std::to_string(helpMode) + " " + text);
    }
    void RunCustomBill(CDlgCustomBill& dialog) override;
    bool RunFreeMinutes(CDlgFreeMinutes& dialog) override;

    std::vector<std::string> calls;
    std::function<void(CDlgProviderSelect&, platform::HeadlessDialogView&)> providerSelect;
};

// One showing of the sheet as its window runs it: the pages added in order
// with a headless view each, the sheet's initialisation, the start page.
class HeadlessSheet : public platform::SheetFrame
{
  public:
    HeadlessSheet(CPsh_Sheet& sheet, COptionsDialogs* dialogs);
    ~HeadlessSheet() override;

    platform::HeadlessDialogView& View(int index) { return *m_views.at(index); }
    platform::HeadlessDialogView& Buttons() { return m_buttons; }
    platform::SheetFlow& Flow() { return m_flow; }
    // The page indexes the help went to.
    const std::vector<int>& HelpPages() const { return m_help; }

    void ShowPage(int) override {}
    void ShowWizardButtons(unsigned) override {}
    void EndSheet(int) override {}

  private:
    CPsh_Sheet& m_sheet;
    platform::SheetFlow m_flow;
    platform::HeadlessDialogView m_buttons;
    std::vector<std::unique_ptr<platform::HeadlessDialogView>> m_views;
    std::vector<int> m_help;
};
} // namespace ui_core_test
