// The main window's timers and the messages other parts send it.
#include "connection/ActiveProvider.h"
#include "online/ServerInfo.h"
#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/shell/Browser.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/MainDialogView.h"

#include <cmath>
#include <cstdlib>

using namespace main_ids;

namespace
{
// Receives the main window's messages and timer ticks and hands them to the controller, the view
// or the ranking. The clock tick and the time-change message share the last two clock readings and
// a recorded jump, so that a changed system clock can be passed on to a running connection. The
// one-second tick updates the online display, asks for a new ranking when the minute changes, and
// notices a lost line. Several timers are one-shot: their handlers stop them first and then act.
constexpr unsigned kTextSecondConnection = 5627;
// Two thresholds: a step of more than 10 seconds is recorded as a jump, but only one of more than
// 30 reaches the controller. A jump of 20 seconds is therefore noted and then dropped.
constexpr double kJumpRecordSeconds = 10.0;
constexpr double kJumpApplySeconds = 30.0;
constexpr uint32_t kConnectionWatchMs = 100;

// Rounds to the nearest second and does not wrap at a day: 3725600 ms becomes 3726 s, shown as
// 01:02:06.
std::string OnlineTimeText(uint64_t ms)
{
    const long long total = static_cast<long long>((ms + 500) / 1000);
    return platform::FormatC("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}
} // namespace

// The date counts days, so 0.5 gives minute 720. The small addition, about 6 microseconds, keeps a
// full minute that the floating-point value holds a trace too low from falling into the minute
// before.
int64_t CDalvano2xDlg::MinuteOf(double date)
{
    return static_cast<int64_t>(std::floor(date * 1440.0 + 1e-7));
}

int64_t CDalvano2xDlg::OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    // The four remote messages act only when both parameters carry these values; otherwise they
    // are answered with 0 and nothing happens.
    const bool guarded = wParam == kRemoteGuardW && lParam == kRemoteGuardL;
    switch (msg)
    {
    case MYWM_DIAL_STATUS:
        if (m_pController)
        {
            std::string attempt, status;
            // Either text may come back empty, and then its line keeps what it shows.
            m_pController->ShowDialStatus(wParam, lParam, attempt, status);
            if (m_pView && !attempt.empty())
                m_pView->SetItemText(kInfoLine, attempt);
            if (m_pView && !status.empty())
                m_pView->SetItemText(kStatusLine, status);
        }
        return 0;
    case MYWM_REFRESH_RANKING:
        // A nonzero wParam shows the stored ranking, and lParam 1 refreshes even a disabled list.
        // The timers send 0 and 0: rank anew, but only while the list is enabled.
        RefreshRanking(wParam != 0, lParam == 1);
        return 0;
    case MYWM_RANKING_CLOSED:
        if (wParam == kRankingClosed)
            CloseProviderCheckResult();
        return 0;
    case MYWM_REMOTE_CONNECT:
        if (guarded)
            OnRemoteConnect();
        return 0;
    case MYWM_REMOTE_DIAL_ENTRY:
        if (guarded)
            OnRemoteDialEntry();
        return 0;
    case MYWM_REMOTE_HANGUP:
        if (guarded)
            OnRemoteHangup();
        return 0;
    case MYWM_REMOTE_EXIT:
        if (guarded)
            OnRemoteExit();
        return 0;
    case MYWM_TIMESERVER:
        OnTimeServer(wParam, lParam);
        return 1;
    case MYWM_INIT_TIME_TIMER:
        // lParam points to a double with the new time. Both readings get it, so the next clock
        // tick measures from there; without a pointer only the recorded jump is cleared.
        if (lParam)
            m_actualTime = m_previousTime = *reinterpret_cast<const double*>(lParam);
        m_timeJump = 0.0;
        return 1;
    case MYWM_CHEAPER_TARIFF:
        if (wParam == kCheaperTariffOffer)
            OfferCheaperTariff(2);
        return 1;
    case MYWM_EXIT:
        ForceExit();
        return 1;
    case platform::kMsgBringToFront:
        if (m_pView)
            m_pView->BringToFront();
        return 0;
    case platform::kMsgTimeChange:
        OnTimeChange();
        return 0;
    case platform::kMsgQueryEndSession:
        // The known lists are stored before the exit is asked for.
        SaveWatchLists();
        Send(MYWM_EXIT, 0, 0);
        return 1;
    case platform::kMsgClose:
        OnCancel();
        return 0;
    default:
        return 0;
    }
}

void CDalvano2xDlg::OnTimer(uint32_t id)
{
    switch (id)
    {
    case IDT_URL_OF_DAY:
        OnUrlOfDay();
        break;
    // Compares ten-minute slots, not elapsed time: after a refresh in minute 1009, minute 1010 is
    // a new slot (101 against 100). RefreshRanking notes the minute itself, so a refused refresh
    // is tried again at the next tick.
    case IDT_RANKING_TICK:
        // Every ten minutes; a tick that comes late still refreshes its slot.
        if (MinuteOf(platform::Now()) / 10 != m_lastRefreshMinute / 10)
            Send(MYWM_REFRESH_RANKING, 0, 0);
        break;
    case IDT_AUTO_CONNECT:
        OnAutoConnect();
        break;
    case IDT_ONLINE_SECOND:
        OnOnlineSecond();
        break;
    case IDT_BILLING_UNIT:
        if (IsConnected())
            m_pController->BillingTick();
        break;
    case IDT_MAIL_POLL:
        if (m_pController && m_pController->StartMailCheck())
            m_messageHelper.SendToParent(MYWM_DIAL_STATUS, kDialStatusMailRequest, 0);
        if (m_pView)
        {
            m_pView->SetItemText(kStatusLine, "");
            m_pView->ShowItem(kOnlineCostLabel, false);
            m_pView->ShowItem(kOnlineCostLabel, true);
        }
        break;
    case IDT_MAIL_RESULT:
        KillTimer(id);
        if (m_pMailCheck)
            m_pMailCheck->OpenWebMail();
        break;
    case IDT_SECOND_CONNECTION:
        // The timer keeps running until a second connection turns up, and is stopped once the
        // warning has been given.
        if (m_pController && m_pController->HasSecondConnection())
        {
            platform::AskUser(platform::ProgramString(kTextSecondConnection), "Warnung",
                              platform::PromptButtons::Ok, platform::PromptIcon::Warning, this,
                              true);
            KillTimer(id);
        }
        break;
    case IDT_START_UPDATER:
        KillTimer(id);
        if (IsConnected())
            StartUpdater();
        break;
    case IDT_TO_TRAY:
        KillTimer(id);
        if (m_pView)
            m_pView->HideToTray(IsConnected());
        break;
    case IDT_CONNECTION_WATCH:
    case IDT_RASENTRY_WATCH:
    case IDT_AUTOSTART_WATCH:
        // These timers are stopped and set again by their own handler, with an interval that may
        // depend on what it found.
        OnWatchTimer(id);
        break;
    case IDT_SESSION_CHECK:
        KillTimer(id);
        if (m_pController)
            m_pController->VerifyStartTime();
        break;
    case IDT_CLOCK:
        OnClockTimer();
        break;
    default:
        break;
    }
}

// Ticks must come less than about ten seconds apart, or an ordinary one would count as a jump. A
// normal tick leaves an earlier jump standing until OnTimeChange uses it up. Setting the clock
// back gives a negative value.
void CDalvano2xDlg::OnClockTimer()
{
    m_previousTime = m_actualTime;
    m_actualTime = platform::Now();
    const double d = std::round((m_actualTime - m_previousTime) * platform::kSecondsPerDay);
    if (std::fabs(d) > kJumpRecordSeconds)
        m_timeJump = d;
}

// The message may arrive before or after the clock tick that saw the change. If the clock goes
// forward an hour and no tick has come since, d is about 3600; if one has, d is near 0 and the
// 3600 is taken from m_timeJump.
void CDalvano2xDlg::OnTimeChange()
{
    if (!m_pController)
        return;
    m_pController->SetTimeChanged();
    if (!IsConnected() || m_pController->IsBusy())
        return;
    // Held until EndBusy below, so a return added in between would leave the controller busy.
    m_pController->SetBusy();
    double jump = 0.0;
    const double now = platform::Now();
    const double d = std::round((now - m_actualTime) * platform::kSecondsPerDay);
    if (std::fabs(d) < kJumpRecordSeconds)
    {
        if (std::fabs(m_timeJump) > kJumpRecordSeconds)
            jump = m_timeJump;
    }
    else
        jump = d;
    // Starting again from now keeps the next tick from recording the same jump a second time.
    m_actualTime = m_previousTime = now;
    m_timeJump = 0.0;
    // The jump is in seconds, while the controller takes days: 3600 becomes 1/24.
    if (std::fabs(jump) > kJumpApplySeconds)
        m_pController->OnTimeChanged(jump / platform::kSecondsPerDay);
    m_pController->EndBusy();
}

void CDalvano2xDlg::OnTimeServer(uint64_t code, int64_t lParam)
{
    const char* text = reinterpret_cast<const char*>(lParam);
    // A missing text counts as an offset of 0, as does one that does not begin with a number.
    const float offset = text ? static_cast<float>(std::atof(text)) : 0.0f;
    if (code == kTimeServerClockSet)
        ReselectAfterRanking();
    // A clock that was set and one that was already right both count as synchronised. Codes other
    // than these and the failure leave the report alone, but the controller is told of them too.
    if (code == kTimeServerClockSet || code == kTimeServerClockRight)
        m_report.SetNtpSync(1);
    else if (code == kTimeServerFailed)
        m_report.SetNtpSync(0);
    if (m_pController)
        m_pController->SetTimeSyncResult(static_cast<int>(code), offset);
}

void CDalvano2xDlg::ReselectAfterRanking()
{
    if (!m_pController)
        return;
    CTarifProvider* provider = m_pController->GetProvider();
    // Remembered first, because the refresh selects the default provider and makes it the
    // controller's. The two calls after it bring the former choice back.
    const std::string id = provider ? provider->GetId() : std::string();
    RefreshRanking(false, true);
    SelectProviderById(id, true);
    OnSelChange();
}

void CDalvano2xDlg::OnAutoConnect()
{
    KillTimer(IDT_AUTO_CONNECT);
    if (!m_pController)
        return;
    // The BTX mode knows one fixed provider. Otherwise the default connection is taken, or the
    // first usable provider if the default is not found. When none is found, OnConnect runs with
    // whatever the controller already holds.
    CTarifProvider* provider = nullptr;
    if (m_app.IsBtx())
        provider = m_tarifModel.FindProvider(kBtxProvider);
    else
    {
        provider = m_tarifModel.FindProvider(m_settings.GetDefaultConnection());
        if (!provider && !m_tarifModel.GetUsableList().empty())
            provider = m_tarifModel.GetUsableList().front();
    }
    if (provider)
    {
        // Set directly and not through the list, since the provider may have no row and the
        // selection would then fall on the first one.
        m_pController->SetProvider(provider);
        SelectProviderById(provider->GetId(), true);
    }
    OnConnect();
}

void CDalvano2xDlg::OnOnlineSecond()
{
    if (!m_pController)
        return;
    // The display runs through the connected sequence as well: it keeps the
    // controller busy for as long as the internet does not answer.
    const bool busy = m_pController->IsBusy();
    if (IsConnected())
    {
        ShowConnectedControls();
        COnlineSession& session = m_pController->GetSession();
        CTarifProvider* provider = session.GetProvider();
        const double now = platform::Now();
        // the time the line has stood, as the record and the bill give it
        const std::string time = OnlineTimeText(session.GetOnlineMs(platform::TickMs()));
        // the units the line has begun, also while a busy phase holds the billing back
        const std::string cost =
            platform::FormatC("%3.3f", session.GetCostAt(platform::TickMs()) / 100.0);
        if (m_pView)
        {
            m_pView->SetItemText(kOnlineTime, time);
            if (provider)
            {
                m_pView->SetItemText(kOnlinePrice,
                                     platform::FormatC("%.2f Ct", provider->GetPrice()));
                m_pView->SetItemText(kOnlineTakt, platform::FormatC("%3d", provider->GetTakt()));
                m_pView->SetItemText(kOnlineFee,
                                     platform::FormatC("%.2f Ct", provider->GetDialInFee()));
            }
            m_pView->SetItemText(kOnlineCost, cost);
            if (m_pView->HasTray())
                m_pView->SetTrayTip("Zeit(h):" + time + " | Kosten(EUR): " + cost + " | " +
                                    (provider ? provider->GetName() : std::string()));
        }
        if (busy)
            return;
        KillTimer(IDT_RANKING_TICK);
        // A refresh in each new minute, even when a second was skipped, so a
        // price change of the minute is billed from its start.
        if (MinuteOf(now) != m_lastRefreshMinute)
            Send(MYWM_REFRESH_RANKING, 0, 0);
        return;
    }
    if (busy)
        return;
    SetTimer(IDT_CONNECTION_WATCH, kConnectionWatchMs);
    if (m_bHungUpByProgram == 0 && m_pController->IsLineLost())
    {
        m_pController->HandleLostConnection();
        OnDisconnect();
    }
}

void CDalvano2xDlg::OnUrlOfDay()
{
    KillTimer(IDT_URL_OF_DAY);
    std::string url = m_settings.GetUrlOfDay();
    if (!url.empty())
    {
        url = CServerInfo::AddUrlParameter(url, "version=" + m_settings.GetProductVersion());
        if (m_settings.GetTracking())
            url = CServerInfo::AddUrlParameter(url, m_settings.GetDefaultKey());
    }
    if (!url.empty() && !m_app.IsCommandDriven())
        platform::OpenWebAddress(url);
    if (m_pController && m_pController->GetServerInfoFetched() && m_pView)
    {
        const std::string tip = m_settings.GetDailyTip();
        if (!tip.empty())
            m_pView->ShowInformation(tip);
    }
}

void CDalvano2xDlg::StartUpdater()
{
    const std::string folder = m_settings.GetPATH();
    if (folder.empty())
        return;
    const std::vector<std::string> argv = {platform::InstalledFilePath(folder, "TolviUpd.exe"),
                                           "-url:" + m_settings.GetAutoUpdaterUrl()};
    int pid = 0;
    platform::ChildProcess::Start(argv, folder, &pid);
}
