/*
 * Drives the real download, speed test and quick-test windows and checks their texts, their layout
 * and the code they end with. The fixture writes a scrambled tariff file into a program folder,
 * loads the model from it and hands settings, model and store to a fake line on which the download
 * task works. A window that runs a modal loop blocks the test body, so it is watched from inside:
 * by the prompter it asks, by a repeating timer or by a step queued with CallAfter. Whatever these
 * note is compared after the loop has ended.
 */
#include "online/tests/OnlineTestSupport.h"

#include "online/DlgQuickTest.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Clock.h"
#include "platform/loop/Prompter.h"
#include "platform/wx/ReportList.h"
#include "platform/wx/WxPrompter.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/LayoutCheck.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "tests/peers/http/ScriptedHttpServer.h"
#include "ui/wx/DlgDownloadWnd.h"
#include "ui/wx/DlgProviderCheckResultWnd.h"
#include "ui/wx/DlgQuickTestWnd.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
// after msgdlg.h, which declares its base
#include <wx/generic/msgdlgg.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

using namespace ui_wx_test;
using online_test::Scrambled;
using online_test::TarifXml;
using platform::PromptAnswer;

namespace
{
// Each layout fault becomes a failure of its own that does not stop the test, so one run names
// them all.
void ExpectTidy(wxWindow* window)
{
    for (const std::string& fault : platform::test::LayoutFaults(window))
        ADD_FAILURE() << fault;
}

// Answers the boxes as scripted; at the first one it notes what the
// download window shows behind it, and takes its picture.
class DownloadWindowAtBox : public platform::ScriptedPrompter
{
  public:
    // The test body is blocked in Run while a box is asked, so this is the moment at which the
    // window can be seen in that state. The look comes first and the scripted answer after it,
    // because the answer lets the download go on to its end.
    platform::PromptAnswer Ask(const platform::PromptRequest& request) override
    {
        // An empty caption means that nothing has been noted yet, so a later box leaves the notes
        // of the first one alone.
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* window = dynamic_cast<CDlgDownloadWnd*>(top); window && caption.empty())
            {
                caption = platform::FromWx(window->GetTitle());
                upper = TextOf(window, CDlgDownload::kIdUpperLine);
                lower = TextOf(window, CDlgDownload::kIdLowerLine);
                // The faults are collected as text, one a line, so that the test can compare them
                // with an empty string and a failure prints them.
                for (const std::string& fault : platform::test::LayoutFaults(window))
                    faults += fault + "\n";
                shot = platform::test::SaveScreenshot(window, "download");
            }
        return ScriptedPrompter::Ask(request);
    }
    std::string caption, upper, lower, faults, shot;
};

// One machine: the installation folder, settings and a tariff model of
// "id-1" to "id-3", a line that stands, and the main dialog as the online
// tasks see it.
class OnlineWindowsTest : public platform::test::WindowTest
{
  protected:
    // The order counts: the tariff file needs the folder, the model loads after the file is
    // written, and the line is wired last because it points to settings and model.
    void SetUp() override
    {
        WindowTest::SetUp();
        m_folder = MakeProgramFolder({"Dalvano.strings", "Feiertags.dat", "help"});
        m_settings = std::make_unique<CSettings>();
        // A failure here ends SetUp, and the test body is then not run without its tariff data.
        ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "tarif.dat"),
                                            Scrambled(TarifXml({1, 2, 3}, "01.03.2026"))));
        m_model.Load(m_settings.get(), &m_session);
        m_line.settings = m_settings.get();
        m_line.model = &m_model;
        m_line.store = &m_store;
    }
    void TearDown() override
    {
        // The string file is set through a free function and not held by the fixture, so it would
        // stay set for the tests that follow.
        platform::SetProgramStringFile({});
        WindowTest::TearDown();
    }

    // Members are destroyed in reverse order: the line goes before the store, model and settings
    // it points to, and the model before its session. Keep that order when adding one.
    platform::test::TempRoot m_root;
    peers::NoProxyEnvironment m_noProxy;
    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
    tarif_test::FakeSession m_session;
    CTarifModel m_model;
    CAssignmentStore m_store;
    online_test::FakeController m_line;
    online_test::FakeMainDialog m_main;
};
} // namespace

