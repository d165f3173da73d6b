#include "connection/tests/ControllerTestSupport.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/base/WindowsVersion.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/RasJournal.h"
#include "platform/ras/RasScenario.h"
#include "platform/registry/Registry.h"
#include "rasdial/RasEntry.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifScramble.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace connection_test
{
// ---- recorders ----

void FakeReport::SetTarif(const std::string& id, const std::string& name)
{
    calls.push_back("SetTarif " + id + " " + name);
}

void FakeReport::AddTarifData(float price, float fee, int takt)
{
    // Fixed decimals make the text predictable: 1.5, 10 and 60 are recorded as "AddTarifData
    // 1.5000 10.00 60".
    calls.push_back(platform::FormatC("AddTarifData %.4f %.2f %d", price, fee, takt));
}

void FakeReport::ReplaceTarifData(float price, float fee, int takt)
{
    calls.push_back(platform::FormatC("ReplaceTarifData %.4f %.2f %d", price, fee, takt));
}

// Matches by prefix, so "AddTarifData" counts the calls whatever their values. A short text can
// take in more than one method: "AdjustTime" counts both AdjustTimes and AdjustTimeChanged.
size_t FakeReport::Count(const std::string& call) const
{
    size_t n = 0;
    for (const std::string& c : calls)
        n += c.rfind(call, 0) == 0 ? 1 : 0;
    return n;
}

bool FakeCostLog::HasSegment(const CCostSegment& segment)
{
    return std::find(lines.begin(), lines.end(), segment) != lines.end();
}

double FakeCostLog::Sum() const
{
    double sum = 0.0;
    for (const CCostSegment& line : lines)
        sum += line.CostCents();
    return sum;
}

bool FakeTasks::FetchServerInfo(bool force)
{
    calls.push_back(force ? "ServerInfo forced" : "ServerInfo local");
    // A local fetch never reports news; serverInfoNew counts only when the fetch is forced.
    return force && serverInfoNew;
}

bool FakeTasks::RunProviderTest(CTarifProvider& provider)
{
    calls.push_back("ProviderTest " + provider.GetId());
    // The callback runs before the result is read, so it can still change testLoadsTariff for this
    // very call.
    if (duringUpdate)
        duringUpdate();
    return testLoadsTariff;
}

bool FakeTasks::RunTarifUpdate()
{
    calls.push_back("TarifUpdate");
    if (duringUpdate)
        duringUpdate();
    return updateLoadsTariff;
}

bool FakeDialogs::RunSetupWizard(CActiveProvider&)
{
    calls.push_back("SetupWizard");
    return setupFinished;
}

bool FakeDialogs::RunUpdateWizard()
{
    calls.push_back("UpdateWizard");
    return true;
}

bool FakeDialogs::RunFreeMinutes(CTarifProvider& provider)
{
    calls.push_back("FreeMinutes " + provider.GetId());
    // Runs while the dialog counts as open; freeMinutesOk is read afterwards, so the callback can
    // decide the answer.
    if (duringFreeMinutes)
        duringFreeMinutes();
    return freeMinutesOk;
}

bool FakeDialogs::RunUserData(CActiveProvider&, const std::string& providerName, bool, bool,
                              CEntryLogin& login)
{
    // Recorded before login is overwritten, so the text holds the user name the dialog was preset
    // with, not the one it returns.
    calls.push_back("UserData " + providerName + " " + login.userName);
    if (userDataOk)
        login = userData;
    return userDataOk;
}

// data goes in as the preset and comes out as the user's entry. A refused dialog leaves it as it
// was, but the preset is recorded either way.
bool FakeDialogs::RunNewRasEntry(CActiveProvider&, CTarifProvider&, bool fixed, CNewEntryData& data)
{
    calls.push_back("NewRasEntry");
    newEntryPreset = data;
    newEntryFixed = fixed;
    if (!newEntryOk)
        return false;
    // Kept aside because the next assignment replaces the whole of data; a blank name in newEntry
    // then falls back to this one.
    const std::string presetName = data.entryName;
    data = newEntry;
    if (data.entryName.empty())
        data.entryName = presetName;
    return true;
}

// ---- the clock thread ----

FakeClockThread::FakeClockThread(platform::Window* owner, platform::FakeClock& clock, int code,
                                 double offsetSeconds, uint32_t delayMs,
                                 std::function<void()> beforeAnswer, int& stops)
    : m_owner(owner), m_clock(clock), m_code(code), m_offset(offsetSeconds), m_delayMs(delayMs),
      m_beforeAnswer(std::move(beforeAnswer)), m_stops(stops)
{
}

FakeClockThread::~FakeClockThread() = default;

// No thread is started: the answer comes from a timer on the loop, so it arrives only once the
// loop runs and delayMs has passed.
void FakeClockThread::RequestSync()
{
    platform::GetLoop()->SetTimer(this, 1, m_delayMs);
}

// Killing the timer drops an answer still pending. The counter is a reference into the factory, so
// the count outlasts this object.
bool FakeClockThread::Stop(uint32_t)
{
    ++m_stops;
    platform::GetLoop()->KillTimer(this, 1);
    return true;
}

void FakeClockThread::OnTimer(uint32_t)
{
    platform::MessageLoop* loop = platform::GetLoop();
    // One request gets one answer, so the timer goes before anything else runs.
    loop->KillTimer(this, 1);
    if (m_beforeAnswer)
        m_beforeAnswer();
    if (m_code == kSyncClockSet)
    {
        // The clock counts in days, hence the factor: an offset of 43.2 s moves it by 0.0005.
        m_clock.Set(m_clock.Now() + m_offset * kSecond);
        loop->Post(m_owner, platform::kMsgTimeChange, 0, 0);
        m_text = platform::FormatC("%.4f", m_offset);
    }
    else
        m_text = "0.0";
    // The offset travels as text behind a pointer, and FakeMainDialog turns it back with atof: 2.5
    // goes out as "2.5000". The text is a member so that it lives as long as this object.
    loop->Send(m_owner, MYWM_TIMESERVER, static_cast<uint64_t>(m_code),
               static_cast<int64_t>(reinterpret_cast<intptr_t>(m_text.c_str())));
}

// Counts the attempt even when it yields no thread. The answer settings are copied here, so
// changing them later affects only the next thread.
std::unique_ptr<CClockThread> FakeClockFactory::Create(platform::Window* owner, const std::string&)
{
    ++created;
    if (!startable)
        return nullptr;
    return std::make_unique<FakeClockThread>(owner, m_clock, code, offsetSeconds, delayMs,
                                             beforeAnswer, stopped);
}

// ---- the main dialog ----

int64_t FakeMainDialog::OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    // Recorded before the controller check, so messages sent while no controller is attached still
    // show up in the counts.
    messages.push_back({msg, wParam, lParam});
    if (!controller)
        return 0;
    switch (msg)
    {
    case MYWM_DIAL_STATUS:
    {
        // Either text may stay empty, and an empty one adds no line to the lists.
        std::string attempt, status;
        controller->ShowDialStatus(wParam, lParam, attempt, status);
        if (!attempt.empty())
            attemptLines.push_back(attempt);
        if (!status.empty())
            statusLines.push_back(status);
        if (onDialStatus)
            onDialStatus(wParam, lParam);
        return 0;
    }
    case MYWM_TIMESERVER:
        if (report)
            report->SetNtpSync(wParam == static_cast<uint64_t>(kSyncFailed) ? 0 : 1);
        controller->SetTimeSyncResult(
            static_cast<int>(wParam),
            static_cast<float>(std::atof(reinterpret_cast<const char*>(lParam))));
        return 1;
    case platform::kMsgTimeChange:
        controller->SetTimeChanged();
        return 0;
    case MYWM_INIT_TIME_TIMER:
        // lParam is the address of the sender's double, so the value is copied out at once.
        initTime = *reinterpret_cast<const double*>(lParam);
        return 1;
    default:
        return 1;
    }
}

