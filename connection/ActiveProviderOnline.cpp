#include "connection/ActiveProvider.h"

#include "connection/ClockThread.h"
#include "connection/ControllerMessages.h"
#include "connection/CostLogSink.h"
#include "connection/ReachabilityProbe.h"
#include "connection/SessionReport.h"
#include "platform/base/Clock.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProtocol.h"
#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = kSecondsPerDay * 1000.0;
constexpr uint32_t kOnlineSecondMs = 1000;
constexpr uint32_t kSecondConnectionMs = 120000;
constexpr uint32_t kRankingTickMs = 60000;
constexpr uint32_t kSessionCheckMs = 5000;
constexpr uint32_t kWaitStepMs = 100;
// The clock thread asks its servers with time-outs of its own; a thread that
// never answers counts as a failed check after this long.
constexpr uint32_t kClockResultWaitMs = 60000;
constexpr int kTimeChangeRounds = 120;
constexpr int kReachabilityAttempts = 60;
constexpr uint32_t kReachabilityPauseMs = 1000;
constexpr uint32_t kReachabilityTimeoutMs = 500;
constexpr uint32_t kClockThreadStopMs = 5000;
constexpr uint32_t kEntryRewritePauseMs = 100;
constexpr unsigned kTextLineLost = 5593;

// Whole seconds from a to b, through whole milliseconds so that a span of
// 61 s never comes out as 60.999.
int WholeSeconds(double a, double b)
{
    const double ms = std::round((b - a) * kSecondsPerDay * 1000.0);
    return static_cast<int>(std::trunc(ms / 1000.0));
}
} // namespace

// ---- busy phases and pending units ----

void CActiveProvider::SetBusy()
{
    ++m_nBusy;
}

void CActiveProvider::EndBusy()
{
    if (m_nBusy > 1)
    {
        --m_nBusy;
        return;
    }
    m_nBusy = 0;
    CalculateActualOnlineCost();
    m_nPendingUnits = 0;
}

void CActiveProvider::CalculateActualOnlineCost()
{
    // Every unit the line's time has begun, however many ticks came meanwhile:
    // a loop held up by a job or a slow window delivers a late tick once.
    if (m_session.IsMetering())
        m_session.BillDueUnits(platform::TickMs());
    m_nPendingUnits = 0;
}

void CActiveProvider::ArmBillingTimer(uint64_t now)
{
    const uint64_t next =
        std::max(m_session.NextUnitTick(),
                 m_session.LastUnitStart(now) + static_cast<uint64_t>(m_session.GetTakt()) * 1000u);
    SetMainTimer(IDT_BILLING_UNIT, static_cast<uint32_t>(next > now ? next - now : 1));
}

// ---- the kept state of the running connection ----

std::string CActiveProvider::KeptFolder() const
{
    return m_pSettings ? m_pSettings->GetPATH() : std::string();
}

void CActiveProvider::KeepConnection()
{
    if (m_kept.Save(KeptFolder()))
        DurablePoint();
}

void CActiveProvider::ForgetConnection()
{
    if (!m_bKeeping)
        return;
    m_bKeeping = false;
    CKeptConnection::Clear(KeptFolder());
    DurablePoint();
}

uint64_t CActiveProvider::LineTimeAt(uint64_t tick) const
{
    const uint64_t up = m_oLineUpTickMs ? *m_oLineUpTickMs : m_nConnectedTickMs;
    return tick > up ? tick - up : 0;
}

int CActiveProvider::CountedMinutes(const CTarifProvider& provider) const
{
    CTarifProtocol* record = nullptr;
    if (!m_pTarifModel || !provider.HasFreeMinutes() ||
        !m_pTarifModel->GetProtocolStore().Lookup(provider.GetId(), record) || !record)
        return -1;
    return record->GetOnlineMinutes();
}

// ---- the billing tick ----

void CActiveProvider::WriteSegment(const CCostSegment& segment)
{
    if (m_pCostLog)
        m_pCostLog->WriteSegment(segment);
}

