// The line a killed or crashed run left standing on the product's entry: the
// start-up check ends it, enters the time it stood in the cost log and the
// usage counters, and tells the user.
#include "connection/ActiveProvider.h"

#include "connection/ControllerMessages.h"
#include "connection/CostLogSink.h"
#include "connection/DialerProtectionCheck.h"
#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/Numbers.h"
#include "platform/sys/Process.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "tariffs/HolidayList.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifMoment.h"
#include "tariffs/TarifProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kMsPerDay = 86400000.0;
constexpr const char* kTextLeftoverEnded =
    "Eine Verbindung aus dem letzten Lauf von Dalvano bestand noch.\nSie wurde jetzt getrennt "
    "und in das Kostenprotokoll eingetragen.\n\n"
    "Tarif: %s\nRufnummer: %s\nBeginn: %s %s\nDauer: %s\nKosten: %.3f EUR";

std::vector<DvRasConnection> ListedLines(COnlineSession& session)
{
    std::vector<DvRasConnection> lines;
    const uint32_t count = session.GetConnectionCount();
    for (uint32_t i = 0; count != 0xFFFFFFFFu && i < count; ++i)
    {
        DvRasConnection line;
        if (session.GetConnection(&line, i) == 0)
            lines.push_back(line);
    }
    return lines;
}