void FakeMainDialog::OnTimer(uint32_t id)
{
    timers.push_back(id);
    platform::MessageLoop* loop = platform::GetLoop();
    switch (id)
    {
    // These four are ended after one firing and otherwise only recorded.
    case IDT_URL_OF_DAY:
    case IDT_TO_TRAY:
    case IDT_START_UPDATER:
    case IDT_MAIL_RESULT:
        loop->KillTimer(this, id);
        break;
    case IDT_SESSION_CHECK:
        // Ended before the check runs, so the session check fires once for each time it is set.
        loop->KillTimer(this, id);
        if (controller)
            controller->VerifyStartTime();
        if (afterSessionCheck)
            afterSessionCheck();
        break;
    case IDT_BILLING_UNIT:
        if (beforeBillingTick)
            beforeBillingTick();
        if (controller)
            controller->BillingTick();
        break;
    // This timer keeps running. A busy controller is left alone, and the line is looked at again
    // on the next tick.
    case IDT_ONLINE_SECOND:
        if (watchLine && controller && !controller->IsBusy() && controller->IsLineLost())
            controller->HandleLostConnection();
        break;
    default:
        break;
    }
}

size_t FakeMainDialog::CountMessages(uint32_t msg, uint64_t wParam) const
{
    size_t n = 0;
    for (const Message& m : messages)
        n += m.msg == msg && m.wParam == wParam ? 1 : 0;
    return n;
}