void CActiveProvider::BillingTick()
{
    if (!m_session.IsMetering() || !IsConnected())
        return;
    const uint64_t now = platform::TickMs();
    if (IsBusy())
    {
        AddPendingUnit();
        ArmBillingTimer(now);
        return;
    }
    // A tick that comes before the next unit is due (a timer a little early)
    // only waits for it.
    if (m_session.DueUnits(now) <= m_session.GetSegment().units)
    {
        ArmBillingTimer(now);
        return;
    }
    CTarifProvider* provider = m_session.GetProvider();
    if (provider && m_session.TarifChanged(*provider))
    {
        // The new tariff starts with the unit that began last: the units
        // before it are the old segment's, whenever this tick came.
        const uint64_t change = m_session.LastUnitStart(now);
        const double at = platform::Now() - static_cast<double>(now - change) / kMsPerDay;
        if (change > m_session.GetSegmentTick())
            m_session.BillDueUnits(change - 1);
        const CCostSegment closed = m_session.CloseSegment(at, change);
        // Kept before the record is written: a start after a kill between
        // the two finds the record missing and writes it.
        if (m_bKeeping)
        {
            ++m_kept.segments;
            m_kept.segmentEndMs = LineTimeAt(change);
            m_kept.segmentEnd = at;
            m_kept.records = {closed};
            KeepConnection();
        }
        WriteSegment(closed);
        DurablePoint();
        m_session.OpenNextSegment(*provider, at, change);
    }
    m_session.BillDueUnits(now);
    ArmBillingTimer(now);
}

// ---- the clock thread ----

bool CActiveProvider::StartTimeServerThread(platform::Window* owner)
{
    if (!m_pClockFactory)
        return false;
    m_pTimeThread =
        m_pClockFactory->Create(owner, m_pSettings ? m_pSettings->GetPATH() : std::string());
    if (!m_pTimeThread || !m_pTimeThread->Start())
    {
        m_pTimeThread.reset();
        return false;
    }
    return true;
}

void CActiveProvider::StopTimeServerThread()
{
    if (!m_pTimeThread)
        return;
    m_pTimeThread->Stop(kClockThreadStopMs);
    m_pTimeThread.reset();
}

void CActiveProvider::SetTimeSyncResult(int code, float offsetSeconds)
{
    m_nSyncResult = code;
    m_fClockOffset = offsetSeconds;
}

bool CActiveProvider::AwaitClockResult()
{
    for (uint32_t waited = 0; m_nSyncResult == 0 && IsConnected(); waited += kWaitStepMs)
    {
        if (waited >= kClockResultWaitMs)
        {
            SetTimeSyncResult(kSyncFailed, 0.0f);
            if (m_pReport)
                m_pReport->SetNtpSync(0);
            break;
        }
        PumpMessages();
        Wait(kWaitStepMs);
        if (SequenceInterrupted())
        {
            StopTimeServerThread();
            EndBusy();
            return false;
        }
    }
    StopTimeServerThread();
    if (!IsConnected() || SequenceInterrupted())
    {
        EndBusy();
        return false;
    }
    return true;
}

// ---- the connected sequence ----

