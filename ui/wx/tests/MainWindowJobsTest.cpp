/*
 * Checks the jobs that follow a connect in the main window: loading new tariff data, the speed
 * test and the mail poll, each against servers on this machine. A test publishes its documents or
 * starts its server, opens the window and connects to a provider by id. The connect click can last
 * until the jobs are over, so whatever must be seen or pressed meanwhile is prepared before it, as
 * a Watcher or a WhenShown handler. The last test slows the download down to show that the window
 * stays usable and that hanging up ends the job.
 */
#include "config/tests/RegistryTestValues.h"
#include "connection/ActiveProvider.h"
#include "online/tests/OnlineTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/net/TlsLayer.h"
#include "platform/ras/RasControl.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/wx/WxText.h"
#include "platform/wx/tests/support/Screenshot.h"
#include "platform/wx/tests/support/WindowTest.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/tests/TarifTestSupport.h"
#include "tests/peers/DovecotPeer.h"
#include "tests/peers/http/ScriptedHttpServer.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/DlgDownloadWnd.h"
#include "ui/wx/DlgMailPasswordWnd.h"
#include "ui/wx/DlgProviderCheckResultWnd.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/RichEdit20Ctrl.h"
#include "ui/wx/SortListCtrl.h"
#include "ui/wx/tests/MainWindowFixture.h"
#include "ui/wx/tests/WindowDriver.h"

#include <wx/app.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace ui_wx_test;
using namespace main_ids;
using config_test::WriteMachineValue;
using config_test::WriteUserValue;
using platform::PromptAnswer;

namespace
{
// The fourth and fifth values are the price in cents a minute and the billing unit in seconds:
// Minutenwerk costs 1.5 cents for each 60 seconds begun.
const std::vector<tarif_test::TestProvider> kProviders = {
    {"id-1", "Minutenwerk", "019301001", "1.5", "60", "0"},
    {"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"},
};

// The tariff list scrambled as it is stored, made `size` bytes long by a
// comment, as a download must be more than 30000 bytes.
std::string TarifFile(const std::vector<tarif_test::TestProvider>& providers, size_t size = 0)
{
    std::string xml = tarif_test::TarifXml(providers);
    // The 7 is the length of "<!--" and "-->" together. A list of 1000 bytes with size 40000 gets
    // 38993 x's, and 1000 + 7 + 38993 is 40000. With the default size of 0 nothing is added. The
    // insert position is counted from the end, so the XML has to end with the closing tag and no
    // line break after it.
    if (xml.size() + 7 < size)
        xml.insert(xml.size() - std::string("</Providerliste>").size(),
                   "<!--" + std::string(size - xml.size() - 7, 'x') + "-->");
    // Comes last, because the comment has to be inserted while the closing tag can still be found
    // as plain text.
    ScrambleTarif(xml);
    return xml;
}

// Wraps the lines in the info element and scrambles them the same way as the tariff list. The
// inner text has to bring its own final line break, as the closing tag follows directly.
std::string ServerDocument(const std::string& inner)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<info>\n" + inner + "</info>\n";
    ScrambleTarif(xml);
    return xml;
}

// The download window shown now, if any.
CDlgDownloadWnd* ShownDownloadWindow()
{
    // The toolkit's list also holds hidden windows, hence the check for IsShown. The pointer is
    // good only for the moment, so callers ask again at each look instead of keeping it.
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* window = dynamic_cast<CDlgDownloadWnd*>(top); window && window->IsShown())
            return window;
    return nullptr;
}

// Looks at the windows once a tick while the connect command runs (the
// command returns only after the online jobs); `look` answers false when
// it has seen enough.
class Watcher : public platform::Window
{
  public:
    explicit Watcher(std::function<bool()> look, uint32_t everyMs) : m_look(std::move(look))
    {
        // The loop calls back into this object, so a Watcher has to be destroyed while the loop
        // still exists.
        platform::GetLoop()->SetTimer(this, 1, everyMs);
    }
    ~Watcher() override { platform::GetLoop()->KillTimer(this, 1); }
    void OnTimer(uint32_t) override
    {
        // a look may wait for the windows: this timer comes again meanwhile
        if (m_looking || m_done)
            return;
        m_looking = true;
        // After the first false the timer goes on firing until the destructor stops it, but m_done
        // turns those ticks away before `look` is called.
        m_done = !m_look();
        m_looking = false;
        ++ticks;
    }
    int ticks = 0;

  private:
    std::function<bool()> m_look;
    bool m_looking = false;
    bool m_done = false;
};

