#pragma once
// Shared by the online-task tests: a controller and a main dialog that the
// tests steer, an installation folder with settings, tariff model and
// assignments over it, and the loopback web servers.
#include "connection/OnlineController.h"
#include "online/DlgDownload.h"
#include "online/DlgProviderCheckResult.h"
#include "online/OnlineTaskParent.h"
#include "platform/base/DateTime.h"
#include "platform/base/FakeClock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/registry/Registry.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/Settings.h"
#include "tariffs/AssignmentStore.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"
#include "tariffs/tests/TarifTestSupport.h"
#include "tests/peers/http/NginxPeer.h"
#include "tests/peers/http/TestCertificates.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace online_test
{
class FakeController : public COnlineController
{
  public:
    // While `connected`; with dropAfter >= 0 the line is gone once it was
    // asked that many times.
    bool IsConnected() override
    {
        ++asked;
        return connected && (dropAfter < 0 || asked <= dropAfter);
    }
    CSettings* GetSettings() override { return settings; }
    CTarifModel* GetTarifModel() override { return model; }
    CAssignmentStore* GetAssignmentStore() override { return store; }
    CTarifProvider* GetProvider() override { return provider; }

    bool connected = true;
    int dropAfter = -1;
    int asked = 0;
    CSettings* settings = nullptr;
    CTarifModel* model = nullptr;
    CAssignmentStore* store = nullptr;
    CTarifProvider* provider = nullptr;
};

// The download dialog's window: records what the logic shows.
class RecordingDownloadView : public CDlgDownloadView
{
  public:
    void SetCaption(const std::string& text) override { caption = text; }
    void SetItemText(int id, const std::string& text) override { texts[id].push_back(text); }
    void EndDialog(int code) override
    {
        ended = true;
        result = code;
    }
    std::string caption = CDlgDownload::kCaption;
    std::map<int, std::vector<std::string>> texts;
    bool ended = false;
    int result = 0;
};

// The main dialog: runs the download dialog on the headless loop and keeps
// the result window.
class FakeMainDialog : public COnlineTaskParent, public platform::Window
{
  public:
    platform::Window* GetWindow() override { return this; }
    int RunDownloadDialog(CDlgDownload& dialog) override
    {
        views.emplace_back();
        RecordingDownloadView& view = views.back();
        dialog.OnInitDialog(&view);
        // the fake clock moves on to the start timer at once
        for (int i = 0; i < 10 && !view.ended; ++i)
            platform::GetLoop()->Wait(1000);
        EXPECT_TRUE(view.ended) << "the download dialog never ended";
        return view.ended ? view.result : kIdCancel;
    }
    void SetConnectionStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowProviderCheckResult(std::unique_ptr<CDlgProviderCheckResult> window) override
    {
        resultWindow = std::move(window);
        ++resultWindowsShown;
    }
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t) override
    {
        if (msg == MYWM_RANKING_CLOSED && wParam == kRankingClosed)
            ++closedMessages;
        return 0;
    }

    std::deque<RecordingDownloadView> views; // each stays where it is
    std::vector<std::string> statuses;
    std::unique_ptr<CDlgProviderCheckResult> resultWindow;
    int resultWindowsShown = 0;
    int closedMessages = 0;
};

// A tariff list of providers "id-N" named "Anbieter N", with the date, made
// exactly `size` bytes long by a comment when size is given.
inline std::string TarifXml(const std::vector<int>& ids, const std::string& date, size_t size = 0)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Providerliste date=\"" + date +
                      "\" version=\"3.0\">\n";
    for (int id : ids)
        xml += " <Provider id=\"id-" + std::to_string(id) + "\"><name>Anbieter " +
               std::to_string(id) +
               "</name><set k0=\"preis\" v0=\"1.5\" k1=\"takt\" v1=\"60\"/></Provider>\n";
    const std::string end = "</Providerliste>\n";
    const std::string open = "<!--";
    const std::string close = "-->\n";
    const size_t bare = xml.size() + end.size() + open.size() + close.size();
    if (size > bare)
        xml += open + std::string(size - bare, 'x') + close;
    return xml + end;
}

