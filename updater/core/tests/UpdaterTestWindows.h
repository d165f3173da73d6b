/*
 * Lets the updater's dialogs and tray icon run in tests without a display. A test stores a
 * function in the play slot for a dialog type; when the logic calls DoModal, Run hands the dialog
 * and a headless view to that function and returns its answer as the end code. NewTrayIcon gives
 * out an icon that only records what is set on it. The counters and lastTray let the test see
 * afterwards what the logic opened.
 */
#pragma once
#include "platform/loop/HeadlessDialogView.h"
#include "updater/core/AgentTray.h"
#include "updater/core/ExpertDlg.h"
#include "updater/core/ReportDlg.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterSettingsDlg.h"
#include "updater/core/UpdaterWindows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace updater_test
{
// The agent's icon as the tests see it: what the agent set on it.
struct RecordingTray : CAgentTray
{
    bool Create(CommandHandler handler, const std::string& text, int icon, int menu) override
    {
        onCommand = std::move(handler);
        tip = text;
        iconId = icon;
        menuId = menu;
        shown = true;
        return true;
    }
    bool ShowIcon() override { return shown = true; }
    void RemoveIcon() override { shown = false; }
    void SetIcon(int icon) override { iconId = icon; }
    void SetTooltipText(const std::string& text) override { tip = text; }
    bool SetMenuDefaultItem(int item, bool position) override
    {
        defaultItem = item;
        byPosition = position;
        return true;
    }

    // Kept so that a test can send a command through it as the icon would.
    CommandHandler onCommand;
    std::string tip;
    int iconId = 0;
    int menuId = 0;
    int defaultItem = -1;
    bool byPosition = false;
    bool shown = false;
};

// The windows of the tests: each dialog the logic opens runs on a headless
// view, started as its window starts it; `play` acts the user and answers
// the dialog's end code.
struct HeadlessWindows : CUpdaterWindows
{
    template <class Dialog> using Play = std::function<int(Dialog&, platform::HeadlessDialogView&)>;

    template <class Dialog> int Run(Dialog& dialog, const Play<Dialog>& play)
    {
        platform::HeadlessDialogView view(&dialog);
        // The view has to be attached before OnInitDialog, so that the dialog's start code already
        // has controls to work on.
        dialog.SetView(&view);
        dialog.OnInitDialog();
        // Without a play function the dialog still goes through OnInitDialog, then ends at once
        // with code 2.
        const int code = play ? play(dialog, view) : 2;
        // The view lives in this stack frame while the dialog belongs to the caller, so the
        // pointer is taken back before the view is gone.
        dialog.SetView(nullptr);
        return code;
    }
    int DoModal(CUpdateDlg& dialog) override
    {
        ++updateDialogs;
        return Run(dialog, playUpdate);
    }
    int DoModal(CExpertDlg& dialog) override { return Run(dialog, playExpert); }
    int DoModal(CReportDlg& dialog) override { return Run(dialog, playReport); }
    int DoModal(CUpdaterSettingsDlg& dialog) override { return Run(dialog, playSettings); }
    std::unique_ptr<CAgentTray> NewTrayIcon() override
    {
        auto tray = std::make_unique<RecordingTray>();
        // Ownership goes to the caller; this pointer only observes and is valid just as long as
        // the caller keeps the icon.
        lastTray = tray.get();
        ++trays;
        return tray;
    }

    Play<CUpdateDlg> playUpdate;
    Play<CExpertDlg> playExpert;
    Play<CReportDlg> playReport;
    Play<CUpdaterSettingsDlg> playSettings;
    int updateDialogs = 0;
    int trays = 0;
    RecordingTray* lastTray = nullptr;
};
} // namespace updater_test
