/*
 * Keeps the running bill of one dial-up connection. Opening the first segment copies the
 * provider's tariff and sets the cost to the dial-in fee. Units then follow from how long the line
 * has stood by its tick count, so a late call catches up on what was missed. On a tariff change
 * the caller closes the segment and opens the next, which continues the same cost. Local
 * date-times are kept beside the ticks and passed on to the report.
 */
#include "connection/OnlineSession.h"

#include "connection/SessionReport.h"
#include "platform/base/Clock.h"
#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double kSecond = 1.0 / 86400.0;
// A remainder up to this part of a unit counts as none.
constexpr double kUnitTolerance = 0.0001;
// A price change of 0.001 cent or more opens a segment (in steps of 0.0001).
constexpr long long kSegmentPriceSteps = 10;
} // namespace

COnlineSession::COnlineSession(CSessionReport* report) : m_pReport(report)
{
    Reset();
}

COnlineSession::~COnlineSession() = default;

void COnlineSession::Reset()
{
    std::lock_guard lock(m_csLock);
    m_dateConStart = m_dateSegEnd = platform::Now();
    m_segment = CCostSegment{};
    m_segment.start = m_dateConStart;
    m_dCost = 0.0;
    m_nLogTag = 0;
    m_bMetering = false;
    m_nSegmentTickMs = 0;
    m_nConnectionTickMs = 0;
}

long long COnlineSession::PriceSteps(float price)
{
    return std::llround(static_cast<double>(price) * 10000.0);
}

// Against 1.5 cents, 1.501 is 15010 to 15000 steps and differs by the 10 needed; 1.5009 is 9 steps
// off and counts as the same price.
bool COnlineSession::PricesDiffer(float a, float b)
{
    return std::llabs(PriceSteps(a) - PriceSteps(b)) >= kSegmentPriceSteps;
}

double COnlineSession::UnitCost(const CCostSegment& segment)
{
    return EffectiveTakt(segment.takt) / 60.0 * static_cast<double>(segment.price);
}

// The division drops the interval under way and the + 1 bills it: at takt 60, 59999 ms give 1 unit
// and 60000 ms give 2.
long COnlineSession::UnitsBegun(uint64_t stoodMs, int takt)
{
    return static_cast<long>(stoodMs / (static_cast<uint64_t>(EffectiveTakt(takt)) * 1000u)) + 1;
}

CCostSegment COnlineSession::TarifSegment(const CTarifProvider& provider, bool continued)
{
    CCostSegment segment;
    segment.providerId = provider.GetId();
    segment.providerName = provider.GetName();
    segment.phoneNumber = provider.GetPhoneNumber();
    segment.price = provider.GetPrice();
    segment.takt = EffectiveTakt(provider.GetTakt());
    segment.dialInFee = continued ? 0.0f : provider.GetDialInFee();
    segment.continued = continued;
    return segment;
}

// The caller holds the lock. The whole segment is replaced, so its units start again from none and
// only the start time is carried over.
void COnlineSession::TakeTarif(CTarifProvider& provider, bool continued)
{
    const double start = m_segment.start;
    m_segment = TarifSegment(provider, continued);
    m_segment.start = start;
}

// The lock ends before the report is fed, because ReportTarif takes it again through GetSegment
// and the mutex is not recursive. No unit is billed here: the first is due from tickMs on and
// comes with the next BillDueUnits.
void COnlineSession::OpenFirstSegment(CTarifProvider& provider, double t, uint64_t tickMs)
{
    {
        std::lock_guard lock(m_csLock);
        TakeTarif(provider, false);
        m_dCost = m_segment.dialInFee;
        m_bMetering = true;
        m_nSegmentTickMs = m_nConnectionTickMs = tickMs;
    }
    SetConnectionStart(t);
    SetProvider(&provider);
    ReportTarif();
}

