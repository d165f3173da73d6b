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
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/wx/Dalvano2xDlgView.h"
#include "ui/wx/DlgDownloadWnd.h"
#include "ui/wx/DlgMailPasswordWnd.h"
#include "ui/wx/DlgProviderCheckResultWnd.h"
#include "ui/wx/DlgRichInfo.h"
#include "ui/wx/RichEdit20Ctrl.h"
#include "ui/wx/SortListCtrl.h"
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
const std::vector<tarif_test::TestProvider> kProviders = {
    {"id-1", "Minutenwerk", "019301001", "1.5", "60", "0"},
    {"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"},
};

// The tariff list scrambled as it is stored, made `size` bytes long by a
// comment, as a download must be more than 30000 bytes.
std::string TarifFile(const std::vector<tarif_test::TestProvider>& providers, size_t size = 0)
{
    std::string xml = tarif_test::TarifXml(providers);
    if (xml.size() + 7 < size)
        xml.insert(xml.size() - std::string("</Providerliste>").size(),
                   "<!--" + std::string(size - xml.size() - 7, 'x') + "-->");
    ScrambleTarif(xml);
    return xml;
}

std::string ServerDocument(const std::string& inner)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<info>\n" + inner + "</info>\n";
    ScrambleTarif(xml);
    return xml;
}

// The program's main window on the simulated line, every server of the
// product on this machine.
class MainWindowJobsTest : public platform::test::WindowTest
{
  protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        m_folder = MakeProgramFolder({"Dalvano.strings", "Feiertags.dat", "help"});
        ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "tarif.dat"),
                                            TarifFile(kProviders)));
        WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
        WriteUserValue("MaxDialAttempts", "1");
        WriteUserValue("ProviderCheck", "0");
        WriteUserValue("POP3", "0");
        config_test::PointServersAtThisMachine(m_reachable.Port());
        ASSERT_EQ(0u, platform::RasControl::SetTiming(1, 0));
    }
    void TearDown() override
    {
        if (m_dlg)
            m_dlg->DestroyWindow();
        delete m_view;
        m_dlg.reset();
        platform::TlsLayer::SetTrustedRootsFile({});
        platform::SetProgramStringFile({});
        WindowTest::TearDown();
    }

    void Open()
    {
        m_dlg = std::make_unique<CDalvano2xDlg>(m_app);
        ASSERT_EQ(1, m_dlg->CheckSingleInstance());
        m_dlg->SetAfterDll(true); // no splash, no page of the day
        m_view = new ui::CDalvano2xDlgView(*m_dlg, nullptr);
        m_dlg->SetView(m_view);
        m_view->Show();
        ASSERT_TRUE(m_dlg->OnInitDialog());
    }
    // The provider's row selected, then "&Verbinden".
    void ConnectTo(const std::string& id)
    {
        for (int row = 0; row < m_view->GetRowCount(); ++row)
            if (m_view->GetRowProviderId(row) == id)
                m_view->SelectRow(row, true);
        m_dlg->OnSelChange();
        Click(m_view, kConnect);
    }
    bool RunUntil(const std::function<bool()>& done, uint32_t ms = 15000)
    {
        const uint64_t end = platform::TickMs() + ms;
        while (!done())
        {
            if (platform::TickMs() > end)
                return false;
            Loop().Wait(20);
        }
        return true;
    }
    bool StartNginx()
    {
        if (!online_test::StartTrustedNginx(m_root, m_nginx, m_certs, m_trust))
            return false;
        WriteMachineValue("MessageServerPort", std::to_string(m_nginx.HttpsPort()));
        return true;
    }
    std::vector<std::string> RankingNames() const
    {
        std::vector<std::string> names;
        for (long row = 0; row < m_view->GetRankingList()->GetItemCount(); ++row)
            names.push_back(platform::FromWx(m_view->GetRankingList()->GetItemText(row, 3)));
        return names;
    }

    platform::test::TempRoot m_root;
    std::string m_folder;
    platform::test::LoopbackPort m_reachable{true};
    peers::NoProxyEnvironment m_noProxy;
    const peers::TestCertificates* m_certs = nullptr;
    std::optional<peers::TrustTestAuthority> m_trust;
    peers::NginxPeer m_nginx;
    platform::ScriptedPrompter m_prompter;
    CDalvanoApp m_app;
    std::unique_ptr<CDalvano2xDlg> m_dlg;
    ui::CDalvano2xDlgView* m_view = nullptr;
};
} // namespace

