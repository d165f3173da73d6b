/*
 * Collects the times, tariff and costs of a connection and turns them into a text report that a
 * separate call sends. The lists run in parallel, one entry per segment, matched by index.
 * SetTarif must come before the tariff data, which is ignored otherwise. SaveConnectionData stores
 * the composed record and empties the lists; SendLastConnectionData takes the record out again,
 * completes and signs it, and requests the URL. Methods that hold m_lock call others that take it
 * too, so it must be a mutex the same thread can lock again.
 */
#include "online/Report.h"

#include "config/DigestHelpers.h"
#include "connection/ActiveProvider.h"
#include "online/LocalAddresses.h"
#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/DateTime.h"
#include "platform/loop/MessageLoop.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSession.h"
#include "settings/Settings.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr double kSecondsPerDay = 86400.0;
constexpr size_t kMaxSystemText = 64;
constexpr uint32_t kLowestUsableAddress = 1024;

// The name is written before the first entry and a comma follows each one: durations 65 and 30
// give "duration=65,30,||". An empty list leaves only "||", without its name.
template <typename List, typename Format>
void AppendList(std::string& out, const char* name, const List& list, Format format)
{
    for (size_t i = 0; i < list.size(); ++i)
        out += (i == 0 ? std::string(name) + "=" : std::string()) + format(list[i]) + ",";
    out += "||";
}
} // namespace

CReport::CReport(CSettings* settings) : m_pSettings(settings)
{
    if (m_pSettings)
    {
        m_strReportId = m_pSettings->GetDefaultKeyR();
        m_strProgramVersion = m_pSettings->GetProductVersion();
        m_strKey = m_pSettings->GetProtectionPassphrase();
    }
    m_strWinVersion = SystemText();
    Reset();
}

void CReport::SetConnection(CActiveProvider* controller)
{
    // The check keeps the bare pointer, so the controller must outlive it or be replaced by
    // another call. Null reads as not connected.
    SetConnectionCheck([controller] { return controller && controller->IsConnected(); });
}

void CReport::SetConnectionCheck(std::function<bool()> isConnected)
{
    std::lock_guard lock(m_lock);
    m_isConnected = std::move(isConnected);
}

void CReport::Reset()
{
    // Only the data of one connection is cleared; report id, version, key and connection check
    // stay for the next one.
    std::lock_guard lock(m_lock);
    m_starts.clear();
    m_ends.clear();
    m_durations.clear();
    m_fees.clear();
    m_prices.clear();
    m_costs.clear();
    m_taktes.clear();
    m_bProvider = false;
    m_strProviderId.clear();
    m_strProviderName.clear();
    m_nNtpSync = 0;
}

void CReport::SetTarif(const std::string& providerId, const std::string& providerName)
{
    std::lock_guard lock(m_lock);
    m_bProvider = true;
    m_strProviderId = providerId;
    m_strProviderName = providerName;
}

void CReport::AddTarifData(float price, float dialInFee, int takt)
{
    std::lock_guard lock(m_lock);
    if (!m_bProvider)
        return;
    m_prices.push_back(price);
    m_fees.push_back(dialInFee);
    m_taktes.push_back(static_cast<uint16_t>(takt));
}

// Changes the first segment only. Costs already computed keep the old tariff until
// AdjustTimeChanged or AdjustTarifDataSecond computes them again.
void CReport::ReplaceTarifData(float price, float dialInFee, int takt)
{
    std::lock_guard lock(m_lock);
    if (!m_bProvider)
        return;
    if (!m_prices.empty())
        m_prices[0] = price;
    if (!m_fees.empty())
        m_fees[0] = dialInFee;
    if (!m_taktes.empty())
        m_taktes[0] = static_cast<uint16_t>(takt);
}

void CReport::AddStartTime(double time)
{
    std::lock_guard lock(m_lock);
    m_starts.push_back(MakeStamp(time));
}

void CReport::SetStartTime(double time)
{
    std::lock_guard lock(m_lock);
    if (!m_starts.empty())
        m_starts[0] = MakeStamp(time);
}

