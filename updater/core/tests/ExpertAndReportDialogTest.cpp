/*
 * Drives the expert dialog and the report dialog without a screen: play functions and headless
 * views click buttons, check rows and read the texts back. The expert tests share a fixture that
 * fills a list of five modules, one for each kind of row, and hooks its windows object into the
 * app. DoModal on that object runs the play function for the dialog, and a start from the expert
 * dialog reaches the update play function the same way. The report test has no such windows
 * object, so it joins dialog and view by hand before it initialises the dialog.
 */
#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/sys/Process.h"
#include "platform/testsupport/TempRoot.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/tests/UpdaterTestSupport.h"
#include "updater/core/tests/UpdaterTestWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using updater_test::HeadlessWindows;

namespace
{
CUpdateModule Module(const std::string& id, const std::string& local, const std::string& remote,
                     int32_t size)
{
    CUpdateModule module;
    module.m_strId = id;
    module.m_strPath = "/opt/dalvano";
    module.m_strLocalVersion = local;
    module.m_strRemoteVersion = remote;
    module.m_nFileSize = size;
    return module;
}

class ExpertDialog : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_app.m_pWindows = &m_windows;
        m_app.m_strListVersion = "3.0.7";
        // Local and remote version differ, so this row starts checked. Both run marks are set, and
        // the Start column then shows "run", not "cond". The process number 4242 is made up; the
        // kill test puts a real one in its place.
        CUpdateModule main = Module("Dalvano.exe", "3.0.0.1", "3.0.0.2", 2560);
        main.m_bRun = 1;
        main.m_bRunCond = 1;
        main.m_nPid = 4242;
        // Equal versions leave this row unchecked. Its tip shows the install command as written
        // here, with %P% not filled in.
        CUpdateModule lib = Module("Ravik.dll", "3.0.0.2", "3.0.0.2", 1536);
        lib.m_bRunCond = 1;
        lib.m_strInstall = "regsvr32 /s %P%";
        // No local version but m_bExist set: the module is updated only where it is already
        // installed, so the row starts unchecked.
        CUpdateModule optional = Module("lang.dll", "", "1.0.0.1", 1024);
        optional.m_bExist = 1;
        CUpdateModule old = Module("alt.txt", "", "", 0);
        old.m_bObsolete = 1;
        // No local version either, but without m_bExist, so this one counts as new and starts
        // checked. Its 1000 bytes are less than 1 kB on purpose of the size checks.
        CUpdateModule fresh = Module("neu.txt", "", "1.0.0.1", 1000);
        // The order here is the row order in the dialog; the tests address the modules by these
        // row numbers, 0 to 4.
        for (const CUpdateModule& m : {main, lib, optional, old, fresh})
            m_modules.Add(m);
    }

    platform::test::TempRoot m_root;
    platform::HeadlessLoop m_loop;
    CUpdaterApp m_app;
    HeadlessWindows m_windows;
    CModuleList m_modules;
};
} // namespace