// The program's main window on the simulated line, every server of the
// product on this machine.
class MainWindowJobsTest : public MainWindowTest
{
  protected:
    // a connection and the downloads after it, under load
    static constexpr uint32_t kJobMs = 15000;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        MakeProgramFolder({"help"});
        // Replaces the shipped list copied by the base class, so the ranking has exactly two known
        // rows. It has to happen before Open loads the data.
        ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "tarif.dat"),
                                            TarifFile(kProviders)));
        // The speed test and the mail poll are off by default. A test switches on the one it is
        // about, so no other job gets in its way.
        WriteUserValue("ProviderCheck", "0");
        WriteUserValue("POP3", "0");
    }
    void TearDown() override
    {
        // The windows go first. The trusted roots and the string file are set for the whole
        // process and are cleared so that the next test does not inherit them.
        MainWindowTest::TearDown();
        platform::TlsLayer::SetTrustedRootsFile({});
        platform::SetProgramStringFile({});
    }

    using MainWindowTest::Click;
    // For windows other than the main one. Declaring it hides the base class's Click(int), which
    // is why that one is brought back by the using line.
    static void Click(wxWindow* root, int id) { ui_wx_test::Click(root, id); }
    // The provider's row selected, then "&Verbinden".
    void ConnectTo(const std::string& id)
    {
        // If no row has this id the selection stays as it was and the connect goes to that
        // provider, so a test has to pass an id from its own tariff file.
        for (int row = 0; row < m_view->GetRowCount(); ++row)
            if (m_view->GetRowProviderId(row) == id)
                m_view->SelectRow(row, true);
        // Called by hand so that the dialog logic takes over the new selection before the button
        // is pressed.
        m_dlg->OnSelChange();
        Click(m_view, kConnect);
    }
    // Call it before Open. The port is written only after a successful start, since it comes from
    // the running server; on false the callers leave the test at once.
    bool StartNginx()
    {
        if (!online_test::StartTrustedNginx(m_root, m_nginx, m_certs, m_trust))
            return false;
        WriteMachineValue("MessageServerPort", std::to_string(m_nginx.HttpsPort()));
        return true;
    }
    // Reads the names from column 3 of the list as displayed, in row order, so it tells what the
    // user sees and not what the tariff model holds.
    std::vector<std::string> RankingNames() const
    {
        std::vector<std::string> names;
        for (long row = 0; row < m_view->GetRankingList()->GetItemCount(); ++row)
            names.push_back(platform::FromWx(m_view->GetRankingList()->GetItemText(row, 3)));
        return names;
    }

    // Declared before the server, so it is destroyed after it: nginx is started with this folder
    // and must not lose it while it runs.
    platform::test::TempRoot m_root;
    peers::NoProxyEnvironment m_noProxy;
    const peers::TestCertificates* m_certs = nullptr;
    // Stays empty in a test that does not start nginx.
    std::optional<peers::TrustTestAuthority> m_trust;
    peers::NginxPeer m_nginx;
};
} // namespace

