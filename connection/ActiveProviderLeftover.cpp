// The line a killed or crashed run left standing on the product's entry: the
// start-up check ends it, enters the time it stood in the cost log and the
// usage counters, and tells the user.
#include "connection/ActiveProvider.h"

#include "connection/ControllerMessages.h"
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

std::string DurationText(const CCostSegment& record)
{
    const long long total = std::max(0LL, std::llround((record.end - record.start) * 86400.0));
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

CCostSegment CActiveProvider::TarifAt(CTarifProvider& provider, double when)
{
    auto moment = [this](double t)
    {
        const bool holiday = m_pTarifModel && m_pTarifModel->GetHolidays().IsHoliday(std::floor(t));
        return CTarifMoment(holiday, t);
    };
    provider.EvaluateNow(moment(when));
    CCostSegment segment = COnlineSession::TarifSegment(provider, false);
    provider.EvaluateNow(moment(platform::Now())); // its values of now again
    return segment;
}

std::optional<CCostSegment> CActiveProvider::EndLeftoverLine(DvRasConn conn,
                                                             CTarifProvider& provider)
{
    // Read before the hang-up: the service forgets a line soon after it.
    const bool connected = m_session.IsLineConnected(conn);
    uint64_t stoodMs = 0;
    if (!m_session.GetLineStoodMs(conn, stoodMs))
        stoodMs = 0; // a line that stood costs its fee and first unit at least
    const double end = platform::Now();
    if (m_session.HangUp(conn) != 0)
        return std::nullopt; // it stands on: the connection watch judges it
    if (!connected)
        return std::nullopt; // a dial that never came up cost nothing
    const double start = end - static_cast<double>(stoodMs) / kMsPerDay;
    CCostSegment record = TarifAt(provider, start);
    record.start = start;
    record.end = end;
    record.units = COnlineSession::UnitsBegun(stoodMs, record.takt);
    WriteSegment(record);
    if (m_pTarifModel)
        m_pTarifModel->CountOnlineTime(
            &provider, static_cast<int>(std::llround(static_cast<double>(stoodMs) / 1000.0)));
    return record;
}

void CActiveProvider::EndLeftoverLines()
{
    std::vector<CCostSegment> ended;
    if (m_session.EnumConnections() == 0)
        for (const DvRasConnection& line : ListedLines(m_session))
            if (CTarifProvider* provider =
                    IsUnheldOwnLine(line) ? ProviderDialledAs(line.handle) : nullptr)
                if (std::optional<CCostSegment> record = EndLeftoverLine(line.handle, *provider))
                    ended.push_back(*record);
    m_bLeftoversEnded = true;
    if (!m_pMessageHelper)
        return;
    for (const CCostSegment& record : ended)
        m_pMessageHelper->ShowMessage(
            platform::FormatC(kTextLeftoverEnded, record.providerName.c_str(),
                              record.phoneNumber.c_str(),
                              platform::ShortDateText(record.start).c_str(),
                              platform::LongTimeText(record.start).c_str(),
                              DurationText(record).c_str(), record.CostCents() / 100.0),
            platform::PromptButtons::Ok, platform::PromptIcon::Information);
}