TEST_F(OnlineWindowsTest, TheDownloadWindowShowsHowFarItIsAndEndsWithTheResult)
{
    // tariff mode, its server a closed port: the lines say what goes on
    // while the error is shown, and the window ends with cancel
    m_settings->SetTarifUrl("https://127.0.0.1:9/tarif.dat");
    // One task serves both halves although the address changes between them, so it has to take the
    // address from the settings when it runs, not when it is built.
    CTarifUpdateTask task(&m_line);
    {
        // The scope ends the first window, its logic and its prompter before the second half makes
        // its own.
        DownloadWindowAtBox prompter;
        prompter.Script({PromptAnswer::Ok});
        CDlgDownload logic;
        logic.SetTask(&task);
        CDlgDownloadWnd window(nullptr, logic);
        EXPECT_EQ(TextOf(&window, CDlgDownload::kIdUpperLine), "Download der Tarifdaten ...");
        // Run gives 2 when the window ends with cancel and 1 when it ends with OK, as in the
        // second half.
        EXPECT_EQ(window.Run(), 2);
        EXPECT_EQ(prompter.caption, "Korvex Dalvano Download");
        EXPECT_EQ(prompter.upper, "Download der Tarifdaten ... Bitte warten.");
        EXPECT_EQ(prompter.lower, "");
        EXPECT_EQ(prompter.faults, "");
        EXPECT_FALSE(prompter.shot.empty());
        // Fatal on purpose, since the next check reads the first question by index.
        ASSERT_EQ(prompter.Questions().size(), 1u);
        EXPECT_EQ(prompter.Questions()[0].request.caption, "Fehler");
        EXPECT_FALSE(logic.m_bMeasured);
    }

    // test mode against the loopback web server: measured, installed, OK
    const peers::TestCertificates* certs = nullptr;
    // Declared outside the helper that fills it, so that it lasts until the download at the end of
    // the test is over.
    std::optional<peers::TrustTestAuthority> trust;
    peers::NginxPeer nginx;
    // Without the server the second half has nothing to load from, so the test ends here with the
    // checks made so far.
    if (!online_test::StartTrustedNginx(m_root, nginx, certs, trust))
        return;
    // The 40000 given here must come back as m_dBytes. The fourth provider is missing from the
    // fixture's model, so finding "id-4" later shows that the file was loaded and not just
    // measured.
    online_test::PublishOn(nginx, "tarif.dat",
                           Scrambled(TarifXml({1, 2, 3, 4}, "14.03.2026", 40000)));
    m_settings->SetTarifUrl(nginx.HttpsUrl("/tarif.dat"));
    platform::ScriptedPrompter silent;
    CDlgDownload logic;
    logic.SetTask(&task);
    logic.m_bTestMode = true;
    CDlgDownloadWnd window(nullptr, logic);
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // "b" of the next letters is one.
    EXPECT_EQ(platform::FromWx(window.GetTitle()), "Test der \xDC"
                                                   "bertragungsgeschwindigkeit");
    EXPECT_EQ(TextOf(&window, CDlgDownload::kIdUpperLine), "Download der Testdaten ...");
    ExpectTidy(&window);
    EXPECT_EQ(window.Run(), 1);
    EXPECT_TRUE(logic.m_bMeasured);
    EXPECT_EQ(logic.m_dBytes, 40000.0);
    // The window object outlives its loop, so its last text can still be read after Run.
    EXPECT_EQ(TextOf(&window, CDlgDownload::kIdLowerLine),
              "In wenigen Augenblicken erhalten Sie die Auswertung der \xDC"
              "bertragungsgeschwindigkeiten.");
    EXPECT_TRUE(silent.Questions().empty());
    EXPECT_NE(m_model.FindProvider("id-4"), nullptr) << "the new tariff data are loaded";
}