TEST_F(ExpertDialog, ListsEveryModuleWithVersionsStartMarkAndSizeAndChecksWhatNeedsAnUpdate)
{
    m_windows.playExpert = [&](CExpertDlg&, platform::HeadlessDialogView& view)
    {
        EXPECT_EQ(view.GetItemText(CExpertDlg::kIdProduct),
                  "Aktuelles Produkt: Korvex Dalvano AutoUpdate 3.0.7");
        // The heading is held in single-byte characters. The literal is split after \xDF because
        // the "e" that follows would otherwise be read as another hex digit of the escape.
        const char* headings[] = {"Komponente", "Lokal", "Remote", "Start",
                                  "Gr\xF6\xDF"
                                  "e"};
        const int widths[] = {185, 70, 70, 50, 60};
        for (int column = 0; column < 5; ++column)
        {
            EXPECT_EQ(view.GetColumnHeading(CExpertDlg::kIdList, column), headings[column]);
            EXPECT_EQ(view.GetColumnWidth(CExpertDlg::kIdList, column), widths[column]);
        }
        struct Row
        {
            const char* id;
            const char* start;
            const char* size;
            bool checked;
        };
        // the optional module is not installed: not checked although newer
        const Row rows[] = {{"Dalvano.exe", "run", "2 kB", true},
                            {"Ravik.dll", "cond", "1 kB", false},
                            {"lang.dll", "", "1 kB", false},
                            {"alt.txt", "", "0 kB", false},
                            {"neu.txt", "", "0 kB", true}};
        EXPECT_EQ(view.GetRowCount(CExpertDlg::kIdList), 5);
        for (int row = 0; row < 5; ++row)
        {
            SCOPED_TRACE(rows[row].id);
            EXPECT_EQ(view.GetRowText(CExpertDlg::kIdList, row, 0), rows[row].id);
            EXPECT_EQ(view.GetRowText(CExpertDlg::kIdList, row, 3), rows[row].start);
            EXPECT_EQ(view.GetRowText(CExpertDlg::kIdList, row, 4), rows[row].size);
            EXPECT_EQ(view.IsRowChecked(CExpertDlg::kIdList, row), rows[row].checked);
        }
        EXPECT_EQ(view.GetRowText(CExpertDlg::kIdList, 0, 1), "3.0.0.1");
        EXPECT_EQ(view.GetRowText(CExpertDlg::kIdList, 0, 2), "3.0.0.2");
        // a held program's row is red, an obsolete file's text
        EXPECT_EQ(view.GetRowBackground(CExpertDlg::kIdList, 0), (platform::Rgb{255, 200, 200}));
        EXPECT_EQ(view.GetRowBackground(CExpertDlg::kIdList, 1), std::nullopt);
        EXPECT_EQ(view.GetRowTextColour(CExpertDlg::kIdList, 3), (platform::Rgb{255, 0, 0}));
        EXPECT_EQ(view.GetRowTip(CExpertDlg::kIdList, 3), "This file is obsolete.");
        // the library's file as this machine installs it
        EXPECT_EQ(view.GetRowTip(CExpertDlg::kIdList, 1),
                  "/opt/dalvano/libRavik.so\nInstall: regsvr32 /s %P%");
        EXPECT_EQ(view.GetRowTip(CExpertDlg::kIdList, 2),
                  "/opt/dalvano/lang.dll\nComponent update only if already existing.");
        // 2560 + 1000 bytes checked
        EXPECT_EQ(view.GetItemText(CExpertDlg::kIdSize), "3 kB");
        // Adds 1536 bytes: 5096 / 1024 is just under 5 and shows as 4.
        view.CheckRow(CExpertDlg::kIdList, 1, true);
        EXPECT_EQ(view.GetItemText(CExpertDlg::kIdSize), "4 kB");
        // Takes 2560 bytes away again: 2536 are left, shown as 2.
        view.CheckRow(CExpertDlg::kIdList, 0, false);
        EXPECT_EQ(view.GetItemText(CExpertDlg::kIdSize), "2 kB");
        view.Click(CExpertDlg::kIdClose);
        EXPECT_TRUE(view.IsEnded());
        // The end code goes back as the play function's result, and DoModal is expected to hand it
        // on: 2 after the Close button.
        return view.GetEndCode();
    };
    CExpertDlg dialog(m_app, m_loop);
    dialog.SetModuleList(&m_modules);
    EXPECT_EQ(m_windows.DoModal(dialog), 2);
}

TEST_F(ExpertDialog, StartUpdateInstallsCopiesOfTheCheckedModulesAtOnce)
{
    std::vector<std::string> work;
    // Set before the expert dialog runs, because the click on Start opens the update dialog while
    // the expert dialog is still up.
    m_windows.playUpdate = [&](CUpdateDlg& update, platform::HeadlessDialogView&)
    {
        EXPECT_TRUE(update.IsStartAtOnce());
        EXPECT_TRUE(update.IsInstallMode());
        EXPECT_EQ(update.GetModuleList(), &m_modules);
        for (const CUpdateModule& module : *update.GetWorkList())
            work.push_back(module.m_strId);
        return 2;
    };
    m_windows.playExpert = [&](CExpertDlg&, platform::HeadlessDialogView& view)
    {
        view.CheckRow(CExpertDlg::kIdList, 0, false);
        view.CheckRow(CExpertDlg::kIdList, 2, true);
        view.Click(CExpertDlg::kIdStart);
        return 2;
    };
    CExpertDlg dialog(m_app, m_loop);
    dialog.SetModuleList(&m_modules);
    m_windows.DoModal(dialog);
    // Rows 0 and 4 start checked; without 0 and with 2 the work list is 2 and 4, in list order.
    // The optional module is taken because it was checked by hand.
    EXPECT_EQ(work, (std::vector<std::string>{"lang.dll", "neu.txt"}));

    // nothing checked: no update dialog
    m_windows.updateDialogs = 0;
    m_windows.playExpert = [&](CExpertDlg&, platform::HeadlessDialogView& view)
    {
        view.CheckRow(CExpertDlg::kIdList, 0, false);
        view.CheckRow(CExpertDlg::kIdList, 4, false);
        view.Click(CExpertDlg::kIdStart);
        return 2;
    };
    // The same dialog object opens a second time. Clearing rows 0 and 4 leaves nothing checked
    // only if the check set on row 2 in the first round is gone, so each opening has to start from
    // the default checks.
    m_windows.DoModal(dialog);
    EXPECT_EQ(m_windows.updateDialogs, 0);
}