void CActiveProvider::OnConnected()
{
    m_bDialling = false;
    m_bEndSequence = false;
    if (!IsConnected() || !m_pProvider)
        return;
    struct SequenceMark
    {
        bool& running;
        explicit SequenceMark(bool& flag) : running(flag) { running = true; }
        ~SequenceMark() { running = false; }
    } mark(m_bInSequence);
    CTarifProvider* provider = m_pProvider;
    const double start = platform::Now();
    m_nConnectedTickMs = platform::TickMs();
    m_nLineEndTickMs = 0;
    m_nLineSeenTickMs = m_nConnectedTickMs;
    // The service counts the line's time from its own connect: that moment
    // on this clock places a drop the service records.
    uint64_t stood = 0;
    m_oLineUpTickMs.reset();
    if (m_session.GetLineStoodMs(m_session.GetRasConnHandle(), stood) &&
        stood <= m_nConnectedTickMs)
        m_oLineUpTickMs = m_nConnectedTickMs - stood;
    m_session.Reset();
    m_session.OpenFirstSegment(*provider, start, m_nConnectedTickMs);

    SetMainTimer(IDT_ONLINE_SECOND, kOnlineSecondMs);
    BillingTick(); // the first unit, at the start of the connection; arms the timer
    SetMainTimer(IDT_SECOND_CONNECTION, kSecondConnectionMs);
    if (m_pTarifModel)
    {
        m_pTarifModel->CountCall(provider);
        m_pTarifModel->StartOnlineTime(provider);
    }
    m_kept = CKeptConnection{};
    m_kept.line = m_session.GetRasConnHandle();
    m_kept.providerId = provider->GetId();
    m_kept.baseMinutes = CountedMinutes(*provider);
    m_bKeeping = m_kept.line != 0;
    if (m_bKeeping)
        KeepConnection();

    SetBusy();
    m_bTimeChanged = 0;
    m_nSyncResult = 0;
    if (!StartTimeServerThread(m_pMainDlg))
    {
        SetTimeSyncResult(kSyncFailed, 0.0f);
        if (m_pReport)
            m_pReport->SetNtpSync(0);
    }
    else
        m_pTimeThread->RequestSync();
    if (!AwaitClockResult())
        return;

    if (m_nSyncResult == kSyncClockSet)
        for (int round = 0; round < kTimeChangeRounds && !m_bTimeChanged && IsConnected() &&
                            !SequenceInterrupted();
             ++round)
        {
            PumpMessages();
            Wait(kWaitStepMs);
        }
    const double corrected = start + std::trunc(m_fClockOffset) / kSecondsPerDay;
    ApplyClockOffset(WholeSeconds(corrected, platform::Now()), corrected);

    KillMainTimer(IDT_SESSION_CHECK);
    SetMainTimer(IDT_SESSION_CHECK, kSessionCheckMs);

    for (int attempt = 0; attempt < kReachabilityAttempts && IsConnected() && !CheckConnection();
         ++attempt)
    {
        PumpMessages();
        Wait(kReachabilityPauseMs);
        if (SequenceInterrupted())
        {
            EndBusy();
            return;
        }
    }
    if (m_pReport)
        m_pReport->SendLastConnectionData();
    EndBusy();
    m_nSyncResult = 0;
    if (!SequenceInterrupted())
        RunOnlineJobs();
}

void CActiveProvider::ApplyClockOffset(int seconds, double start)
{
    if (std::fabs(m_fClockOffset) > 0.001f && m_nSyncResult == kSyncClockSet && m_bTimeChanged)
    {
        // The units counted so far are part of the recomputed cost.
        m_session.RecalculateCost(seconds);
        m_nPendingUnits = 0;
        m_session.ReplaceConnectionStart(start);
        if (m_pReport)
        {
            const CCostSegment segment = m_session.GetSegment();
            m_pReport->ReplaceTarifData(segment.price, segment.dialInFee, segment.takt);
        }
        if (m_pTarifModel)
            m_pTarifModel->StartOnlineTime(m_session.GetProvider());
        if (platform::MessageLoop* loop = platform::GetLoop(); loop && m_pMainDlg)
            loop->Send(m_pMainDlg, MYWM_INIT_TIME_TIMER, 0,
                       static_cast<int64_t>(reinterpret_cast<intptr_t>(&start)));
    }
    m_fClockOffset = 0.0f;
}

void CActiveProvider::VerifyStartTime()
{
    if (!IsConnected())
        return;
    SetBusy();
    // The start as the wall clock shows it now, from the time the line has
    // stood: however long the clock check took, only a clock change that no
    // one applied to the times makes them drift, and then the whole time is
    // billed, not just the check's five seconds.
    const uint64_t stoodMs = platform::TickMs() - m_nConnectedTickMs;
    const double start = platform::Now() - static_cast<double>(stoodMs) / (kSecondsPerDay * 1000.0);
    if (m_session.AdjustTimes(start) == 1)
    {
        // a second the line has begun is billed as the running meter bills it
        m_session.RecalculateCost(static_cast<int>((stoodMs + 999) / 1000));
        m_nPendingUnits = 0;
        if (m_pReport)
            m_pReport->AdjustTarifDataSecond();
    }
    EndBusy();
}