// Bills nothing itself: the returned copy carries the units counted so far, so they have to be
// billed before the call.
CCostSegment COnlineSession::CloseSegment(double t, uint64_t tickMs)
{
    SetEndTime(t);
    std::lock_guard lock(m_csLock);
    CCostSegment closed = m_segment;
    closed.end = t;
    closed.stoodMs =
        static_cast<int64_t>(tickMs > m_nSegmentTickMs ? tickMs - m_nSegmentTickMs : 0);
    return closed;
}

// The start is set first because TakeTarif carries it over. The connection's own tick stays, so
// the online time runs on across segments.
void COnlineSession::OpenNextSegment(CTarifProvider& provider, double t, uint64_t tickMs)
{
    SetSegmentStart(t);
    {
        std::lock_guard lock(m_csLock);
        TakeTarif(provider, true);
        m_nSegmentTickMs = tickMs;
    }
    ReportTarif();
}

void COnlineSession::ReportTarif()
{
    const CCostSegment segment = GetSegment();
    if (m_pReport)
        m_pReport->AddTarifData(segment.price, segment.dialInFee, segment.takt);
}

CCostSegment COnlineSession::GetSegment() const
{
    std::lock_guard lock(m_csLock);
    return m_segment;
}

// The stored takt has been through EffectiveTakt, so the provider's must be too: 0 against a
// stored 1 is no change. The dial-in fee is not compared.
bool COnlineSession::TarifChanged(const CTarifProvider& provider) const
{
    std::lock_guard lock(m_csLock);
    return PricesDiffer(m_segment.price, provider.GetPrice()) ||
           EffectiveTakt(provider.GetTakt()) != m_segment.takt;
}

void COnlineSession::SetConnectionStart(double t)
{
    m_dateConStart = t;
    SetSegmentStart(t);
}

void COnlineSession::ReplaceConnectionStart(double t)
{
    m_dateConStart = t;
    ReplaceSegmentStart(t);
}

void COnlineSession::SetSegmentStart(double t)
{
    m_segment.start = t;
    if (m_pReport)
        m_pReport->AddStartTime(t);
}

void COnlineSession::ReplaceSegmentStart(double t)
{
    m_segment.start = t;
    if (m_pReport)
        m_pReport->SetStartTime(t);
}

void COnlineSession::SetEndTime(double t)
{
    m_dateSegEnd = t;
    if (m_pReport)
        m_pReport->AddEndTime(t);
}

// With null the report keeps the provider it was last given and the segment its tariff values, so
// billing can go on; the observer is told either way.
void COnlineSession::SetProvider(CTarifProvider* provider)
{
    m_pProvider = provider;
    if (provider && m_pReport)
        m_pReport->SetTarif(provider->GetId(), provider->GetName());
    if (m_onProvider)
        m_onProvider();
}

float COnlineSession::GetPricePerMinute() const
{
    std::lock_guard lock(m_csLock);
    return m_segment.price;
}

int COnlineSession::GetTakt() const
{
    std::lock_guard lock(m_csLock);
    return m_segment.takt;
}

double COnlineSession::GetCost() const
{
    std::lock_guard lock(m_csLock);
    return m_dCost;
}

double COnlineSession::AddBillingUnit()
{
    std::lock_guard lock(m_csLock);
    if (!m_bMetering)
        return m_dCost;
    m_dCost += UnitCost(m_segment);
    ++m_segment.units;
    return m_dCost;
}

// The caller holds the lock. A tick before the segment's start counts as no time stood, which
// still makes one unit.
long COnlineSession::DueUnitsLocked(uint64_t tickMs) const
{
    if (!m_bMetering)
        return 0;
    return UnitsBegun(tickMs > m_nSegmentTickMs ? tickMs - m_nSegmentTickMs : 0, m_segment.takt);
}

long COnlineSession::DueUnits(uint64_t tickMs) const
{
    std::lock_guard lock(m_csLock);
    return DueUnitsLocked(tickMs);
}