inline std::string Scrambled(std::string plain)
{
    ScrambleTarif(plain);
    return plain;
}

inline std::string ReadFile(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}

// nginx on loopback over the root's "documents", trusted through the test
// authority; false when it did not start or is not installed (skipped).
inline bool StartTrustedNginx(const platform::test::TempRoot& root, peers::NginxPeer& nginx,
                              const peers::TestCertificates*& certs,
                              std::optional<peers::TrustTestAuthority>& trust)
{
    certs = peers::GetTestCertificates();
    if (!certs)
    {
        ADD_FAILURE() << "tests/peers/make-certs failed";
        return false;
    }
    trust.emplace(*certs);
    if (!peers::NginxPeer::Installed())
    {
        [] { GTEST_SKIP() << "nginx is not installed"; }();
        return false;
    }
    const bool started = nginx.Start(root.File("nginx"), root.File("documents"), *certs);
    EXPECT_TRUE(started) << nginx.ErrorLog();
    return started;
}

// Puts a document where nginx serves it.
inline void PublishOn(const peers::NginxPeer& nginx, const std::string& name,
                      const std::string& bytes)
{
    const std::string path = nginx.Documents() + "/" + name;
    platform::MakeDirectories(platform::DirName(path));
    ASSERT_TRUE(platform::AtomicReplace(path, bytes));
}

// One test's machine: its own root and registry, an installation folder,
// the settings, a tariff model over it, the fake controller and main
// dialog, a headless loop on a fake clock, a scripted prompter.
class OnlineTest : public testing::Test
{
  protected:
    explicit OnlineTest(double now = platform::MakeDate(2026, 3, 14, 10, 30, 0)) : m_clock(now)
    {
        platform::SetLoop(&m_loop);
        platform::SetProgramStringFile(std::string(DALVANO_DATA_DIR) + "/" +
                                       platform::kProgramStringFile);
        m_folder = platform::JoinPath(m_root.Path(), "install");
        platform::MakeDirectories(m_folder);
        SetMachine("PATH", m_folder);
        m_settings = std::make_unique<CSettings>();
        m_controller.settings = m_settings.get();
        m_controller.model = &m_model;
        m_controller.store = &m_store;
    }
    ~OnlineTest() override { platform::SetLoop(nullptr); }

    static void SetMachine(const char* name, const std::string& text)
    {
        ASSERT_EQ(platform::Registry::WriteText(platform::RegRoot::LocalMachine,
                                                CRegistry::kMachineKeyPath, name, text),
                  platform::RegResult::Success);
    }
    std::string InstallFile(const std::string& name) const { return m_folder + "/" + name; }

    // "tarif.dat" with these providers, loaded into the model.
    void LoadTarif(const std::vector<int>& ids, const std::string& date = "01.03.2026")
    {
        ASSERT_TRUE(
            platform::AtomicReplace(InstallFile("tarif.dat"), Scrambled(TarifXml(ids, date))));
        platform::AtomicReplace(InstallFile("Feiertags.dat"), "<f/>");
        m_model.Load(m_settings.get(), &m_session);
        m_model.ConnectStore(m_store);
        m_model.SetAssignmentStore(&m_store);
    }

    // The web servers: nginx over the test's documents for ordinary
    // downloads, trusted through the test authority. False when skipped.
    bool StartNginx() { return StartTrustedNginx(m_root, m_nginx, m_certs, m_trust); }
    void Publish(const std::string& name, const std::string& bytes)
    {
        PublishOn(m_nginx, name, bytes);
    }

    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    platform::HeadlessLoop m_loop;
    platform::ScriptedPrompter m_prompter;
    peers::NoProxyEnvironment m_noProxy;
    std::string m_folder;
    std::unique_ptr<CSettings> m_settings;
    tarif_test::FakeSession m_session;
    CTarifModel m_model;
    CAssignmentStore m_store;
    FakeController m_controller;
    FakeMainDialog m_mainDialog;
    const peers::TestCertificates* m_certs = nullptr;
    std::optional<peers::TrustTestAuthority> m_trust;
    peers::NginxPeer m_nginx;
};
} // namespace online_test