// Times are in days, so the difference is scaled to seconds and rounded, which absorbs the
// floating-point remainder. The segment must have both a start and an end.
int64_t CReport::SecondsOf(size_t segment) const
{
    return std::llround((m_ends[segment].time - m_starts[segment].time) * kSecondsPerDay);
}

void CReport::AddEndTime(double time)
{
    std::lock_guard lock(m_lock);
    // The number of ends is the index of the open segment: with two starts and one end it is 1. An
    // end without an open start is stored, but gets no duration or cost.
    if (m_starts.size() > m_ends.size())
    {
        const size_t index = m_ends.size();
        const int64_t seconds = std::llround((time - m_starts[index].time) * kSecondsPerDay);
        // an end before its start (a clock set back) bills nothing
        m_durations.push_back(static_cast<uint32_t>(std::max<int64_t>(seconds, 0)));
        // The unclamped seconds are passed on, because SegmentCost answers 0 for a negative time,
        // without even the dial-in fee.
        m_costs.push_back(SegmentCost(index, seconds));
    }
    m_ends.push_back(MakeStamp(time));
}

// Moves all stamps next to the reference when one lies more than a minute away from it or an end
// precedes its start. Returns 0 for no change, 1 when only starts moved and 2 when ends moved too.
// Durations and costs are left as they were measured.
int CReport::AdjustTimes(double reference)
{
    std::lock_guard lock(m_lock);
    const double limit = 60.0 / kSecondsPerDay;
    bool drifted = false;
    for (size_t i = 0; i < m_starts.size() && !drifted; ++i)
    {
        drifted = std::fabs(m_starts[i].time - reference) > limit;
        if (!drifted && i < m_ends.size())
            drifted =
                m_ends[i].time < m_starts[i].time || std::fabs(m_ends[i].time - reference) > limit;
    }
    if (!drifted || m_starts.empty())
        return 0;
    const auto at = [reference](int64_t seconds)
    { return MakeStamp(reference + static_cast<double>(seconds) / kSecondsPerDay); };
    if (m_starts.size() == 1)
    {
        m_starts[0] = at(0);
        if (m_ends.empty())
            return 1;
        m_ends[0] = at(5);
        return 2;
    }
    // Spreads the starts over about five seconds in whole steps. Three starts give step 2: starts
    // at 0, 2 and 4 seconds, ends at 1, 3 and 5.
    const int64_t step = 5 / static_cast<int64_t>(m_starts.size() - 1);
    bool endMoved = false;
    for (size_t i = 0; i < m_starts.size(); ++i)
    {
        const auto n = static_cast<int64_t>(i);
        m_starts[i] = at(n * step);
        if (i < m_ends.size())
        {
            m_ends[i] = at((n + 1) * step - step / 2);
            endMoved = true;
        }
    }
    return endMoved ? 2 : 1;
}

// The span is in days and shifts both ends of a segment alike, so durations hold; only the costs
// are computed again, from those durations and the present tariff.
void CReport::AdjustTimeChanged(double span)
{
    std::lock_guard lock(m_lock);
    for (Stamp& stamp : m_starts)
        stamp = MakeStamp(stamp.time + span);
    for (Stamp& stamp : m_ends)
        stamp = MakeStamp(stamp.time + span);
    for (size_t i = 0; i < m_costs.size(); ++i)
        m_costs[i] = SegmentCost(i, m_durations[i]);
}

void CReport::AdjustTarifDataSecond()
{
    std::lock_guard lock(m_lock);
    // With at least as many starts as ends, each index below has a start for SecondsOf.
    if (!m_bProvider || m_starts.size() < m_ends.size())
        return;
    for (size_t i = 0; i < m_ends.size() && i < m_durations.size(); ++i)
    {
        // Taken from the stamps again, so a start corrected by SetStartTime reaches duration and
        // cost. Both lists grow together in AddEndTime, so one bound serves for both.
        const int64_t seconds = SecondsOf(i);
        m_durations[i] = static_cast<uint32_t>(std::max<int64_t>(seconds, 0));
        m_costs[i] = SegmentCost(i, seconds);
    }
}

