#pragma once
#include "platform/net/HttpSession.h"

#include <string>

class COnlineController;
class COnlineTask;
class CSettings;

// The maker's server information: fetched over https once a day, the last
// good copy kept as "ServerInfo.dat" in the installation folder (scrambled
// as the tariff data is), its values poured into the settings' server
// information of this run; it also keeps the bill's banner current.
class CServerInfo
{
  public:
    static constexpr const char* kFreshFile = "ServerInfo.sic";
    static constexpr const char* kLocalFile = "ServerInfo.dat";
    static constexpr const char* kBannerDownload = "banner.gif";
    static constexpr const char* kBillBanner = "rechnung.gif";

    // The settings that Read fills; Fetch takes the controller's instead.
    explicit CServerInfo(CSettings* settings = nullptr) : m_pSettings(settings) {}

    // Without force the local copy is read. With force a fresh document is
    // downloaded; true only when it arrived and parsed, and then it becomes
    // the local copy (and a due banner is fetched). Otherwise the local
    // copy is read again, so the settings hold the last good values.
    bool Fetch(COnlineController* controller, bool force);
    // Reads one server information file into the settings; a file that
    // does not parse to its end changes nothing.
    bool Read(const std::string& path);

    // The once-a-day gate ("MessageOfDay"): true, and today recorded, on the
    // first call of a day; a stored day other than today counts as passed,
    // so a clock that once ran ahead does not stop the daily fetch.
    static bool IsTipOfDayDue();
    // Whether the banner of the document read differs from the one in use.
    bool IsBannerDue() const;
    // Downloads the banner; only a whole, non-empty image replaces the one
    // the bill shows, and only then is its date recorded.
    void DownloadBanner(COnlineTask& task);

    // The document's address: the message server's, "msg-3.0.xml", the
    // product version and, while tracking is on, the client id.
    std::string RequestUrl() const;
    // Appends a parameter: with "?" to an address without one that ends in
    // "/", with "/?" to one that ends otherwise, with "&" after a "?".
    static std::string AddUrlParameter(const std::string& url, const std::string& parameter);

    // The time-outs of Fetch's downloads; the web client's own unless set.
    void SetTimeouts(const platform::HttpTimeouts& timeouts) { m_timeouts = timeouts; }

  private:
    std::string FilePath(const char* name) const;

    CSettings* m_pSettings;
    std::string m_strBannerDate; // of the document read last; empty until one names it
    platform::HttpTimeouts m_timeouts;
};