size_t FakeMainDialog::CountTimer(uint32_t id) const
{
    size_t n = 0;
    for (uint32_t t : timers)
        n += t == id ? 1 : 0;
    return n;
}

platform::PromptAnswer FakeMessages::ShowMessage(const std::string& text,
                                                 platform::PromptButtons buttons,
                                                 platform::PromptIcon icon)
{
    return platform::AskUser(text, platform::ProgramString(5104), buttons, icon, m_parent);
}

int64_t FakeMessages::SendToParent(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    return platform::GetLoop()->Send(m_parent, msg, wParam, lParam);
}

// ---- a loopback port ----

// ---- the tariff list and the dial-up service ----

const std::vector<TestProvider>& DefaultProviders()
{
    // The figures are price in cents a minute, unit in seconds and fee in cents. On id-1 a call of
    // 61.5 s begins two units and costs 10 + 2 * 1.5 = 13 cents.
    static const std::vector<TestProvider> providers = {
        {"id-1", "Minutenwerk", "019301001", "1.5", "60", "10"},
        {"id-2", "Sekundenfunk", "019301002", "1.2", "1", "0"},
        {"id-3", "Teuerfunk", "09001234", "1.0", "60", "0"},
        {"id-4", "Anmeldenetz", "019301004", "0.9", "60", "0",
         "<anmeldepflichtig>J</anmeldepflichtig>"},
        {"id-5", "Neunzig", "019301005", "1.8", "90", "0"},
    };
    return providers;
}

void MakeEntry(const std::string& name, const std::string& number, const std::string& user,
               const std::string& password, bool isdn)
{
    CUT_RAS ras;
    ras.SetHangUpOnDestroy(false);
    CRasEntry entry;
    // AddEntry is given writable character pointers, so the const arguments are copied first.
    std::string n = name, phone = number, type = isdn ? "isdn" : "modem",
                device = isdn ? "ISDN-Adapter Kanal 1" : "Standardmodem", folder = "/x", u = user,
                p = password;
    ASSERT_EQ(0, entry.AddEntry(n.data(), &ras, phone.data(), type.data(), device.data(),
                                folder.data(), u.data(), p.data(), true));
}

// ---- the fixture ----

