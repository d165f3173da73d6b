/*
 * Drives the updater's real dialogs with simulated clicks and keys and checks what they show and
 * leave on disk. The first case publishes an update on the loopback server, registers scripts by
 * dialog caption and then starts the run, which blocks in modal dialogs while those scripts act
 * from timers on the loop. The scripts share locals of the test by reference, so they have to be
 * registered before the run and finish within it. The second case needs no update run: it shows a
 * lone link control and records what reaches a substitute opener on PATH.
 */
#include "platform/base/Files.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "updater/core/ReportDlg.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/wx/HyperlinkStatic.h"
#include "updater/wx/tests/UpdaterWindowFixture.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/uiaction.h>

using Dlg = CUpdateDlg;
using updater_test::Module;

namespace
{
using namespace platform::test;
using UpdateDialogWindow = updater_wx_test::UpdaterWindowTest;
} // namespace

TEST_F(UpdateDialogWindow, AnUpdateRunsThroughTheDialogToItsEndAndItsReportIsShownAndSaved)
{
    // The id 3 given here is the one asked for after the run, when the notice must no longer count
    // as new.
    const std::string notice = "<msg id=\"3\" type=\"link\"><url lang=\"de\" label=\"Neue "
                               "Tarife im Update\">" +
                               m_server.Nginx().HttpsUrl("/hinweis.html") + "</url></msg>\n";
    m_server.Publish("3.0.7",
                     {Module("liesmich.txt", std::string(1536, 'l')),
                      Module("hilfe.dat", std::string(1024, 'h'))},
                     std::nullopt, notice);
    const std::string report = Root() + "/bericht/report.txt";
    ASSERT_TRUE(platform::MakeDirectories(Root() + "/bericht"));

    bool reportSeen = false;
    // Registered ahead of the dialog that leads to it; the order is free, because a watch polls
    // for its own caption and stays idle until that dialog is shown.
    WhenShown("Update Report",
              [&](wxDialog& dialog)
              {
                  reportSeen = true;
                  auto* list = Get<wxListBox>(dialog, CReportDlg::kIdList);
                  // A failed ASSERT leaves just this lambda, not the test; the fixture then finds
                  // the dialog still open, reports that and closes it.
                  ASSERT_NE(list, nullptr);
                  EXPECT_EQ(list->GetCount(), m_app.GetLogLines().size());
                  EXPECT_EQ(platform::FromWx(list->GetString(0)), m_app.GetLogLines()[0]);
                  for (const std::string& fault : LayoutFaults(&dialog))
                      ADD_FAILURE() << fault;
                  EXPECT_FALSE(SaveScreenshot(&dialog, "updater-report").empty());
                  // "Save...": the file question, the path typed in, Return
                  WhenShown("Save...",
                            [&](wxDialog&)
                            {
                                wxUIActionSimulator keys;
                                // Selects whatever name the question already offers, so that the
                                // typed path replaces it instead of being added to it.
                                keys.Char('a', wxMOD_CONTROL);
                                keys.Text(report.c_str());
                                ShowAndSettle(nullptr, 200);
                                keys.Char(WXK_RETURN);
                                // Waits for the question to go away, since the fixture counts a
                                // dialog still modal after its script as a failure.
                                RunUntil([&] { return !ShownDialog("Save..."); }, 5000);
                            });
                  Click(dialog, CReportDlg::kIdSave);
                  EXPECT_TRUE(RunUntil([&] { return platform::FileExists(report); }, 10000));
                  Click(dialog, platform::kIdOk);
                  RunUntil([&] { return !dialog.IsShown(); }, 5000);
              });
    WhenShown(
        "Dalvano Updater",
        [&](wxDialog& dialog)
        {
            EXPECT_EQ(platform::FromWx(dialog.GetTitle()),
                      "Dalvano Updater (Korvex Dalvano AutoUpdate 3.0.7)");
            EXPECT_EQ(Text(dialog, Dlg::kIdPrompt),
                      "Ihr Dalvano ist nicht aktuell, soll ein Update durchgef\xFChrt "
                      "werden?\nDazu mu\xDF Ihr Dalvano kurzfristig beendet werden.");
            // The literal is split because "e" is a hex digit and would otherwise be read as part
            // of the \xDF escape. The modules hold 1536 + 1024 = 2560 bytes, which is 2.5 kB, and
            // the text expected is the whole 2.
            EXPECT_EQ(Text(dialog, Dlg::kIdStatus), "Downloadgr\xF6\xDF"
                                                    "e : 2 kB");
            auto* link = Get<CHyperlinkStatic>(dialog, Dlg::kIdNoticeLink);
            ASSERT_NE(link, nullptr);
            EXPECT_TRUE(link->IsShown());
            EXPECT_EQ(platform::FromWx(link->GetLabelText()), "Neue Tarife im Update");
            EXPECT_EQ(link->GetUrl(), m_server.Nginx().HttpsUrl("/hinweis.html"));
            EXPECT_FALSE(Get<wxWindow>(dialog, Dlg::kIdNoticeEdit)->IsShown());
            EXPECT_FALSE(Get<wxWindow>(dialog, Dlg::kIdDetails)->IsShown());
            for (const std::string& fault :
                 LayoutFaults(&dialog, {{Dlg::kIdInstallPicture, Dlg::kIdUninstallPicture},
                                        {Dlg::kIdNoticeLink, Dlg::kIdNoticeEdit}}))
                ADD_FAILURE() << fault;
            EXPECT_FALSE(SaveScreenshot(&dialog, "updater-update-offer").empty());

            Click(dialog, Dlg::kIdUpdate);
            auto* progress = Get<wxGauge>(dialog, Dlg::kIdProgress);
            ASSERT_NE(progress, nullptr);
            EXPECT_TRUE(RunUntil([&] { return progress->IsShown(); }, 5000));
            // Two modules were published, so 2 * 7 = 14.
            EXPECT_EQ(progress->GetRange(), 14) << "seven steps a module";
            EXPECT_FALSE(Get<wxWindow>(dialog, Dlg::kIdUpdate)->IsShown());
            EXPECT_FALSE(link->IsShown());
            // The cancel button's new label marks the end of the run, so the final state is
            // checked after this wait and not before.
            ASSERT_TRUE(RunUntil([&] { return Text(dialog, Dlg::kIdCancel) == "Beenden"; }));
            EXPECT_EQ(progress->GetValue(), 14) << "the progress went to its end";
            EXPECT_FALSE(progress->IsShown());
            EXPECT_EQ(Text(dialog, Dlg::kIdPrompt), "Die Installation wurde erfolgreich beendet.");
            EXPECT_EQ(Text(dialog, Dlg::kIdStatus), "");
            EXPECT_EQ(dialog.GetDefaultItem(), Get<wxWindow>(dialog, Dlg::kIdCancel));
            EXPECT_FALSE(SaveScreenshot(&dialog, "updater-update-done").empty());

            // arrow up brings "Details...", which shows the run's report
            PressKey("Up");
            ASSERT_TRUE(
                RunUntil([&] { return Get<wxWindow>(dialog, Dlg::kIdDetails)->IsShown(); }, 5000));
            Click(dialog, Dlg::kIdDetails);
            // The flag is set when the report's script starts, not when it ends, so the wait also
            // needs that dialog gone. Waiting here keeps the loop turning, which lets the report's
            // own timer fire.
            RunUntil([&] { return reportSeen && !ShownDialog("Update Report"); });
            PressKey("Down");
            EXPECT_TRUE(
                RunUntil([&] { return !Get<wxWindow>(dialog, Dlg::kIdDetails)->IsShown(); }, 5000));
            Click(dialog, Dlg::kIdCancel);
            RunUntil([&] { return !dialog.IsShown(); }, 5000);
        });

    // Starts at a value other than the expected 1, so a run that never sets the result is noticed.
    int result = 7;
    EXPECT_EQ(m_app.RunUpdate(result), 0);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(reportSeen);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(Installed("liesmich.txt"), text));
    EXPECT_EQ(text, std::string(1536, 'l'));
    EXPECT_TRUE(platform::FileExists(Installed("hilfe.dat")));
    // the notice was seen with a successful install
    EXPECT_FALSE(CUpdateDlg::IsNoticeNew(3));
    ASSERT_TRUE(platform::ReadWholeFile(report, text));
    EXPECT_NE(text.find("Successfully downloaded tolviver.xml."), std::string::npos) << text;
    EXPECT_NE(text.find("ThreadStage_Copy done."), std::string::npos) << text;
}