std::string DurationText(double start, double end)
{
    const long long total = std::max(0LL, std::llround((end - start) * 86400.0));
    return platform::FormatC("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}
} // namespace

bool CActiveProvider::IsUnheldOwnLine(const DvRasConnection& line)
{
    if (std::strcmp(line.entryName, kProductEntryName) != 0 || line.handle == 0 ||
        line.handle == m_session.GetRasConnHandle() || line.ownerProcess <= 0)
        return false;
    // The process that dialled it holds it while it runs, a program of
    // another user as well. This process has dialled nothing before its
    // start-up check: a line it seems to own is of an earlier process that
    // had the same number.
    return line.ownerProcess == static_cast<int32_t>(::getpid()) ||
           !platform::Process::IsRunning(line.ownerProcess);
}

bool CActiveProvider::AwaitsStartUpCheck(DvRasConn conn)
{
    if (m_bLeftoversEnded)
        return false;
    for (const DvRasConnection& line : ListedLines(m_session))
        if (line.handle == conn)
            return IsUnheldOwnLine(line);
    return false;
}

CTarifProvider* CActiveProvider::ProviderDialledAs(DvRasConn conn)
{
    CEntryNumber line;
    if (!m_pTarifModel || !CDialerProtectionCheck::ReadLineNumber(m_session, conn, line) ||
        !line.readable)
        return nullptr;
    // Exactly as the program dials a provider through its entry: behind its
    // dial prefix, or without one. A longer number that merely ends in a
    // provider's is no dial of the program.
    const std::string digits = KeepDigits(line.local);
    const std::string prefix =
        m_pSettings
            ? KeepDigits(CDialerProtectionCheck::DialPrefixOf(m_pSettings->GetDefaultDialString()))
            : std::string();
    for (CTarifProvider* provider : m_pTarifModel->GetProviderList())
    {
        const std::string number = KeepDigits(provider->GetPhoneNumber());
        if (!number.empty() && (digits == number || digits == prefix + number))
            return provider;
    }
    return nullptr;
}

CCostSegment CActiveProvider::TarifAt(CTarifProvider& provider, double when, int onlineMinutes)
{
    const bool holiday = m_pTarifModel && m_pTarifModel->GetHolidays().IsHoliday(std::floor(when));
    if (onlineMinutes >= 0)
        provider.SetOnlineMinutes(onlineMinutes);
    provider.EvaluateNow(CTarifMoment(holiday, when));
    return COnlineSession::TarifSegment(provider, false);
}

std::vector<CCostSegment> CActiveProvider::BillLineTime(CTarifProvider& provider, uint64_t restMs,
                                                        uint64_t stoodMs, double start,
                                                        bool continued, int minutes)
{
    const int minutesNow = provider.GetOnlineMinutes();
    const auto localAt = [&](uint64_t ms)
    { return start + static_cast<double>(ms - restMs) / kMsPerDay; };
    // The free minutes left at a moment: the counter as the running
    // accounting would have it, a minute for each minute the line stood.
    const auto minutesAt = [&](uint64_t ms)
    { return minutes < 0 ? -1 : minutes + static_cast<int>(ms / 60000u); };
    // No rule looks finer than a minute of the clock and of the counter:
    // the tariff is evaluated once for each pair.
    long long evaluatedMinute = -1;
    int evaluatedCount = -2;
    CCostSegment tarif;
    const auto tarifAt = [&](uint64_t ms)
    {
        const long long minute = static_cast<long long>(std::floor(localAt(ms) * 1440.0 + 1e-7));
        if (minute != evaluatedMinute || minutesAt(ms) != evaluatedCount)
        {
            tarif = TarifAt(provider, localAt(ms), minutesAt(ms));
            evaluatedMinute = minute;
            evaluatedCount = minutesAt(ms);
        }
        return tarif;
    };

    // As the meter bills: a unit at the start of each billing interval of
    // the line's time; a change of price or interval takes effect with the
    // first unit that begins after it, and the next segment's units begin
    // there.
    std::vector<CCostSegment> records;
    CCostSegment segment = tarifAt(restMs);
    if (continued)
    {
        segment.continued = true;
        segment.dialInFee = 0.0f;
    }
    segment.start = localAt(restMs);
    uint64_t segmentMs = restMs;
    for (uint64_t unit = restMs; unit <= stoodMs;
         unit += static_cast<uint64_t>(COnlineSession::EffectiveTakt(segment.takt)) * 1000u)
    {
        if (unit != segmentMs)
        {
            const CCostSegment now = tarifAt(unit);
            if (COnlineSession::PricesDiffer(now.price, segment.price) || now.takt != segment.takt)
            {
                segment.end = localAt(unit);
                segment.stoodMs = static_cast<int64_t>(unit - segmentMs);
                records.push_back(segment);
                segment = now;
                segment.continued = true;
                segment.dialInFee = 0.0f;
                segment.start = localAt(unit);
                segment.units = 0;
                segmentMs = unit;
            }
        }
        ++segment.units;
    }
    segment.end = localAt(stoodMs);
    segment.stoodMs = static_cast<int64_t>(stoodMs - segmentMs);
    records.push_back(segment);

    // its values of now again
    if (minutes >= 0)
        provider.SetOnlineMinutes(minutesNow);
    const double now = platform::Now();
    const bool holiday = m_pTarifModel && m_pTarifModel->GetHolidays().IsHoliday(std::floor(now));
    provider.EvaluateNow(CTarifMoment(holiday, now));
    return records;
}

bool CActiveProvider::WriteMissingRecords(const std::vector<CCostSegment>& records)
{
    bool written = true;
    for (const CCostSegment& record : records)
        if (m_pCostLog && !m_pCostLog->HasSegment(record))
        {
            written = m_pCostLog->WriteSegment(record) && written;
            DurablePoint();
        }
    return written;
}

void CActiveProvider::CountUpTo(CTarifProvider* provider, int countTo)
{
    if (!provider || countTo < 0 || !m_pTarifModel)
        return;
    const int counted = CountedMinutes(*provider);
    if (counted < 0 || counted >= countTo)
        return;
    m_pTarifModel->CountOnlineTime(provider, (countTo - counted) * 60);
    DurablePoint();
}

std::optional<std::vector<CCostSegment>>
CActiveProvider::EndLeftoverLine(DvRasConn conn, CTarifProvider& provider,
                                 const CKeptConnection* kept)
{
    const std::string folder = KeptFolder();
    CKeptConnection bill;
    if (kept && kept->phase == CKeptConnection::Phase::Billed)
        bill = *kept; // billed by a start that was killed before it was through
    else
    {
        // Read before the hang-up: the service forgets a line soon after it.
        // A line the killed run metered came up, whether or not it stands.
        const bool connected = m_session.IsLineConnected(conn) || kept != nullptr;
        uint64_t stoodMs = 0;
        if (!m_session.GetLineStoodMs(conn, stoodMs))
            stoodMs = 0; // a line that stood costs its fee and first unit at least
        const double end = platform::Now();
        if (!connected)
        {
            // a dial that never came up cost nothing
            (void)m_session.HangUp(conn);
            return std::nullopt;
        }
        // The killed run's last record, which a kill may have kept from the
        // log; one that cannot be written now stays with the rest.
        if (kept && !WriteMissingRecords(kept->records))
            for (const CCostSegment& record : kept->records)
                if (!m_pCostLog->HasSegment(record))
                    bill.records.push_back(record);
        // Only the time after the last segment the killed run wrote, with the
        // dial-in fee when it wrote none.
        const bool continued = kept && kept->segments > 0;
        const uint64_t restMs = continued ? kept->segmentEndMs : 0;
        const double start =
            continued ? kept->segmentEnd : end - static_cast<double>(stoodMs) / kMsPerDay;
        // The counter gets what a hang-up would have left in it: a begun
        // minute for the connection's whole time, less what the killed run
        // counted. Without a counter kept for it, the time billed now.
        const int counted = CountedMinutes(provider);
        const auto minutesOf = [](uint64_t ms)
        { return static_cast<int>((std::llround(static_cast<double>(ms) / 1000.0) + 59) / 60); };
        int base = -1;
        bill.countTo = -1;
        if (counted >= 0 && kept && kept->baseMinutes >= 0 && counted >= kept->baseMinutes)
        {
            base = kept->baseMinutes;
            bill.countTo = std::max(counted, base + minutesOf(stoodMs));
        }
        else if (counted >= 0)
        {
            base = counted - static_cast<int>(restMs / 60000u);
            bill.countTo = counted + minutesOf(stoodMs - restMs);
        }
        bill.phase = CKeptConnection::Phase::Billed;
        bill.line = conn;
        bill.providerId = provider.GetId();
        const std::vector<CCostSegment> rest =
            BillLineTime(provider, restMs, stoodMs, start, continued, base);
        bill.records.insert(bill.records.end(), rest.begin(), rest.end());
        // Kept before any record is written: a start killed from here on
        // writes what is missing of these and nothing else.
        if (!bill.Save(folder))
            return std::nullopt; // nothing billed twice: the next start tries again
        DurablePoint();
    }
    const bool written = WriteMissingRecords(bill.records);
    CountUpTo(&provider, bill.countTo);
    // Only now: a record the log holds is never lost with the line.
    if (m_session.HangUp(conn) != 0)
        return std::nullopt; // it stands on: the connection watch judges it
    DurablePoint();
    if (!written)
        return std::nullopt; // kept: a later start writes what is missing
    CKeptConnection::Clear(folder);
    DurablePoint();
    return bill.records;
}

void CActiveProvider::EndLeftoverLines()
{
    const std::string folder = KeptFolder();
    CKeptConnection kept;
    bool keptOpen = kept.Load(folder);
    std::vector<std::vector<CCostSegment>> ended;
    bool listed = false;
    const bool enumerated = m_session.EnumConnections() == 0;
    if (enumerated)
        for (const DvRasConnection& line : ListedLines(m_session))
        {
            if (keptOpen && line.handle == kept.line)
                listed = true;
            CTarifProvider* provider =
                IsUnheldOwnLine(line) ? ProviderDialledAs(line.handle) : nullptr;
            if (!provider)
                continue;
            uint64_t stoodMs = 0;
            const bool keptOfIt =
                keptOpen && line.handle == kept.line && kept.providerId == provider->GetId() &&
                (kept.phase == CKeptConnection::Phase::Billed ||
                 (m_session.GetLineStoodMs(line.handle, stoodMs) && kept.segmentEndMs <= stoodMs));
            if (std::optional<std::vector<CCostSegment>> records =
                    EndLeftoverLine(line.handle, *provider, keptOfIt ? &kept : nullptr))
                ended.push_back(*records);
            if (keptOfIt)
                keptOpen = false;
        }
    // What is kept of a line that is gone: its records belong in the log
    // all the same; a line still listed is not this check's to judge.
    if (keptOpen && enumerated && !listed && !m_bKeeping)
    {
        bool written = WriteMissingRecords(kept.records);
        if (kept.phase == CKeptConnection::Phase::Billed)
            CountUpTo(m_pTarifModel ? m_pTarifModel->FindProvider(kept.providerId) : nullptr,
                      kept.countTo);
        if (written)
        {
            CKeptConnection::Clear(folder);
            DurablePoint();
            if (kept.phase == CKeptConnection::Phase::Billed && !kept.records.empty())
                ended.push_back(kept.records);
        }
    }
    m_bLeftoversEnded = true;
    if (!m_pMessageHelper)
        return;
    for (const std::vector<CCostSegment>& records : ended)
    {
        const CCostSegment& first = records.front();
        double cents = 0.0;
        for (const CCostSegment& record : records)
            cents += record.CostCents();
        m_pMessageHelper->ShowMessage(
            platform::FormatC(kTextLeftoverEnded, first.providerName.c_str(),
                              first.phoneNumber.c_str(),
                              platform::ShortDateText(first.start).c_str(),
                              platform::LongTimeText(first.start).c_str(),
                              DurationText(first.start, records.back().end).c_str(), cents / 100.0),
            platform::PromptButtons::Ok, platform::PromptIcon::Information);
    }
}