ControllerTest::ControllerTest() : m_clock(46023.375) // 1 January 2026, 09:00
{
    platform::SetLoop(&m_loop);
    platform::SetProgramStringFile(std::string(DALVANO_DATA_DIR) + "/Dalvano.strings");
    platform::SetWindowsVersion(nullptr);
    // fast line: 1 ms between dial states, down at once after a hang-up
    EXPECT_EQ(0u, platform::RasControl::SetTiming(1, 0));
    m_folder = platform::JoinPath(platform::RootDir(), "install");
    platform::MakeDirectories(m_folder);
    WriteMachineValue("PATH", m_folder);
    // Created before the registry values because its port number goes into them; the reachability
    // check is thereby pointed at this machine.
    m_reachable = std::make_unique<LoopbackPort>(true);
    WriteMachineValue("ReachabilityHost", "127.0.0.1");
    WriteMachineValue("ReachabilityPort", std::to_string(m_reachable->Port()));
    WriteUserValue("DefaultDFUDeviceName", "Standardmodem");
    WriteUserValue("MaxDialAttempts", "1");
    WriteUserValue("WaitingTimeForDialAttempts", "1");
    m_controller = std::make_unique<CActiveProvider>(&m_settings, m_settings.GetDefaultProvider(),
                                                     &m_messages, &m_report, &m_main);
}

ControllerTest::~ControllerTest()
{
    // The controller goes while the loop is still installed; the members are destroyed only after
    // this body, when the loop pointer is already null.
    m_controller.reset();
    platform::SetLoop(nullptr);
    platform::SetWindowsVersion(nullptr);
}

void ControllerTest::Start(const std::vector<TestProvider>& providers, bool initialize)
{
    CActiveProvider& c = *m_controller;
    m_main.controller = &c;
    m_main.report = &m_report;
    c.SetDialogs(&m_dialogs);
    c.SetOnlineTasks(&m_tasks);
    c.SetMailPoll(&m_mail);
    c.SetCostLog(&m_costLog);
    c.SetClockThreadFactory(&m_clockFactory);

    // Both files have to be in the folder before the model loads them.
    WriteTarif(providers);
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "Feiertags.dat"), "<f/>"));
    m_model.Load(&m_settings, &c.GetSession());
    c.SetTarifModel(&m_model);
    int flags = 0;
    m_model.RankProviders(flags, nullptr);
    // Without the start-up check a test can first put a line on the service and then call
    // Initialize itself.
    if (initialize)
    {
        ASSERT_TRUE(c.Initialize()) << BoxTexts();
    }
}

void ControllerTest::WriteTarif(const std::vector<TestProvider>& providers)
{
    std::string xml = TarifXml(providers);
    ScrambleTarif(xml);
    ASSERT_TRUE(platform::AtomicReplace(platform::JoinPath(m_folder, "tarif.dat"), xml));
}

// The id must be in the loaded list. A function that returns a reference cannot use ASSERT, so the
// EXPECT only reports an unknown id.
CTarifProvider& ControllerTest::Provider(const std::string& id)
{
    CTarifProvider* p = m_model.FindProvider(id);
    EXPECT_NE(p, nullptr) << id;
    return *p;
}

bool ControllerTest::ConnectTo(const std::string& id)
{
    m_controller->SetProvider(&Provider(id));
    return m_controller->Connect();
}

void ControllerTest::Run(double seconds)
{
    // Adding 0.5 rounds to the nearest millisecond: 1.0006 s becomes 1001, not 1000.
    m_loop.Wait(static_cast<uint32_t>(seconds * 1000.0 + 0.5));
}

void ControllerTest::KillController()
{
    // The timers belong to the main window, not to the controller, so they would outlive it and
    // fire into its successor.
    for (const uint32_t timer :
         {IDT_ONLINE_SECOND, IDT_BILLING_UNIT, IDT_SESSION_CHECK, IDT_SECOND_CONNECTION,
          IDT_MAIL_POLL, IDT_MAIL_RESULT, IDT_RANKING_TICK})
        m_loop.KillTimer(&m_main, timer);
    m_main.controller = nullptr;
    (void)m_controller.release(); // a killed process cleans nothing up
    // It has no dialogs, tasks, cost log or tariff model until Start connects them again.
    m_controller = std::make_unique<CActiveProvider>(&m_settings, m_settings.GetDefaultProvider(),
                                                     &m_messages, &m_report, &m_main);
}

std::string ControllerTest::BoxTexts() const
{
    std::string texts;
    for (const auto& q : m_prompter.Questions())
        texts += "[" + q.request.caption + "] " + q.request.text + "\n";
    return texts;
}
} // namespace connection_test
