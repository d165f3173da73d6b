// The dialer protection's connection watch: every dial-up connection on the
// machine that the program did not make itself is examined once, and one
// that is suspicious or not allowed gets the network warning and, at the
// higher levels, is hung up.
#include "connection/ActiveProvider.h"
#include "platform/base/Clock.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "settings/Settings.h"
#include "settings/ShellHelpers.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DialerWarningWindows.h"
#include "ui/core/NetworkChangeDlg.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kWatchIdleMs = 100;
constexpr uint32_t kWatchBusyMs = 500;
constexpr uint32_t kRasEntryWatchMs = 300000;
constexpr uint32_t kAutostartWatchMs = 240000;
constexpr uint32_t kPumpPauseMs = 10;

bool Contains(const std::vector<DvRasConn>& list, DvRasConn conn)
{
    return std::find(list.begin(), list.end(), conn) != list.end();
}
} // namespace

void CDalvano2xDlg::OnWatchTimer(uint32_t id)
{
    KillTimer(id);
    switch (id)
    {
    case IDT_CONNECTION_WATCH:
    {
        uint32_t next = kWatchBusyMs;
        if (m_settings.GetConnectionWatch() > 0 && m_settings.GetProviderTyp())
            next = WatchConnections() > 0 ? kWatchBusyMs : kWatchIdleMs;
        SetTimer(id, next);
        break;
    }
    case IDT_RASENTRY_WATCH:
        WatchRasEntries();
        if (!IsEnding())
            SetTimer(id, kRasEntryWatchMs);
        break;
    case IDT_AUTOSTART_WATCH:
        WatchAutostart();
        if (!IsEnding())
            SetTimer(id, kAutostartWatchMs);
        break;
    default:
        break;
    }
}

void CDalvano2xDlg::LoadWatchSettings()
{
    CSettings::SetMainAutostartList(&m_arrAutostart);
    CDialerWatchHost::SetMain(this);
    m_settings.LoadProtectedItem(CSettings::kConnectionWatch);
    m_settings.LoadProtectedItem(CSettings::kRasEntryWatch);
    m_settings.LoadProtectedItem(CSettings::kAutoStartWatch);
    if (!m_settings.LoadProtectedItem(CSettings::kDialerPreselection))
        m_settings.ParseDialerPreselection(CSettings::kBuiltInPreselection);
    m_settings.LoadProtectedItem(CSettings::kValidRasNumbers);
    // Only a first start takes what is there now as known: a stored list that
    // is damaged, or gone once the setup has finished, leaves nothing known
    // but the program's own shortcut, so everything else is reported.
    m_bSetupFinished = m_settings.HasFinishedSetup();
    std::string text;
    switch (m_settings.ReadStoredList(CSettings::kMyAutostart, m_bSetupFinished, text))
    {
    case CSettings::StoredList::Read:
        ReadAutostart(text);
        break;
    case CSettings::StoredList::FirstStart:
        ScanAutostart();
        break;
    case CSettings::StoredList::Damaged:
        FreeAutostartItems(m_arrAutostart);
        if (auto own = m_settings.OwnAutostartItem())
            m_arrAutostart.push_back(std::move(own));
        break;
    }
    SetTimer(IDT_CONNECTION_WATCH, kWatchIdleMs);
}

int CDalvano2xDlg::WatchConnections()
{
    if (m_settings.GetConnectionWatch() <= 0 || !m_settings.GetProviderTyp() || !m_pController)
    {
        m_listSeenConnections.clear();
        return 0;
    }
    COnlineSession& session = m_pController->GetSession();
    if (session.EnumConnections() != 0)
    {
        m_listSeenConnections.clear();
        return 0;
    }
    const uint32_t count = session.GetConnectionCount();
    if (count == 0 || count == 0xFFFFFFFFu)
    {
        m_listSeenConnections.clear();
        return 0;
    }
    CheckNewConnections(static_cast<int>(count));
    return static_cast<int>(count);
}

void CDalvano2xDlg::CheckNewConnections(int count)
{
    // The records first: an examination may wait for messages, and what runs
    // meanwhile may list the connections anew in the same session.
    COnlineSession& session = m_pController->GetSession();
    std::vector<CONNECTION_DATA> records;
    for (int i = 0; i < count; ++i)
    {
        CONNECTION_DATA data;
        if (session.GetConnectionData(&data, static_cast<uint32_t>(i)) == 0)
            records.push_back(data);
    }
    std::vector<DvRasConn> connectedNow;
    for (const CONNECTION_DATA& data : records)
    {
        connectedNow.push_back(data.hRasConn);
        if (Contains(m_listSeenConnections, data.hRasConn))
            continue;
        // The previous run's line: the start-up check ends and bills it, and
        // whatever that check leaves standing is examined after it.
        if (m_pController && m_pController->AwaitsStartUpCheck(data.hRasConn))
            continue;
        // seen before it is examined, so it is examined once however that ends
        m_listSeenConnections.push_back(data.hRasConn);
        if (!m_pController)
            continue;
        COnlineSession& ras = m_pController->GetSession();
        // What the line dialled, and what its entry holds now: a dial may
        // bring a number of its own, and the entry may have been changed
        // since. A line or an entry that cannot be read tells nothing good.
        CEntryNumber line, stored;
        if (!CDialerProtectionCheck::ReadLineNumber(ras, data.hRasConn, line))
            continue; // gone already
        CDialerProtectionCheck::ReadStoredNumber(ras, data.szEntryName, stored);
        CheckConnection(data, stored, line);
    }
    PruneSeenConnections(connectedNow);
}

