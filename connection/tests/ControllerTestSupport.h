#pragma once
// The controller on the simulated dial-up service, a fake clock and the
// headless loop, with recording stand-ins for the windows, the report, the
// cost log, the online tasks, the mailbox poll and the clock thread.
#include "config/tests/RegistryTestValues.h"
#include "connection/ActiveProvider.h"
#include "connection/ClockThread.h"
#include "connection/ControllerDialogs.h"
#include "connection/ControllerMessages.h"
#include "connection/CostLogSink.h"
#include "connection/MailPoll.h"
#include "connection/OnlineTasks.h"
#include "connection/SessionReport.h"
#include "platform/base/FakeClock.h"
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/ScriptedPrompter.h"
#include "platform/loop/Window.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/testsupport/LoopbackPort.h"
#include "platform/testsupport/TempRoot.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/tests/TarifTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace connection_test
{
constexpr double kSecond = 1.0 / 86400.0;

// The report's calls, one text each ("AddEndTime", "SetTarif id-1 Name", ...).
class FakeReport : public CSessionReport
{
  public:
    void SetConnection(CActiveProvider* c) override { controller = c; }
    void SetTarif(const std::string& id, const std::string& name) override;
    void AddTarifData(float price, float fee, int takt) override;
    void ReplaceTarifData(float price, float fee, int takt) override;
    void AddStartTime(double) override { calls.push_back("AddStartTime"); }
    void SetStartTime(double) override { calls.push_back("SetStartTime"); }
    void AddEndTime(double) override { calls.push_back("AddEndTime"); }
    int AdjustTimes(double) override
    {
        calls.push_back("AdjustTimes");
        return adjustResult;
    }
    void AdjustTimeChanged(double) override { calls.push_back("AdjustTimeChanged"); }
    void AdjustTarifDataSecond() override { calls.push_back("AdjustTarifDataSecond"); }
    void SetNtpSync(int checked) override
    {
        calls.push_back("SetNtpSync " + std::to_string(checked));
    }
    void SendLastConnectionData() override { calls.push_back("Send"); }
    void SaveConnectionData() override { calls.push_back("Save"); }
    size_t Count(const std::string& call) const;

    CActiveProvider* controller = nullptr;
    int adjustResult = 0;
    std::vector<std::string> calls;
};

class FakeCostLog : public CCostLogSink
{
  public:
    bool WriteSegment(const CCostSegment& segment) override
    {
        if (!writable)
            return false;
        lines.push_back(segment);
        return true;
    }
    bool HasSegment(const CCostSegment& segment) override;
    double Sum() const;
    std::vector<CCostSegment> lines;
    bool writable = true; // false: every write fails, as on a full disk
};

class FakeMailPoll : public CMailPoll
{
  public:
    bool Start() override
    {
        ++starts;
        return started;
    }
    bool started = true;
    int starts = 0;
};

class FakeTasks : public COnlineTasks
{
  public:
    bool FetchServerInfo(bool force) override;
    bool IsTipOfDayDue() override { return tipDue; }
    bool RunProviderTest(CTarifProvider&) override;
    bool IsTarifUpdateDue() override { return updateDue; }
    bool RunTarifUpdate() override;
    void RequestPage(const std::string& url) override { pages.push_back(url); }

    bool tipDue = false;
    bool serverInfoNew = false;
    bool testLoadsTariff = false;
    bool updateDue = false;
    bool updateLoadsTariff = false;
    std::function<void()> duringUpdate; // runs inside the tariff update or the test
    std::vector<std::string> calls;
    std::vector<std::string> pages;
};

class FakeDialogs : public CControllerDialogs
{
  public:
    bool RunSetupWizard(CActiveProvider&) override;
    bool RunUpdateWizard() override;
    bool RunFreeMinutes(CTarifProvider&) override;
    bool RunUserData(CActiveProvider&, const std::string& providerName, bool, bool,
                     CEntryLogin& login) override;
    bool RunNewRasEntry(CActiveProvider&, CTarifProvider&, bool fixed,
                        CNewEntryData& data) override;
    void ShowRichInfo(const std::string& text) override { infos.push_back(text); }

    bool setupFinished = true;
    bool freeMinutesOk = true;
    std::function<void()> duringFreeMinutes;
    bool userDataOk = true;
    CEntryLogin userData;
    bool newEntryOk = true;
    CNewEntryData newEntry;       // what the new-entry dialog returns (blank name: the preset)
    CNewEntryData newEntryPreset; // what it was preset with
    bool newEntryFixed = false;
    std::vector<std::string> calls;
    std::vector<std::string> infos;
};

// Answers one synchronisation after delayMs with `code`; with kSyncClockSet
// it first moves the fake clock by the offset and posts WM_TIMECHANGE.
class FakeClockThread : public CClockThread, public platform::Window
{
  public:
    FakeClockThread(platform::Window* owner, platform::FakeClock& clock, int code,
                    double offsetSeconds, uint32_t delayMs, std::function<void()> beforeAnswer,
                    int& stops);
    ~FakeClockThread() override;
    bool Start() override { return true; }
    void RequestSync() override;
    bool Stop(uint32_t) override;
    void OnTimer(uint32_t id) override;

  private:
    platform::Window* m_owner;
    platform::FakeClock& m_clock;
    int m_code;
    double m_offset;
    uint32_t m_delayMs;
    std::function<void()> m_beforeAnswer;
    int& m_stops;
    std::string m_text;
};

class FakeClockFactory : public CClockThreadFactory
{
  public:
    explicit FakeClockFactory(platform::FakeClock& clock) : m_clock(clock) {}
    std::unique_ptr<CClockThread> Create(platform::Window* owner, const std::string&) override;

    bool startable = true;
    int code = kSyncClockRight;
    double offsetSeconds = 0.0;
    uint32_t delayMs = 0;
    std::function<void()> beforeAnswer;
    int created = 0;
    int stopped = 0;

  private:
    platform::FakeClock& m_clock;
};

// The main dialog's part: the timers and messages the controller relies on,
// handled as the main dialog does, everything recorded.
class FakeMainDialog : public platform::Window
{
  public:
    struct Message
    {
        uint32_t msg;
        uint64_t wParam;
        int64_t lParam;
    };
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    void OnTimer(uint32_t id) override;
    size_t CountMessages(uint32_t msg, uint64_t wParam) const;
    size_t CountTimer(uint32_t id) const;

    CActiveProvider* controller = nullptr;
    CSessionReport* report = nullptr;
    std::vector<Message> messages;
    std::vector<uint32_t> timers;
    std::vector<std::string> statusLines;
    std::vector<std::string> attemptLines;
    double initTime = 0.0; // the date-time of the last MYWM_INIT_TIME_TIMER
    std::function<void(uint64_t wParam, int64_t lParam)> onDialStatus;
    std::function<void()> beforeBillingTick;
    std::function<void()> afterSessionCheck;
    bool watchLine = true; // the lost-line check of the online second
};

// The message helper: boxes through the prompter with the controller's caption.
class FakeMessages : public CControllerMessages
{
  public:
    explicit FakeMessages(platform::Window* parent) : m_parent(parent) {}
    platform::PromptAnswer ShowMessage(const std::string& text, platform::PromptButtons buttons,
                                       platform::PromptIcon icon) override;
    int64_t SendToParent(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    platform::Window* GetParent() override { return m_parent; }

  private:
    platform::Window* m_parent;
};

using platform::test::LoopbackPort;

using tarif_test::TestProvider;

using tarif_test::TarifXml;
const std::vector<TestProvider>& DefaultProviders();
// "id-8", a provider whose first page is requested once after dialling in.
inline const TestProvider kFirstPageProvider{
    "id-8", "Erstseite", "019301008", "1.0", "60", "0", "<skipfirstpage>J</skipfirstpage>"};

using dialtest::JournalNumbers;
using dialtest::ReadEntry;
using dialtest::SetScenario;
// A phonebook entry made as a program outside would make it, on the modem
// or on the ISDN adapter.
void MakeEntry(const std::string& name, const std::string& number, const std::string& user = "",
               const std::string& password = "", bool isdn = false);
using config_test::WriteMachineValue;
using config_test::WriteUserValue;

// Everything wired as the main dialog wires it, on a fresh root.
class ControllerTest : public testing::Test
{
  protected:
    ControllerTest();
    ~ControllerTest() override;

    // Loads the tariff list into the model, hands it to the controller and
    // runs the start-up check.
    void Start(const std::vector<TestProvider>& providers = DefaultProviders(),
               bool initialize = true);
    // Stores the tariff list as "tarif.dat" of the installation folder.
    void WriteTarif(const std::vector<TestProvider>& providers);
    CTarifProvider& Provider(const std::string& id);
    // Selects the provider and connects; the result of Connect.
    bool ConnectTo(const std::string& id);
    // Lets fake time pass while the loop runs.
    void Run(double seconds);
    // Ends the controller as a kill ends its process: none of its code runs
    // again, not even its destructor, so the line it held stands and its
    // files stay as they are; a new controller, not yet started, takes its
    // place (Start loads the files again, as the next run does).
    void KillController();
    std::vector<platform::ScriptedPrompter::Question> Boxes() const
    {
        return m_prompter.Questions();
    }
    std::string BoxTexts() const;
    bool HasMainTimer(uint32_t id) { return m_loop.HasTimer(&m_main, id); }

    platform::test::TempRoot m_root;
    platform::FakeClock m_clock;
    platform::HeadlessLoop m_loop;
    platform::ScriptedPrompter m_prompter;
    std::unique_ptr<LoopbackPort> m_reachable;
    std::string m_folder;
    CSettings m_settings;
    FakeMainDialog m_main;
    FakeMessages m_messages{&m_main};
    FakeReport m_report;
    FakeCostLog m_costLog;
    FakeMailPoll m_mail;
    FakeTasks m_tasks;
    FakeDialogs m_dialogs;
    FakeClockFactory m_clockFactory{m_clock};
    CTarifModel m_model;
    std::unique_ptr<CActiveProvider> m_controller;
};
} // namespace connection_test