TEST_F(OnlineWindowsTest, TheSpeedTestWindowShowsWhileItRunsAndItsCloseEndsTheDownload)
{
    // a server that sends 300 bytes a second: minutes for the test file
    const peers::TestCertificates* certs = peers::GetTestCertificates();
    ASSERT_NE(certs, nullptr);
    peers::TrustTestAuthority trust(*certs);
    peers::ScriptedHttpServer server(certs->ServerCert(), certs->ServerKey());
    ASSERT_TRUE(server.Ok());
    // 30 bytes every 100 ms make 300 a second, so the 100000 bytes would need about 333 seconds.
    // The test can end early only through the close.
    server.SetAnswer(peers::DrippingAnswer(std::string(100000, 'x'), 30, 100));
    m_settings->SetTarifUrl(server.Url("/tarif.dat"));
    CTarifUpdateTask task(&m_line);
    platform::ScriptedPrompter silent;
    CDlgDownload logic;
    logic.SetTask(&task);
    logic.m_bTestMode = true;
    CDlgDownloadWnd window(nullptr, logic);
    // the user looks at it a while, then closes it
    struct Watcher : platform::Window
    {
        CDlgDownloadWnd* window = nullptr;
        CDlgDownload* logic = nullptr;
        int ticks = 0;
        bool shownWhileWorking = false;
        wxSize size;
        std::string lower, shot;
        uint64_t closedAt = 0;
        bool looked = false;
        // With a tick every 100 ms the first 14 calls return at once, and the fifteenth, about 1.5
        // seconds after the start, takes the one look.
        void OnTimer(uint32_t) override
        {
            // the picture waits for the window: this timer comes again meanwhile
            if (++ticks < 15 || looked)
                return;
            // Has to be set before the picture is taken, or the nested call would look and close a
            // second time.
            looked = true;
            shownWhileWorking = window->IsShownOnScreen() && logic->IsWorking();
            size = window->GetClientSize();
            lower = TextOf(window, CDlgDownload::kIdLowerLine);
            shot = platform::test::SaveScreenshot(window, "speed-test-running");
            // Read after the picture, so that the time it took does not count against the limit
            // for closing.
            closedAt = platform::TickMs();
            window->Close();
        }
    } watcher;
    watcher.window = &window;
    watcher.logic = &logic;
    // The timer has to be set before Run, which does not return until the window has ended.
    Loop().SetTimer(&watcher, 1, 100);
    EXPECT_EQ(window.Run(), 2);
    const uint64_t ended = platform::TickMs();
    // The watcher is a local that the loop knows by address, so its timer must end before it does.
    Loop().KillTimer(&watcher, 1);
    // Zero means that the timer never got to its look, and the time difference checked below would
    // say nothing.
    ASSERT_NE(watcher.closedAt, 0u) << "the loop ran while the test downloaded";
    EXPECT_TRUE(watcher.shownWhileWorking);
    // Two text lines are the least height that has room for the upper and the lower line.
    EXPECT_GE(watcher.size.y, 2 * window.GetCharHeight());
    EXPECT_EQ(watcher.lower, "In wenigen Augenblicken erhalten Sie die Auswertung der \xDC"
                             "bertragungsgeschwindigkeiten.");
    EXPECT_FALSE(watcher.shot.empty());
    EXPECT_LT(ended - watcher.closedAt, 1000u) << "closing ends the download at once";
    EXPECT_FALSE(logic.m_bMeasured);
    EXPECT_TRUE(silent.Questions().empty()) << "no error for a test the user ended";
}

TEST_F(OnlineWindowsTest, TheDownloadErrorBoxShowsItsWholeText)
{
    // the real box over the download window, its server a closed port
    m_settings->SetTarifUrl("https://127.0.0.1:9/tarif.dat");
    CTarifUpdateTask task(&m_line);
    platform::WxPrompter prompter;
    // The program keeps the address of a local here, which is why it is set back to null after the
    // run.
    platform::SetPrompter(&prompter);
    CDlgDownload logic;
    logic.SetTask(&task);
    logic.m_bTestMode = true;
    CDlgDownloadWnd window(nullptr, logic);
    prompter.SetOwnerView(&logic, &window);
    struct BoxWatcher : platform::Window
    {
        std::string text, faults, shot;
        bool downloadShown = false;
        bool looked = false;
        CDlgDownloadWnd* download = nullptr;
        void OnTimer(uint32_t) override
        {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* box = dynamic_cast<wxGenericMessageDialog*>(top);
                    box && box->IsShownOnScreen() && !looked)
                {
                    // Settling the box lets the loop run, so the timer can come again; the flag
                    // keeps that call from handling the same box twice.
                    looked = true;
                    platform::test::ShowAndSettle(box);
                    text = platform::FromWx(box->GetMessage());
                    for (const std::string& fault : platform::test::LayoutFaults(box))
                        faults += fault + "\n";
                    // Has to be read before the box ends, because the download window ends soon
                    // after it.
                    downloadShown = download->IsShownOnScreen();
                    shot = platform::test::SaveScreenshot(box, "download-error-box");
                    // No user is there to press OK, and Run would wait for the box without end.
                    box->EndModal(wxID_OK);
                }
        }
    } watcher;
    watcher.download = &window;
    Loop().SetTimer(&watcher, 1, 100);
    EXPECT_EQ(window.Run(), 2);
    Loop().KillTimer(&watcher, 1);
    platform::SetPrompter(nullptr);
    EXPECT_EQ(watcher.text, "Datei konnte nicht erfolgreich heruntergeladen werden oder\r\n"
                            "Sie besitzen nicht die notwendigen Berechtigungen zum Schreiben\r\n"
                            "der Tarifdatei in das Dalvano Programmverzeichnis!");
    EXPECT_EQ(watcher.faults, "");
    EXPECT_TRUE(watcher.downloadShown) << "the window stands behind its box";
    EXPECT_FALSE(watcher.shot.empty());
}