TEST_F(ExpertDialog, KillExeEndsTheSelectedModulesProgram)
{
    int pid = 0;
    // A real process of the test's own, which would sleep for 30 seconds if nobody ended it.
    ASSERT_TRUE(platform::ChildProcess::Start({"/bin/sleep", "30"}, m_root.Path(), &pid));
    // Must come before the kill is clicked: the made-up number from SetUp could belong to a
    // foreign process.
    m_modules[0].m_nPid = pid;
    m_windows.playExpert = [&](CExpertDlg&, platform::HeadlessDialogView& view)
    {
        // without a selection nothing happens
        view.Click(CExpertDlg::kIdKill);
        EXPECT_TRUE(platform::Process::IsRunning(pid));
        view.ClickRow(CExpertDlg::kIdList, 0);
        view.Click(CExpertDlg::kIdKill);
        return 2;
    };
    CExpertDlg dialog(m_app, m_loop);
    dialog.SetModuleList(&m_modules);
    m_windows.DoModal(dialog);
    int code = 0;
    // Waits for the child itself, as the kill may take a moment to show; the state Ended well
    // before the 30 seconds are over comes from the kill.
    EXPECT_EQ(platform::ChildProcess::WaitFor(pid, 5000, &code),
              platform::ChildProcess::State::Ended);
    EXPECT_TRUE(updater_test::Logged(m_app, "KillProcess: " + std::to_string(pid)));
}

TEST(ReportDialog, ShowsTheRunLogLineByLineAndSavesItWhereTheUserSays)
{
    platform::test::TempRoot root;
    CUpdaterApp app;
    app.LogMessage(LOG_PROGRESS, "Successfully downloaded tolviver.xml.");
    app.LogMessage(LOG_ERROR, "ThreadStage_Download: Error while downloading a.dll");
    const std::vector<std::string> lines = app.GetLogLines();
    // One answer for each click on Save, in this order: an empty name for a cancelled question, a
    // good path, and a path in a folder that does not exist. A fourth click would read past the
    // end.
    std::vector<std::string> answers = {"", root.File("report.txt"),
                                        root.File("gibt es nicht/report.txt")};
    size_t asked = 0;
    platform::ScriptedPrompter prompter;
    // One answer is enough, since just the failed save puts up a message.
    prompter.Script({platform::PromptAnswer::Ok});

    CReportDlg dialog(app);
    dialog.SetLog(lines);
    dialog.SetFileQuestion([&] { return answers[asked++]; });
    platform::HeadlessDialogView view(&dialog);
    // View and dialog need each other: the view gets the dialog when it is made, the dialog gets
    // the view here, and OnInitDialog can fill the rows only after that.
    dialog.SetView(&view);
    dialog.OnInitDialog();
    ASSERT_EQ(view.GetRowCount(CReportDlg::kIdList), 2);
    EXPECT_EQ(view.GetRowText(CReportDlg::kIdList, 1, 0), lines[1]);
    EXPECT_NE(lines[1].find(" ERR! ThreadStage_Download"), std::string::npos);

    view.Click(CReportDlg::kIdSave); // cancelled
    view.Click(CReportDlg::kIdSave);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(root.File("report.txt"), text));
    // The last line ends with a line break too.
    EXPECT_EQ(text, lines[0] + "\n" + lines[1] + "\n");
    EXPECT_TRUE(prompter.Questions().empty());

    view.Click(CReportDlg::kIdSave); // a folder that is not there
    ASSERT_EQ(prompter.Questions().size(), 1u);
    EXPECT_NE(prompter.Questions()[0].request.text.find("gibt es nicht/report.txt"),
              std::string::npos);
    // A failed save leaves the dialog open, so the user can still choose another place.
    EXPECT_FALSE(view.IsEnded());
    view.Click(platform::kIdOk);
    EXPECT_TRUE(view.IsEnded());
}