TEST_F(MainWindowJobsTest, AConnectAsksForNewTariffDataAndLoadsThemThroughTheDownloadWindow)
{
    if (!StartNginx())
        return;
    online_test::PublishOn(m_nginx, "msg/msg-3.0.xml",
                           ServerDocument(" <date typ=\"tarif\">01.02.2026 08:00:00</date>\n"
                                          " <url typ=\"tarif\">" +
                                          m_nginx.HttpsUrl("/tarif.dat") +
                                          "</url>\n"
                                          " <tip typ=\"tarifupdate\">Neue Tarife</tip>\n"));
    auto fresh = kProviders;
    fresh.push_back({"id-7", "Neuling", "019301007", "0.4", "60", "0"});
    online_test::PublishOn(m_nginx, "tarif.dat", TarifFile(fresh, 40000));
    Open();
    EXPECT_EQ(RankingNames().size(), 2u);

    std::string caption, line, shot;
    WhenShown<CDlgDownloadWnd> download(
        [&](CDlgDownloadWnd& window)
        {
            caption = platform::FromWx(window.GetTitle());
            line = TextOf(&window, CDlgDownload::kIdUpperLine);
            shot = platform::test::SaveScreenshot(&window, "download-tariff-update");
        });
    std::string tip;
    WhenShown<CRichTextDialog> info(
        [&](CRichTextDialog& dialog)
        {
            tip = platform::FromWx(dialog.Text()->GetValue());
            dialog.EndModal(1);
        });
    m_prompter.Script({PromptAnswer::Yes});
    ConnectTo("id-2");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected()) << m_prompter.Questions().size();
    EXPECT_TRUE(RunUntil([&] { return info.count > 0; })) << "the tariff-update tip";

    ASSERT_EQ(m_prompter.Questions().size(), 1u);
    EXPECT_EQ(m_prompter.Questions()[0].request.text,
              "Korvex Dalvano informiert: \n\nEs sind neue Tarifdaten vorhanden!\r\nM\xF6"
              "chten Sie diese jetzt herunterladen?");
    EXPECT_EQ(m_prompter.Questions()[0].request.caption, "Korvex Dalvano 3.0");
    EXPECT_EQ(download.count, 1);
    EXPECT_EQ(caption, "Korvex Dalvano Download");
    EXPECT_EQ(line, "Download der Tarifdaten ...");
    EXPECT_FALSE(shot.empty());
    EXPECT_EQ(tip, "Neue Tarife");
    EXPECT_EQ(m_dlg->GetSettings().GetCurrentTarif(), "01.02.2026 08:00:00");
    EXPECT_NE(m_dlg->GetTarifModel().FindProvider("id-7"), nullptr);
    EXPECT_TRUE(RunUntil(
        [&]
        {
            const auto names = RankingNames();
            return std::find(names.begin(), names.end(), "Neuling") != names.end();
        }))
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
    WriteUserValue("ProviderCheck", "1");
    Open();
    ConnectTo("id-1");
    ASSERT_TRUE(m_dlg->GetController()->IsConnected());
    EXPECT_TRUE(RunUntil([&] { return m_view->GetProviderCheckResultWindow() != nullptr; }))
        << m_prompter.Questions().size();
    CDlgProviderCheckResultWnd* results = m_view->GetProviderCheckResultWindow();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(TextOf(results, 1153), "");
    EXPECT_EQ(results->View().GetRowCount(1153), 1);
    EXPECT_EQ(results->View().GetRowText(1153, 0, 1), " 1. Minutenwerk");
    EXPECT_FALSE(platform::test::SaveScreenshot(results, "speed-test-after-connect").empty());
    Click(m_view, kDisconnect);

    Click(results, 1);
    EXPECT_TRUE(RunUntil([&] { return m_dlg->GetProviderCheckResult() == nullptr; }));
    EXPECT_EQ(m_view->GetProviderCheckResultWindow(), nullptr);

    // the button shows the stored results again
    Click(m_view, kProviderTest);
    ASSERT_NE(m_view->GetProviderCheckResultWindow(), nullptr);
    EXPECT_EQ(m_view->GetProviderCheckResultWindow()->View().GetRowCount(1153), 1);
}

TEST_F(MainWindowJobsTest, APollWithoutAStoredPasswordAsksForItAndLogsIn)
{
    if (peers::DovecotPeer::Program().empty())
        GTEST_SKIP() << "dovecot is not installed";
    const peers::TestCertificates* certs = peers::GetTestCertificates();
    ASSERT_NE(certs, nullptr);
    peers::DovecotPeer dovecot;
    ASSERT_TRUE(dovecot.Start(DALVANO_PEERS_DIR, certs->ServerCert(), certs->ServerKey(),
                              {{"voll", "Kennwort!3", 3}}))
        << dovecot.Error();
    WriteMachineValue("MailServerPort", std::to_string(dovecot.Port()));
    WriteUserValue("POP3", "1");
    WriteUserValue("POP3Postfach", "voll");
    WriteUserValue("POPSpeichern", "0");
    WriteUserValue("SSLLogin", "0");
    std::string user;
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
    EXPECT_TRUE(
        RunUntil([&] { return dovecot.Log().find("Login: user=<voll>") != std::string::npos; }))
        << dovecot.Log();
    EXPECT_EQ(prompt.count, 1);
    EXPECT_EQ(user, "voll");
    EXPECT_EQ(m_dlg->GetSettings().GetPOPSpeichern(), "0") << "not asked to be stored";
    Click(m_view, kDisconnect);
}