// A second call at the same tick adds nothing, and a lower due count takes no unit back. With 1
// unit billed and 4 due, three are added.
double COnlineSession::BillDueUnits(uint64_t tickMs)
{
    std::lock_guard lock(m_csLock);
    const long due = DueUnitsLocked(tickMs);
    if (due > m_segment.units)
    {
        m_dCost += static_cast<double>(due - m_segment.units) * UnitCost(m_segment);
        m_segment.units = due;
    }
    return m_dCost;
}

double COnlineSession::GetCostAt(uint64_t tickMs) const
{
    std::lock_guard lock(m_csLock);
    const long due = DueUnitsLocked(tickMs);
    return due > m_segment.units
               ? m_dCost + static_cast<double>(due - m_segment.units) * UnitCost(m_segment)
               : m_dCost;
}

// The first unit begins at the segment's start, so with 3 units of 90 s billed the next falls due
// 270 s after it.
uint64_t COnlineSession::NextUnitTick() const
{
    std::lock_guard lock(m_csLock);
    return m_nSegmentTickMs + static_cast<uint64_t>(std::max<long>(m_segment.units, 0)) * TaktMs();
}

// At takt 90 and 300 s, 4 units have begun, so the last one began 3 intervals in, at 270 s.
uint64_t COnlineSession::LastUnitStart(uint64_t tickMs) const
{
    std::lock_guard lock(m_csLock);
    const long due = DueUnitsLocked(tickMs);
    return m_nSegmentTickMs + static_cast<uint64_t>(due > 0 ? due - 1 : 0) * TaktMs();
}

// Sets units and cost afresh instead of adding to them. At takt 60, 60 s give 1 unit, 61 s give 2,
// and 0 s leave just the fee. The segment's tick stays, so BillDueUnits still adds a unit begun
// beyond that count.
void COnlineSession::RecalculateCost(int seconds)
{
    if (seconds < 0 || !m_pProvider || !m_bMetering)
        return;
    std::lock_guard lock(m_csLock);
    if (m_segment.continued)
        return;
    TakeTarif(*m_pProvider, false);
    const double q = static_cast<double>(seconds) / m_segment.takt;
    const long n = static_cast<long>(std::trunc(q));
    m_segment.units = q - static_cast<double>(n) <= kUnitTolerance ? n : n + 1;
    m_dCost = m_segment.dialInFee + static_cast<double>(m_segment.units) * UnitCost(m_segment);
}

bool COnlineSession::GetLineStoodMs(DvRasConn conn, uint64_t& stoodMs)
{
    if (conn == 0 || !InitCheck(&m_pRasGetConnectionStatistics))
        return false;
    DvRasStatistics stats;
    std::memset(&stats, 0, sizeof stats);
    stats.size = DVRAS_SIZE_STATISTICS;
    if (m_pRasGetConnectionStatistics(conn, &stats) != 0)
        return false;
    stoodMs = stats.connectDurationMs;
    return true;
}

bool COnlineSession::IsLineConnected(DvRasConn conn)
{
    if (conn == 0 || !InitCheck(&m_pRasGetConnectStatus))
        return false;
    DvRasConnStatus status;
    std::memset(&status, 0, sizeof status);
    status.size = DVRAS_SIZE_CONN_STATUS;
    return m_pRasGetConnectStatus(conn, &status) == 0 && status.state == DVRAS_STATE_CONNECTED;
}

int COnlineSession::AdjustTimes(double t)
{
    if (!m_pReport)
        return 0;
    const int result = m_pReport->AdjustTimes(t);
    if (result == 0)
        return 0;
    if (result == 2)
        m_dateSegEnd = t + 5 * kSecond;
    m_dateConStart = t;
    m_segment.start = t;
    return 1;
}

// The ticks are not touched, so a clock jump shifts the recorded times but makes no unit fall due
// earlier or later.
void COnlineSession::AdjustTimeChanged(double d)
{
    // The meter's own times move whether or not a report listens.
    m_dateConStart += d;
    m_segment.start += d;
    if (m_pReport)
        m_pReport->AdjustTimeChanged(d);
}