void CActiveProvider::OnTimeChanged(double d)
{
    if (IsConnected())
        m_session.AdjustTimeChanged(d);
}

// ---- reachability, second connection, lost line ----

bool CActiveProvider::CheckConnection()
{
    if (!IsConnected())
        return false;
    const platform::ServerEndpoint server = CSettings::GetServer(platform::servers::kReachability);
    return CReachabilityProbe::Connect(server.host, server.port, kReachabilityTimeoutMs);
}

bool CActiveProvider::HasSecondConnection()
{
    return m_session.EnumConnections() == 0 && m_session.GetConnectionCount() != 0xFFFFFFFFu &&
           m_session.GetConnectionCount() > 1;
}

bool CActiveProvider::IsLineLost()
{
    return m_session.IsMetering() && !IsConnected();
}

void CActiveProvider::HandleLostConnection()
{
    m_strEntryName = kProductEntryName;
    SetConnectionLost(true);
    HangUp();
    if (m_pSettings && m_pSettings->GetProviderTyp())
        platform::AskUser(platform::ProgramString(kTextLineLost), "Warnung",
                          platform::PromptButtons::Ok, platform::PromptIcon::Warning, m_pMainDlg,
                          true);
}

uint64_t CActiveProvider::LineEndTick(uint64_t now)
{
    if (IsConnected())
        return now;
    // Both are moments the line still stood: it was seen up, and the
    // service's time of the line runs to its drop.
    uint64_t end = m_nLineSeenTickMs;
    uint64_t stood = 0;
    if (m_oLineUpTickMs && m_session.GetLineStoodMs(m_session.GetRasConnHandle(), stood))
        end = std::max(end, *m_oLineUpTickMs + stood);
    return std::min(end, now);
}

// ---- hang-up ----

bool CActiveProvider::HangUp()
{
    m_bDialling = false;
    KillMainTimer(IDT_SESSION_CHECK);
    SetBusy();
    if (m_bOwnEntryCustomDialOff)
    {
        RewriteOwnEntry(true);
        Wait(kEntryRewritePauseMs);
    }
    // The connection ends where its line ended: at this hang-up, or where it
    // went down before, however late that was seen.
    const uint64_t now = platform::TickMs();
    const uint64_t endTick = m_nLineEndTickMs != 0    ? m_nLineEndTickMs
                             : m_session.IsMetering() ? LineEndTick(now)
                                                      : now;
    const double end = platform::Now() - static_cast<double>(now - endTick) / kMsPerDay;
    m_nLineEndTickMs = 0;
    if (m_session.HangUp() != 0 && m_bAfterDll && m_session.EnumConnections() == 0)
    {
        // Windows dialled the product's entry for the dial-up library: end that line.
        CONNECTION_DATA data;
        for (uint32_t i = 0; i < m_session.GetConnectionCount(); ++i)
            if (m_session.GetConnectionData(&data, i) == 0 &&
                std::strcmp(data.szEntryName, kProductEntryName) == 0)
            {
                m_session.HangUp(data.hRasConn);
                break;
            }
    }
    m_strEntryName = kProductEntryName;
    if (m_bOwnEntryCustomDialOff)
    {
        RewriteOwnEntry(false);
        m_bOwnEntryCustomDialOff = false;
    }
    if (m_session.IsMetering())
    {
        // Every unit the line began up to the hang-up belongs to the connection.
        m_session.BillDueUnits(endTick);
        m_nPendingUnits = 0;
        if (m_pTarifModel)
            m_pTarifModel->StopOnlineTime(m_session.GetProvider());
        WriteSegment(m_session.CloseSegment(end, endTick));
        DurablePoint();
        ForgetConnection();
        if (m_pReport)
            m_pReport->SaveConnectionData();
        for (uint32_t timer : {IDT_ONLINE_SECOND, IDT_BILLING_UNIT, IDT_MAIL_POLL, IDT_MAIL_RESULT,
                               IDT_SECOND_CONNECTION})
            KillMainTimer(timer);
        SetMainTimer(IDT_RANKING_TICK, kRankingTickMs);
        m_session.SetProvider(nullptr);
        m_session.Reset();
    }
    EndBusy();
    return true;
}