void CReport::SetNtpSync(int checked)
{
    std::lock_guard lock(m_lock);
    m_nNtpSync = checked;
}

// Bills by started intervals, with the dial-in fee on the first segment only. With fee 5, price 2
// per minute and interval 60, 61 seconds are 1.017 units, so two are billed: 5 + 2 * 2 = 9.
// Exactly 60 seconds cost 7.
float CReport::SegmentCost(size_t index, int64_t seconds) const
{
    std::lock_guard lock(m_lock);
    if (index >= m_fees.size() || index >= m_prices.size() || index >= m_taktes.size() ||
        seconds < 0)
        return 0.0f;
    float cost = index == 0 ? m_fees[0] : 0.0f;
    const float takt = m_taktes[index];
    const float unit = takt / 60.0f * m_prices[index];
    // A zero price or interval makes the unit zero; skipping the block avoids dividing by it and
    // leaves just the fee.
    if (unit > 0.0f)
    {
        const float elapsed = unit / takt * static_cast<float>(seconds);
        const float units = elapsed / unit;
        const auto whole = static_cast<int64_t>(units);
        // every started billing interval is billed, a rounding remainder is not
        if (units - static_cast<float>(whole) > 0.0001f)
            cost += static_cast<float>(whole + 1) * unit;
        else
            cost += elapsed;
    }
    return cost;
}

// Two digits each for day, month, year, hour, minute and second: 5 March 2007, 14:30:09 gives
// "050307143009".
std::string CReport::TimeText(double time)
{
    const platform::DateParts p = platform::SplitDate(time);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", p.day, p.month, p.year % 100,
                  p.hour, p.minute, p.second);
    return text;
}

int CReport::Hundredths(float cents)
{
    const double value = static_cast<double>(cents) * 100.0;
    const double below = std::floor(value);
    return static_cast<int>(value - below >= 0.5 ? below + 1.0 : below);
}

std::string CReport::SystemText()
{
    utsname name{};
    if (::uname(&name) != 0)
        return {};
    std::string text = std::string(name.sysname) + " " + name.release;
    return text.substr(0, kMaxSystemText);
}

std::string CReport::ComposeRecord() const
{
    std::lock_guard lock(m_lock);
    // The first three characters of the provider id are dropped, so "abc123" is sent as "123"; an
    // id of three characters or fewer gives an empty value.
    std::string out = "tarifid=" + (m_strProviderId.size() > 3 ? m_strProviderId.substr(3) : "") +
                      "||tarifname=" + m_strProviderName + "||";
    if (!m_starts.empty())
        out += "starttime=" + m_starts[0].text + "||";
    if (!m_fees.empty())
        out += "dialinfee=" + std::to_string(Hundredths(m_fees[0])) + "||";
    out += "ntpsync=" + std::to_string(m_nNtpSync) + "||";
    const auto number = [](auto value) { return std::to_string(value); };
    const auto hundredths = [](float value) { return std::to_string(Hundredths(value)); };
    AppendList(out, "duration", m_durations, number);
    // Marks the place where GetLastConnectionData inserts the fields known only at sending; a
    // record without it is not sent.
    out += kSeparator;
    AppendList(out, "endtime", m_ends, [](const Stamp& stamp) { return stamp.text; });
    AppendList(out, "cost", m_costs, hundredths);
    AppendList(out, "price", m_prices, hundredths);
    AppendList(out, "pulse", m_taktes, number);
    out += "tolviver=" + m_strProgramVersion + "||winver=" + m_strWinVersion;
    return out;
}

void CReport::SaveConnectionData()
{
    std::lock_guard lock(m_lock);
    if (!m_pSettings || !m_bProvider)
        return;
    // replaces a report that was never sent
    m_pSettings->WriteUserString(kValueName, ComposeRecord());
    Reset();
}