TEST_F(OnlineWindowsTest, TheSpeedTestResultsListTheKnownProvidersAndTellTheirClosing)
{
    const double now = platform::Now();
    // Three stored results and the new one for "id-3" make four. "id-9" is not in the model and
    // drops out, which leaves 14,648 for "id-3", 5,000 for "id-2" and 3,250 for "id-1", so the
    // third row shows provider 1.
    ASSERT_TRUE(CProviderCheckData::SaveFile(
        platform::JoinPath(m_folder, CProviderCheckData::kFileName),
        {{now, "5,000", "id-2"}, {now, "4,100", "id-9"}, {now, "3,250", "id-1"}}));
    CDlgProviderCheckResult logic(&m_line, "id-3", "14,648", &m_main);
    // Made with new and not deleted here: the closed window is destroyed by the toolkit, which the
    // weak reference below checks.
    auto* window = new CDlgProviderCheckResultWnd(logic);
    window->ShowOnTop();
    EXPECT_EQ(platform::FromWx(window->GetTitle()), "Anbieter-Test Auswertung");
    EXPECT_EQ(TextOf(window, 1154), "Die \xDC"
                                    "bertragungsgeschwindigkeiten,\nder von Ihnen getesteten "
                                    "Anbieter an Ihrem Standort.");
    EXPECT_EQ(TextOf(window, 1167),
              "Bitte beachten Sie, die aufgef\xFChrten Werte sind nur N\xE4herungswerte.\nF\xFCr "
              "die Richtigkeit \xFC"
              "bernimmt die Firma Korvex AG keine Gew\xE4hr. ");
    EXPECT_EQ(TextOf(window, 1148), "Hilfe");
    auto* list = Get<platform::ReportList>(window, 1153);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetColumnCount(), 4);
    wxListItem heading;
    heading.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(2, heading);
    EXPECT_EQ(platform::FromWx(heading.GetText()), "kbyte/s");
    // the new measurement first, the provider the tariff data no longer know left out
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(platform::FromWx(list->GetCell(0, 1)), " 1. Anbieter 3");
    EXPECT_EQ(platform::FromWx(list->GetCell(0, 2)), "14,648");
    EXPECT_EQ(platform::FromWx(list->GetCell(2, 1)), " 3. Anbieter 1");
    // Starting at -1 searches from the first row on, so 0 means that the new measurement is the
    // selected one.
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    platform::test::ShowAndSettle(window);
    EXPECT_GE(window->GetSize().x, CDlgProviderCheckResult::kMinWidth);
    EXPECT_GE(window->GetSize().y, CDlgProviderCheckResult::kMinHeight);
    ExpectTidy(window);
    EXPECT_FALSE(platform::test::SaveScreenshot(window, "speed-test-results").empty());

    // Must stand before the click on the help button, so that it is there when the help file is
    // opened.
    OpenedFiles opened;
    Click(window, 1148);
    EXPECT_EQ(opened.Wait(), platform::NativePath(m_folder) + "/help/3100.html|");

    // A weak reference turns null when its window is destroyed, where a plain pointer would
    // dangle.
    wxWeakRef<wxWindow> alive(window);
    Click(window, 1);
    // Closing takes two stages: the loop first handles the click and the close, then idle
    // processing deletes the window. Without both the reference would still be set.
    Loop().Wait(50);
    wxTheApp->ProcessIdle(); // where closed windows go
    EXPECT_EQ(m_main.closedMessages, 1);
    EXPECT_FALSE(alive) << "OK closes the window";
    EXPECT_FALSE(m_settings->GetProviderGroesse() == CSettings::Rect{}) << "its place is kept";
}

TEST_F(OnlineWindowsTest, TheQuickTestHintCountsItsBoxOnlyWithYes)
{
    // Both rounds tick the box, and each has a fresh logic object, so the answer alone makes the
    // difference: 2 leaves m_bDontShowAgain false, 1 sets it.
    for (const int answer : {2, 1})
    {
        CDlgQuickTest logic;
        CDlgQuickTestWnd window(nullptr, logic);
        EXPECT_EQ(platform::FromWx(window.GetTitle()), "Quick-Test");
        EXPECT_EQ(TextOf(&window, 1), "Ja");
        EXPECT_EQ(TextOf(&window, 2), "Nein");
        EXPECT_EQ(TextOf(&window, 1164), "diesen Dialog nicht mehr anzeigen");
        ExpectTidy(&window);
        if (answer == 1)
        {
            EXPECT_FALSE(platform::test::SaveScreenshot(&window, "quick-test").empty());
        }
        // Queued before ShowModal, which blocks; the modal loop then runs the two clicks, and the
        // second one ends it.
        window.CallAfter(
            [&]
            {
                Click(&window, 1164);
                Click(&window, answer);
            });
        EXPECT_EQ(window.ShowModal(), answer);
        EXPECT_EQ(logic.m_bDontShowAgain, answer == 1);
    }
}
