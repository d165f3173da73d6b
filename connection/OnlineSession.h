#pragma once
#include "connection/CostSegment.h"
#include "platform/base/Clock.h"
#include "rasdial/UT_RAS.h"
#include "tariffs/TarifSessionLink.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

class CSessionReport;
class CTarifProvider;

// The meter of the connection being dialled or held, and at the same time
// the dial-up object that dials and hangs it up. It bills the connection in
// segments of constant tariff: each segment keeps the values it started with
// (price, billing interval, dial-in fee, provider id, name and number), so a
// tariff change or a tariff reload while online never changes what a
// segment's units cost, and the segments of a connection sum to the meter.
class COnlineSession : public CUT_RAS, public CTarifSessionLink
{
  public:
    // The report is borrowed and may be null.
    explicit COnlineSession(CSessionReport* report);
    ~COnlineSession() override;

    // Clears times, price, cost and marks; provider, dialled number and the
    // report link stay.
    void Reset();

    // Opens the connection's first segment at t with the provider's current
    // tariff: the cost becomes its dial-in fee. tickMs is the line's own
    // (monotonic) time at t: the segment's units fall due from it.
    void OpenFirstSegment(CTarifProvider& provider, double t, uint64_t tickMs);
    void OpenFirstSegment(CTarifProvider& provider, double t)
    {
        OpenFirstSegment(provider, t, platform::TickMs());
    }
    // Ends the current segment at t, the line's time tickMs, and returns it
    // as it was billed, with the time the line stood in it.
    CCostSegment CloseSegment(double t, uint64_t tickMs);
    CCostSegment CloseSegment(double t) { return CloseSegment(t, platform::TickMs()); }
    // Opens a segment at t (the line's time tickMs) that continues the
    // connection with the provider's current tariff and no dial-in fee; the
    // cost so far stays.
    void OpenNextSegment(CTarifProvider& provider, double t, uint64_t tickMs);
    void OpenNextSegment(CTarifProvider& provider, double t)
    {
        OpenNextSegment(provider, t, platform::TickMs());
    }
    // Whether a segment is open (from the first segment until the reset).
    bool IsMetering() const { return m_bMetering; }
    // The open segment as billed so far (end = the last end time).
    CCostSegment GetSegment() const;
    // Whether the provider's current tariff differs from the open segment's
    // in price (by 0.001 cent or more) or in billing interval.
    bool TarifChanged(const CTarifProvider& provider) const;

    void SetConnectionStart(double t);
    void ReplaceConnectionStart(double t);
    void SetSegmentStart(double t);
    void ReplaceSegmentStart(double t);
    double GetSegmentStart() const { return m_segment.start; }
    void SetEndTime(double t);
    double GetEndTime() const { return m_dateSegEnd; }
    double GetConnectionStart() const { return m_dateConStart; }
    // t minus the connection start, in days.
    double GetOnlineSpan(double t) const { return t - m_dateConStart; }
    // How long the line has stood at its time tickMs, as the units count it;
    // the local times may jump (summer time).
    uint64_t GetOnlineMs(uint64_t tickMs) const
    {
        return m_bMetering && tickMs > m_nConnectionTickMs ? tickMs - m_nConnectionTickMs : 0;
    }

    // CTarifSessionLink: the billed provider; the tariff engine re-points it
    // after a reload. Its tariff values are not taken over here.
    CTarifProvider* GetProvider() const override { return m_pProvider; }
    void SetProvider(CTarifProvider* provider) override;
    // Called after every change of the provider pointer.
    void SetProviderObserver(std::function<void()> observer) { m_onProvider = std::move(observer); }

    float GetPricePerMinute() const;
    int GetTakt() const;
    // Cents: dial-in fee plus the billing units added so far.
    double GetCost() const;
    // Adds one unit of the open segment at its own price and returns the cost.
    double AddBillingUnit();

    // The units of the open segment that have begun by the line's time
    // tickMs: one at its start and one at each billing interval since, so a
    // unit counts from its first millisecond. The units come from the line's
    // time, not from the ticks of a timer, which a busy loop delays or drops.
    long DueUnits(uint64_t tickMs) const;
    // Adds every unit due by tickMs that is not billed yet; returns the cost.
    double BillDueUnits(uint64_t tickMs);
    // The cost with the units due by tickMs, whether or not they are billed
    // yet: what the running display shows.
    double GetCostAt(uint64_t tickMs) const;
    // The line's time at which the first unit not billed yet falls due.
    uint64_t NextUnitTick() const;
    // The line's time at which the open segment's last begun unit began:
    // where a tariff change seen at tickMs takes effect.
    uint64_t LastUnitStart(uint64_t tickMs) const;
    uint64_t GetSegmentTick() const { return m_nSegmentTickMs; }
    // Replaces the cost by what s whole seconds of connection cost at the
    // provider's current tariff (started units billed). Only while the first
    // segment is open: the lines of closed segments are written already.
    void RecalculateCost(int seconds);

    bool IsContinued() const { return m_segment.continued; }
    int GetLogTag() const { return m_nLogTag; }
    void SetDialledNumber(const std::string& number) { m_strDialledNumber = number; }
    const std::string& GetDialledNumber() const { return m_strDialledNumber; }

    // How long a line has stood connected as the dial-up service counts it:
    // up to now, or, for a line that went down, up to that moment. False
    // when the service cannot tell.
    bool GetLineStoodMs(DvRasConn conn, uint64_t& stoodMs);
    // Whether the service shows that line connected.
    bool IsLineConnected(DvRasConn conn);

    // Re-anchors the times at t when the report's times drifted; 1 when it did.
    int AdjustTimes(double t);
    // Moves the session's times by a clock jump of d days.
    void AdjustTimeChanged(double d);

    // A billing interval of 0 or less counts as one second.
    static int EffectiveTakt(int takt) { return takt > 0 ? takt : 1; }
    // Prices compared in steps of 0.0001 cent, so that the float forms of
    // two prices a thousandth apart never come out as less.
    static long long PriceSteps(float price);
    static bool PricesDiffer(float a, float b);
    // Cents of one unit of the segment.
    static double UnitCost(const CCostSegment& segment);
    // The units a line at takt seconds has begun when it has stood stoodMs:
    // one at its start and one at each billing interval since.
    static long UnitsBegun(uint64_t stoodMs, int takt);
    // A segment at the provider's current tariff, with no units and no times.
    static CCostSegment TarifSegment(const CTarifProvider& provider, bool continued);

  private:
    void TakeTarif(CTarifProvider& provider, bool continued);
    long DueUnitsLocked(uint64_t tickMs) const;
    uint64_t TaktMs() const { return static_cast<uint64_t>(m_segment.takt) * 1000u; }
    // The open segment's tariff values to the report.
    void ReportTarif();

    CCostSegment m_segment; // start, price, takt, fee, continuation, units, provider
    CTarifProvider* m_pProvider = nullptr;
    double m_dCost = 0.0;
    double m_dateSegEnd = 0.0;
    double m_dateConStart = 0.0;
    std::string m_strDialledNumber;
    CSessionReport* m_pReport = nullptr;
    int m_nLogTag = 0;
    bool m_bMetering = false;
    uint64_t m_nSegmentTickMs = 0;    // the line's time at the open segment's start
    uint64_t m_nConnectionTickMs = 0; // and at the connection's
    std::function<void()> m_onProvider;
    mutable std::mutex m_csLock; // price, cost and units
};