TEST_F(MainWindowJobsTest, AConnectAsksForNewTariffDataAndLoadsThemThroughTheDownloadWindow)
{
    if (!StartNginx())
        return;
    // The document names the date of the newest tariff list and the address to load it from. The
    // same date is expected as the current one in the settings after the download.
    online_test::PublishOn(m_nginx, "msg/msg-3.0.xml",
                           ServerDocument(" <date typ=\"tarif\">01.02.2026 08:00:00</date>\n"
                                          " <url typ=\"tarif\">" +
                                          m_nginx.HttpsUrl("/tarif.dat") +
                                          "</url>\n"
                                          " <tip typ=\"tarifupdate\">Neue Tarife</tip>\n"));
    // One provider more than the installed list, so old and new data can be told apart: two rows
    // before, "Neuling" among them afterwards. The 40000 bytes are above the 30000 a download
    // needs.
    auto fresh = kProviders;
    fresh.push_back({"id-7", "Neuling", "019301007", "0.4", "60", "0"});
    online_test::PublishOn(m_nginx, "tarif.dat", TarifFile(fresh, 40000));
    Open();
    EXPECT_EQ(RankingNames().size(), 2u);

    std::string caption, line, shot;
    // Looks every 20 ms because a download from this machine may be over quickly. Title, line and
    // picture are taken at the first sight of the window, as it may be gone when the connect
    // command returns.
    Watcher download(
        [&]
        {
            CDlgDownloadWnd* window = ShownDownloadWindow();
            if (!window)
                return true;
            caption = platform::FromWx(window->GetTitle());
            line = TextOf(window, CDlgDownload::kIdUpperLine);
            shot = platform::test::SaveScreenshot(window, "download-tariff-update");
            return false;
        },
        20);
    std::string tip;
    // Ends the tip from inside, as a modal dialog would otherwise wait for a user. The text is
    // copied because the dialog does not outlive the handler for long.
    WhenShown<CRichTextDialog> info(
        [&](CRichTextDialog& dialog)
        {
            tip = platform::FromWx(dialog.Text()->GetValue());
            dialog.EndModal(1);
        });
    // One answer for the one question expected, whether to load the new data. It is queued before
    // the connect, which asks while it runs.
    m_prompter.Script({PromptAnswer::Yes});
    ConnectTo("id-2");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << m_prompter.Questions().size();
    EXPECT_TRUE(RunUntil([&] { return info.count > 0; }, kJobMs)) << "the tariff-update tip";

    // An ASSERT, because the next lines index the first question.
    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Korvex Dalvano informiert: \n\nEs sind neue Tarifdaten vorhanden!\r\nM\xF6"
              "chten Sie diese jetzt herunterladen?");
    EXPECT_EQ(m_prompter.Questions()[0].request.caption, "Korvex Dalvano 3.0");
    EXPECT_EQ(caption, "Korvex Dalvano Download");
    EXPECT_EQ(line, "Download der Tarifdaten ...");
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(tip, "Neue Tarife");
    EXPECT_EQ(m_dlg->GetSettings().GetCurrentTarif(), "01.02.2026 08:00:00");
    EXPECT_NE(m_dlg->GetTarifModel().FindProvider("id-7"), nullptr);
    // The model is checked at once, but the list on the screen may follow later, so it is given
    // time.
    EXPECT_TRUE(RunUntil(
        [&]
        {
            const auto names = RankingNames();
            return std::find(names.begin(), names.end(), "Neuling") != names.end();
        },
        kJobMs))
        << "the ranking shows the new data";
    Click(m_view, kDisconnect);
}

TEST_F(MainWindowJobsTest, ASpeedTestAfterConnectingShowsItsResultsUntilTheirOk)
{
    if (!StartNginx())
        return;
    online_test::PublishOn(m_nginx, "msg/msg-3.0.xml",
                           ServerDocument(" <date typ=\"tarif\">01.01.2026 00:00:00</date>\n"
                                          " <url typ=\"tarif\">" +
                                          m_nginx.HttpsUrl("/tarif.dat") + "</url>\n"));
    online_test::PublishOn(m_nginx, "tarif.dat", TarifFile(kProviders, 40000));
    // Overrides the "0" from SetUp and has to be written before the connect.
    WriteUserValue("ProviderCheck", "1");
    Open();
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    // The results come up beside the main window without blocking it, so the test can poll for
    // them and still work both windows.
    EXPECT_TRUE(RunUntil([&] { return m_view->GetProviderCheckResultWindow() != nullptr; }, kJobMs))
        << m_prompter.Questions().size();
    CDlgProviderCheckResultWnd* results = m_view->GetProviderCheckResultWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(TextOf(results, 1153), "");
    // Only the connected provider was tested, so there is one row, with rank and name together in
    // column 1.
    EXPECT_EQ(results->View().GetRowCount(1153), 1);
    EXPECT_EQ(results->View().GetRowText(1153, 0, 1), " 1. Minutenwerk");
    EXPECT_FALSE(platform::test::SaveScreenshot(results, "speed-test-after-connect").empty());
    // Hanging up leaves the results open; they go away with their own OK button.
    Click(m_view, kDisconnect);

    // The window goes away after this click, so `results` is not used again. The logic object is
    // waited for first, then the view has to have forgotten the window too.
    Click(results, 1);
    EXPECT_TRUE(RunUntil([&] { return m_dlg->GetProviderCheckResult() == nullptr; }, kJobMs));
    EXPECT_EQ(m_view->GetProviderCheckResultWindow(), nullptr);

    // the button shows the stored results again
    Click(m_view, kProviderTest);
    // No connection is needed this time: the line is down and the window comes up within the
    // click, with the one row kept from before.
    ASSERT_NE(m_view->GetProviderCheckResultWindow(), nullptr);
    EXPECT_EQ(m_view->GetProviderCheckResultWindow()->View().GetRowCount(1153), 1);
}