// Clicks a link through four addresses in turn and expects just the last to reach the opener: the
// first two are a file address and a bare path, the third is a web address with a blank in it. The
// fourth carries ";" and "$(id)", which a shell would act on, so finding it unaltered shows that
// none interpreted it.
TEST_F(UpdateDialogWindow, TheNoticeLinkOpensOnlyWebAddressesAsOneArgument)
{
    // a stand-in xdg-open first on PATH that notes its arguments
    const std::string bin = Root() + "/bin";
    const std::string log = Root() + "/opened";
    ASSERT_TRUE(platform::MakeDirectories(bin));
    // Puts a bar after each argument, so an address split in two would read "a|b|" rather than "a
    // b|". Appending keeps earlier launches in the log as well.
    ASSERT_TRUE(platform::AtomicReplace(bin + "/xdg-open",
                                        "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + log + "'\n", 0755));
    platform::test::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    wxDialog dialog(nullptr, wxID_ANY, "Hinweis");
    // Created with a longer text than the one set below, so the width check fails unless setting
    // the text also resizes the control. The dialog owns the control and deletes it.
    auto* link = new CHyperlinkStatic(&dialog, Dlg::kIdNoticeLink, "Installationshinweis URL");
    platform::DialogLayout layout(&dialog);
    layout.Add(link, 0, 0);
    layout.Finish();
    link->SetLinkText("Installationshinweis");
    EXPECT_EQ(link->GetSize().x, link->GetTextExtent("Installationshinweis").x + 4)
        << "as wide as its text";
    ShowAndSettle(&dialog, 300);
    for (const char* url : {"file:///etc/passwd", "/usr/bin/xterm", "http://127.0.0.1/a b",
                            "https://127.0.0.1/hinweis.html?a=1;b=$(id)"})
    {
        link->SetLinkUrl(url);
        const wxRect place = link->GetScreenRect();
        ClickAt(place.x + place.width / 2, place.y + place.height / 2);
        ShowAndSettle(nullptr, 300);
        // Expected for the refused addresses too, so the log alone tells which of them were
        // opened.
        EXPECT_TRUE(link->IsVisited());
    }
    std::string opened;
    RunUntil([&] { return platform::ReadWholeFile(log, opened) && !opened.empty(); }, 5000);
    // The first wait ends as soon as the log has any content; this pause and the second read give
    // a late extra launch the chance to show up.
    ShowAndSettle(nullptr, 300);
    platform::ReadWholeFile(log, opened);
    EXPECT_EQ(opened, "https://127.0.0.1/hinweis.html?a=1;b=$(id)|")
        << "only the web address, whole and unchanged by a shell";
}