bool CReport::GetIpAddress(uint32_t& address)
{
    std::vector<uint32_t> addresses;
    CLocalAddresses local;
    local.GetAddresses(addresses); // no address: 0 is sent
    address = 0;
    if (addresses.empty())
        return true;
    // Searches from the last address backwards past values below the limit. The first entry is
    // taken whatever its value, which keeps the index from running below 0.
    size_t index = addresses.size() - 1;
    while (addresses[index] < kLowestUsableAddress && index > 0)
        --index;
    address = addresses[index];
    return true;
}

bool CReport::GetLastConnectionData(std::string& text)
{
    std::lock_guard lock(m_lock);
    uint32_t address = 0;
    // ReadUserString has to succeed before GetValue is used, since the value it read is fetched
    // there.
    if (!m_pSettings || !GetIpAddress(address) || !m_pSettings->ReadUserString(kValueName))
        return false;
    const std::string stored = m_pSettings->GetValue();
    const size_t at = stored.find(kSeparator);
    if (at == std::string::npos)
        return false;
    const auto now = static_cast<uint32_t>(
        std::llround(platform::UnixSecondsFromDate(platform::GetClock().UtcNow())));
    // The separator itself is replaced: "A", separator, "B" becomes "A", the three new fields,
    // then "B".
    text = stored.substr(0, at) + "reportid=" + m_strReportId +
           "||ipaddress=" + std::to_string(address) + "||timestamp=" + std::to_string(now) + "||" +
           stored.substr(at + std::string(kSeparator).size());
    // Taken out as it is read: whatever becomes of the request, a report is
    // never sent twice.
    m_pSettings->DeleteUserValue(kValueName);
    return true;
}

// The 16 digest bytes encode to 24 characters, of which the first 12 are kept.
std::string CReport::Sign(const std::string& key, const std::string& text)
{
    const auto digest = platform::HmacMd5(key, text);
    const std::string encoded =
        Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    return encoded.substr(0, 12);
}

bool CReport::SendRequest(const std::string& url)
{
    std::lock_guard lock(m_lock);
    if (!m_isConnected || !m_isConnected())
        return false;
    std::unique_ptr<platform::HttpSession> session =
        platform::HttpSession::Open(kAgent, platform::HttpProxy::Direct);
    if (!session || !m_isConnected())
        return false;
    platform::HttpTimeouts timeouts;
    timeouts.connectMs = timeouts.receiveMs = kTimeoutMs;
    // each wait is short, yet a server that trickles its header a byte at a
    // time would hold the connected sequence for a minute: the whole call
    // has a bound of its own
    timeouts.wholeMs = kRequestBoundMs;
    session->SetTimeouts(timeouts);
    session->SetWaitHook(
        [this]
        {
            // Handlers run here may call back into this object on the same thread, while other
            // threads wait for m_lock until the request is over.
            if (platform::MessageLoop* loop = platform::GetLoop(); loop && loop->IsLoopThread())
                loop->PumpPending();
            return m_isConnected();
        });
    platform::HttpUrlOptions options;
    options.reload = true;
    options.httpsOnly = true;
    options.size = platform::HttpSize::Small;
    const std::unique_ptr<platform::HttpRequest> answer = session->OpenUrl(url, options);
    return answer && answer->StatusCode() >= 200 && answer->StatusCode() < 300;
}

void CReport::SendLastConnectionData()
{
    std::lock_guard lock(m_lock);
    // With reporting off the stored record is not touched; it stays until it is sent or replaced
    // by the next one.
    if (!m_pSettings || m_pSettings->GetReportingSend() == "OFF")
        return;
    std::string text;
    if (!GetLastConnectionData(text))
        return;
    // The hash covers the text as it stands before the hash field is added and before URL
    // encoding, so both steps must stay in this order.
    text += "||hash=" + Sign(m_strKey, text);
    const std::string url =
        CSettings::GetServer(platform::servers::kReport).Url() + UrlEncode(text);
    SendRequest(url);
}