TEST_F(MainWindowJobsTest, APollWithoutAStoredPasswordAsksForItAndLogsIn)
{
    // The server is an optional program, so a machine without it skips the test instead of failing
    // it.
    if (peers::DovecotPeer::Program().empty())
        GTEST_SKIP() << "dovecot is not installed";
    const peers::TestCertificates* certs = peers::GetTestCertificates();
    ASSERT_NE(certs, nullptr);
    peers::DovecotPeer dovecot;
    // The account has the same name and password as the values used below, so a login can succeed
    // only with what the prompt's handler types.
    ASSERT_TRUE(dovecot.Start(DALVANO_PEERS_DIR, certs->ServerCert(), certs->ServerKey(),
                              {{"voll", "Kennwort!3", 3}}))
        << dovecot.Error();
    // Written after the start, because the port is read from the running server.
    WriteMachineValue("MailServerPort", std::to_string(dovecot.Port()));
    // Poll on, with a user name but without a stored password: the state in which the poll has to
    // ask.
    WriteUserValue("POP3", "1");
    WriteUserValue("POP3Postfach", "voll");
    WriteUserValue("POPSpeichern", "0");
    WriteUserValue("SSLLogin", "0");
    std::string user;
    // Types only the password and leaves the box for storing it alone, which is why the setting is
    // still "0" at the end. The user name is copied to be checked after the window has gone.
    WhenShown<CDlgMailPasswordWnd> prompt(
        [&](CDlgMailPasswordWnd& window)
        {
            user = TextOf(&window, 1057);
            Type(&window, 1058, "Kennwort!3");
            Click(&window, 1);
        });
    Open();
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    // The server's log is the proof: it shows that the typed password arrived and was accepted,
    // not just that the prompt was closed.
    EXPECT_TRUE(RunUntil(
        [&] { return dovecot.Log().find("Login: user=<voll>") != std::string::npos; }, kJobMs))
        << dovecot.Log();
    EXPECT_EQ(prompt.count, 1);
    EXPECT_EQ(user, "voll");
    EXPECT_EQ(m_dlg->GetSettings().GetPOPSpeichern(), "0") << "not asked to be stored";
    Click(m_view, kDisconnect);
}

