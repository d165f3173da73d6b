/*
 * Brings the server information document from the server into the settings and keeps a local copy
 * for when no fresh one can be had. Fetch downloads it through a CTarifUpdateTask, Read
 * descrambles it, has CServerInfoReader parse it and hands the values to Apply, and only a file
 * that got through all this replaces the local copy. Read also remembers the banner date in
 * m_strBannerDate, which IsBannerDue and DownloadBanner rely on, so it has to run before them.
 */
#include "online/ServerInfo.h"

#include "connection/OnlineController.h"
#include "online/ServerInfoReader.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Clock.h"
#include "platform/base/DateText.h"
#include "platform/base/Files.h"
#include "settings/Settings.h"
#include "tariffs/TarifScramble.h"

#include <strings.h>

namespace
{
// The document is a few kilobytes, the banner a small image; anything far
// larger is not them.
constexpr uint64_t kMaxDocumentBytes = 1u << 20;
constexpr uint64_t kMaxBannerBytes = 1u << 20;

using Field = CServerInfoReader::Field;

// Called in document order, so when a field occurs twice the later value stands.
void Apply(CSettings& settings, Field field, const std::string& value)
{
    switch (field)
    {
    case Field::UrlOfDay:
        settings.SetUrlOfDay(value);
        break;
    case Field::TarifUrl:
        settings.SetTarifUrl(value);
        break;
    case Field::DialerUrl:
        settings.SetDialerUrl(value);
        break;
    case Field::AutoUpdaterUrl:
        settings.SetAutoUpdaterUrl(value);
        break;
    case Field::BannerUrl:
        settings.SetBannerUrl(value);
        break;
    case Field::ProviderCheckUrl:
        settings.SetProviderCheckUrl(value);
        break;
    case Field::TarifMirrorUrl:
        settings.SetTarifMirrorUrl(value);
        break;
    case Field::TarifDate:
        settings.SetTarifDate(value);
        break;
    case Field::DialerDate:
        settings.SetDialerDate(value);
        break;
    case Field::DailyTip:
        settings.SetDailyTip(value);
        break;
    case Field::TarifUpdateTip:
        settings.SetTarifUpdateTip(value);
        break;
    case Field::ReportingSend:
        settings.SetReportingSend(value);
        break;
    case Field::Tracking:
        // "J" or "j" turns tracking on; every other text turns it off.
        settings.SetTracking(strcasecmp(value.c_str(), "J") == 0);
        break;
    case Field::BannerDate:
        break; // the reader's own, not a setting
    }
}
} // namespace

// With "version=1", "a.xml" becomes "a.xml/?version=1"; a second parameter then finds the "?" and
// is joined with "&".
std::string CServerInfo::AddUrlParameter(const std::string& url, const std::string& parameter)
{
    if (url.find('?') != std::string::npos)
        return url + "&" + parameter;
    if (!url.empty() && url.back() == '/')
        return url + "?" + parameter;
    return url + "/?" + parameter;
}

// Uses m_pSettings unchecked: Fetch sets it first, and a caller from outside must have given
// settings to the constructor.
std::string CServerInfo::RequestUrl() const
{
    std::string url = CSettings::GetServer(platform::servers::kMessage).Url() +
                      CSettings::GetServerInfoFileName();
    url = AddUrlParameter(url, "version=" + m_pSettings->GetProductVersion());
    if (m_pSettings->GetTracking())
        url = AddUrlParameter(url, m_pSettings->GetDefaultKey());
    return url;
}

// An empty result means there are no settings or no folder; callers must test for it before they
// touch a file.
std::string CServerInfo::FilePath(const char* name) const
{
    const std::string folder = m_pSettings ? m_pSettings->GetPATH() : std::string();
    return folder.empty() ? std::string() : platform::NativePath(platform::JoinPath(folder, name));
}

bool CServerInfo::Fetch(COnlineController* controller, bool force)
{
    if (!controller || !controller->GetSettings())
        return false;
    // Stays set after the call, so later calls of Read and DownloadBanner work on the controller's
    // settings too.
    m_pSettings = controller->GetSettings();
    const std::string fresh = FilePath(kFreshFile);
    const std::string local = FilePath(kLocalFile);
    if (local.empty())
        return false; // no installation folder: never files in the working folder
    if (!force)
        return Read(local);
    CTarifUpdateTask task(controller);
    task.SetTimeouts(m_timeouts);
    // Clears a leftover of an earlier run, so that the size test and Read below judge this
    // download alone.
    platform::RemoveFile(fresh);
    if (task.DownloadSecureFile(RequestUrl(), fresh, kMaxDocumentBytes,
                                platform::HttpSize::Small) &&
        platform::FileSize(fresh) > 0 && Read(fresh))
    {
        platform::RenameFile(fresh, local); // replaces the old copy in one step
        // Comes after Read, which has just filled in the banner's date and address.
        if (IsBannerDue())
            DownloadBanner(task);
        return true;
    }
    // a download that came whole but does not read is of no use to anyone
    platform::RemoveFile(fresh);
    // The result stays false even if the local copy reads well: it tells whether fresh data came,
    // not whether the settings are filled.
    Read(local);
    return false;
}

bool CServerInfo::Read(const std::string& path)
{
    if (!m_pSettings)
        return false;
    std::string document;
    if (!platform::ReadWholeFile(platform::NativePath(path), document, kMaxDocumentBytes))
        return false;
    // Only the copy in memory is descrambled. The file stays scrambled, which lets Fetch turn the
    // download into the local copy by a mere rename.
    DescrambleTarif(document);
    CServerInfoReader reader;
    // The values are applied only after the whole document has parsed, so a broken file leaves the
    // settings and the banner date as they were.
    if (!reader.Parse(document))
        return false;
    for (const auto& [field, value] : reader.Values())
    {
        if (field == Field::BannerDate)
            m_strBannerDate = value;
        else
            Apply(*m_pSettings, field, value);
    }
    return true;
}

bool CServerInfo::IsTipOfDayDue()
{
    CSettings settings;
    const std::string today = platform::ShortDateText(platform::Now());
    if (settings.GetMessageOfDay() == today)
        return false;
    // Recorded before the caller does its work, so a fetch that fails afterwards does not open the
    // gate again the same day.
    settings.SetMessageOfDay(today);
    return true;
}

// The dates are compared as text for equality, not for order: an earlier banner date makes the
// banner due as well. With no date recorded it is due in any case.
bool CServerInfo::IsBannerDue() const
{
    const std::string inUse = m_pSettings ? m_pSettings->GetBannerTime() : std::string();
    return inUse.empty() || inUse != m_strBannerDate;
}

void CServerInfo::DownloadBanner(COnlineTask& task)
{
    if (!m_pSettings)
        return;
    std::string url = m_pSettings->GetBannerUrl();
    if (m_pSettings->GetTracking())
        url = AddUrlParameter(url, m_pSettings->GetDefaultKey());
    const std::string download = FilePath(kBannerDownload);
    if (download.empty())
        return;
    platform::RemoveFile(download);
    // The order matters: the rename runs only for a non-empty download, and the date is recorded
    // only once the rename has succeeded. After a failure the old date remains, so IsBannerDue
    // still reports the banner as due.
    if (task.DownloadSecureFile(url, download, kMaxBannerBytes, platform::HttpSize::Small) &&
        platform::FileSize(download) > 0 && platform::RenameFile(download, FilePath(kBillBanner)))
        m_pSettings->SetBannerTime(m_strBannerDate);
    else
        platform::RemoveFile(download);
}