void CDalvano2xDlg::PruneSeenConnections(const std::vector<DvRasConn>& connectedNow)
{
    std::erase_if(m_listSeenConnections,
                  [&](DvRasConn conn) { return !Contains(connectedNow, conn); });
}

bool CDalvano2xDlg::IsOwnConnection(const CONNECTION_DATA& data, const CEntryNumber& stored,
                                    const CEntryNumber& line)
{
    // Only the program's own line, with the number it dialled: an entry's
    // name proves nothing, any program can call its entry so. The program
    // dials its entry's number with the area code, behind its dial prefix.
    if (!m_pController || data.hRasConn == 0 || !stored.readable || !line.readable)
        return false;
    COnlineSession& session = m_pController->GetSession();
    CEntryNumber dialled = stored;
    dialled.dialsArea = true;
    const std::string expected = KeepDigits(dialled.Dialled());
    const std::string onLine = KeepDigits(line.local);
    return data.hRasConn == session.GetRasConnHandle() &&
           m_pController->GetEntryName() == data.szEntryName &&
           KeepDigits(stored.Joined()) == KeepDigits(session.GetDialledNumber()) &&
           onLine.size() >= expected.size() &&
           onLine.compare(onLine.size() - expected.size(), expected.size(), expected) == 0;
}

void CDalvano2xDlg::CheckConnection(const CONNECTION_DATA& data, const CEntryNumber& stored,
                                    const CEntryNumber& line)
{
    if (IsOwnConnection(data, stored, line))
        return;
    const std::string entry = data.szEntryName;
    // the warning shows what the line dialled, as far as it can be told
    const std::string shown = line.readable ? line.local : stored.Joined();
    if (IsAllowedConnection(entry, stored, line))
        return;
    const int level = m_settings.GetConnectionWatch();
    bool act = false;
    if (level == 1 || level == 2)
        act = IsDialerNumber(stored) || IsDialerNumber(line);
    else if (level == 3)
        act = true;
    if (!act)
        return;
    bool hungUp = false;
    if (level >= 2)
    {
        hungUp = m_pController && m_pController->GetSession().HangUp(data.hRasConn) == 0;
        if (!hungUp)
            CNetworkChangeDlg::ShowHangUpFailed(entry, shown);
    }
    ShowNetworkWarning(CNetworkChangeDlg::kKindConnection, data, shown, hungUp);
}

bool CDalvano2xDlg::IsAllowedConnection(const std::string& entry, const CEntryNumber& stored,
                                        const CEntryNumber& line)
{
    return CDialerProtectionCheck::IsAllowedLine(m_settings, WatchDialPrefix(), entry, stored,
                                                 line) ||
           TakeAllowOnce(entry, line);
}

bool CDalvano2xDlg::TakeAllowOnce(const std::string& entry, const CEntryNumber& line)
{
    if (!line.readable)
        return false;
    const std::string digits = KeepDigits(line.local);
    const std::string dialPrefix = WatchDialPrefix();
    const auto once = std::find_if(
        m_listAllowOnce.begin(), m_listAllowOnce.end(),
        [&](const auto& allowed)
        {
            return allowed.first == entry && KeepDigits(allowed.second) == digits &&
                   CDialerProtectionCheck::ReachesOnlyTheAllowed(m_settings.GetDialerPreselection(),
                                                                 dialPrefix, line, allowed.second);
        });
    if (once == m_listAllowOnce.end())
        return false;
    m_listAllowOnce.erase(once);
    return true;
}

std::string CDalvano2xDlg::WatchDialPrefix()
{
    return CDialerProtectionCheck::DialPrefixOf(m_settings.GetDefaultDialString());
}

bool CDalvano2xDlg::IsDialerNumber(const CEntryNumber& number)
{
    return CDialerProtectionCheck::IsDialerNumber(m_settings.GetDialerPreselection(),
                                                  WatchDialPrefix(), number);
}

void CDalvano2xDlg::ShowNetworkWarning(int kind, const CONNECTION_DATA& data,
                                       const std::string& number, bool hungUp)
{
    if (!m_pWarnings)
        return;
    m_pWarnings->ShowNetworkWarning(std::make_unique<CNetworkChangeDlg>(
        kind, data.szEntryName, number, data.hRasConn, hungUp, m_pController.get(), &m_settings));
}

void CDalvano2xDlg::AllowOnce(const std::string& entry, const std::string& number)
{
    m_listAllowOnce.emplace_back(entry, number);
}

void CDalvano2xDlg::PumpMessages()
{
    if (platform::MessageLoop* loop = Loop())
        loop->PumpPending();
}

bool CDalvano2xDlg::IsEnding() const
{
    const platform::MessageLoop* loop = Loop();
    return m_bClosing || (loop && loop->IsQuitting());
}

bool CDalvano2xDlg::PumpMessagesWithPause(int passes)
{
    for (int i = 0; i < passes; ++i)
    {
        PumpMessages();
        if (IsEnding())
            return false;
        platform::SleepMs(kPumpPauseMs);
    }
    return true;
}