TEST_F(MainWindowJobsTest, ASlowServerBehindAJobLeavesTheWindowAliveAndTrennenEndsIt)
{
    // the tariff update and the speed test, each from a server that sends
    // 300 bytes a second: over two minutes for their file
    if (!StartNginx())
        return;
    const peers::TestCertificates* certs = peers::GetTestCertificates();
    ASSERT_NE(certs, nullptr);
    peers::ScriptedHttpServer slow(certs->ServerCert(), certs->ServerKey());
    ASSERT_TRUE(slow.Ok());
    // 30 bytes each 100 ms make 300 bytes a second, so 40000 bytes take about 133 seconds. The
    // four looks of a second each are long over by then, and only the hang-up can end the job in
    // time.
    slow.SetAnswer(peers::DrippingAnswer(TarifFile(kProviders, 40000), 30, 100));
    // The message itself still comes quickly from nginx. Only the tariff file it points to is on
    // the slow server.
    online_test::PublishOn(m_nginx, "msg/msg-3.0.xml",
                           ServerDocument(" <date typ=\"tarif\">01.02.2026 08:00:00</date>\n"
                                          " <url typ=\"tarif\">" +
                                          slow.Url("/tarif.dat") + "</url>\n"));
    // a cent a second, so the cost log tells every unit
    auto providers = kProviders;
    // 60 cents a minute in units of one second is 60 / 60, one cent for each second begun, so the
    // sum in cents is also the number of units.
    providers.push_back({"id-3", "Centfunk", "019301003", "60", "1", "0"});
    ASSERT_TRUE(
        platform::AtomicReplace(platform::JoinPath(m_folder, "tarif.dat"), TarifFile(providers)));
    struct Case
    {
        const char* what;
        const char* providerCheck;
    };
    // The second value is written as the ProviderCheck setting and selects the job that does the
    // download.
    const Case cases[] = {{"tariff update", "0"}, {"speed test", "1"}};
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteUserValue("ProviderCheck", c.providerCheck);
        // Emptied in each round, so that the second case does not start from what the first left
        // behind.
        WriteUserValue("MessageOfDay", "");
        WriteUserValue("CheckTarif", "");
        if (c.providerCheck[0] == '0')
            m_prompter.Script({PromptAnswer::Yes}); // the new tariff data: yes, load them
        // Questions may add up over both rounds, so only those after this point are counted.
        const size_t boxes = m_prompter.Questions().size();
        // the log's whole sum: its records start on whole seconds
        const double before = std::max(0.0, m_dlg->GetCostLog().SumCosts(0.0, 1e9));
        std::vector<std::string> times;
        // Each flag starts true and is turned false for good by the first look that finds
        // otherwise.
        bool greyed = true, trennen = true, windowShown = true;
        // Times in milliseconds, where 0 means that it has not happened yet.
        uint64_t lineStart = 0, lastSegment = 0, clicked = 0, lineDown = 0;
        std::string shot, billed;
        CActiveProvider& controller = *m_dlg->GetController();
        // Follows the line every 10 ms, so the moments it notes are exact to about that much. It
        // depends on `clicked`, which the slower watcher sets, and stops once the line is down.
        Watcher hangUp(
            [&]
            {
                // the line's first unit: a later change of tariff opens a
                // segment of its own, the line stays one
                if (!lineStart && controller.IsConnected() && controller.GetSession().IsMetering())
                {
                    lineStart = controller.GetSession().GetSegmentTick();
                    billed = controller.GetSession().GetSegment().providerName;
                }
                if (controller.IsConnected() && controller.GetSession().IsMetering())
                    lastSegment = controller.GetSession().GetSegmentTick();
                if (clicked && !controller.GetSession().IsConnected())
                    lineDown = platform::TickMs();
                return !lineDown;
            },
            10);
        // Looks once a second, so the online clock must show another text at each look. Looks
        // before the download window is up are not counted.
        Watcher watcher(
            [&]
            {
                if (clicked)
                    return false;
                if (!ShownDownloadWindow() || !controller.IsConnected())
                    return true; // not at the download yet
                times.push_back(TextOf(m_view, kOnlineTime));
                for (int id : {kOptions, kCosts, kCancel})
                    greyed = greyed && !Get<wxButton>(m_view, id)->IsEnabled();
                trennen = trennen && Get<wxButton>(m_view, kDisconnect)->IsEnabled();
                windowShown = windowShown && ShownDownloadWindow()->IsShownOnScreen();
                // The first three looks only collect. The fourth takes the picture and hangs up,
                // which leaves three pairs of times to compare.
                if (times.size() < 4)
                    return true;
                shot = platform::test::SaveScreenshot(m_view, std::string("job-running-") +
                                                                  c.providerCheck);
                // Taken before the click, because the click's own handler already hangs up and
                // would be missing from the measured time.
                clicked = platform::TickMs();
                Click(m_view, kDisconnect);
                return true;
            },
            1000);
        // Both watchers do their work during this call.
        ConnectTo("id-3");
        // the connect command returns once the job has ended with the line
        ASSERT_NE(clicked, 0u) << "the loop ran while the job downloaded";
        EXPECT_FALSE(controller.IsConnected());
        ASSERT_NE(lineDown, 0u);
        EXPECT_LT(lineDown - clicked, 1000u) << "Trennen hangs up at once";
        ASSERT_EQ(times.size(), 4u);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_NE(times[i], times[i - 1]) << "the online clock goes on every second";
        EXPECT_TRUE(greyed) << "Optionen, Kosten and Beenden wait for the connect command";
        EXPECT_TRUE(trennen);
        EXPECT_TRUE(windowShown);
        EXPECT_FALSE(shot.empty());
        EXPECT_EQ(billed, "Centfunk");
        // The comparison adds as 1 or 0: the tariff update expects its one question more than
        // before, the speed test none.
        EXPECT_EQ(m_prompter.Questions().size(), boxes + (c.providerCheck[0] == '0'))
            << "no error box after Trennen";
        // every second the line began, a cent each
        const double cents = m_dlg->GetCostLog().SumCosts(0.0, 1e9) - before;
        // Bounds for the billed units. With the line from 5000, the click at 8400 and the line
        // down at 9010, low is 3400 / 1000 + 1 = 4 and high is 4010 / 1000 + 1 = 5. A second that
        // begins between click and hang-up may be billed or not, so both are accepted.
        const long low = static_cast<long>((clicked - lineStart) / 1000) + 1;
        const long high = static_cast<long>((lineDown - lineStart) / 1000) + 1;
        EXPECT_GE(cents, low);
        EXPECT_LE(cents, high) << "line from " << lineStart << ", its last segment from "
                               << lastSegment << " clicked " << clicked << " down " << lineDown;
    }
}
