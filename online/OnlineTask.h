#pragma once
#include "platform/net/HttpSession.h"

#include <cstdint>
#include <string>

class COnlineController;
class COnlineTaskParent;
class CSettings;

// A job that runs while the program's own dial-up connection stands, with
// the one network operation the jobs share: one address downloaded into one
// file. A task is short-lived and holds nothing open between calls.
class COnlineTask
{
  public:
    static constexpr const char* kAgent = "Microsoft Internet Browser";

    // The controller is borrowed and must not be null; its settings too.
    explicit COnlineTask(COnlineController* controller);
    virtual ~COnlineTask();
    COnlineTask(const COnlineTask&) = delete;
    COnlineTask& operator=(const COnlineTask&) = delete;

    virtual bool IsDue() = 0;
    // True when the job changed something the caller must react to.
    virtual bool Run(COnlineTaskParent* parent) = 0;

    // Downloads an http or https address into the file, only while the
    // connection stands. The body is written beside the file and put in its
    // place once it arrived whole with a 2xx status; on any failure (not
    // connected, no answer, an error status, a cut-off or stalled body, one
    // larger than maxBytes, a file that cannot be written) the file stays as
    // it was and nothing else is left behind. A small document has a bound
    // on its whole time as well.
    bool DownloadFile(const std::string& url, const std::string& localPath, uint64_t maxBytes,
                      platform::HttpSize size = platform::HttpSize::Large);
    // The same for an address that must be https: "http://" is made
    // "https://", an address of any other kind is refused.
    bool DownloadSecureFile(const std::string& url, const std::string& localPath, uint64_t maxBytes,
                            platform::HttpSize size = platform::HttpSize::Large);
    // "https://..." as it is, "http://..." made https (the scheme in any
    // case), anything else empty.
    static std::string SecureUrl(const std::string& url);

    COnlineController* GetController() const { return m_pController; }
    CSettings* GetSettings() const { return m_pSettings; }
    // The installation folder ("PATH"), without a trailing separator.
    std::string GetInstallFolder() const;

    // The web client's own time-outs and speed floor unless set. The whole
    // time of a download comes from the settings: "ServerInfoTimeout" for a
    // small document, "TarifDownloadTimeout" for a file.
    void SetTimeouts(const platform::HttpTimeouts& timeouts) { m_timeouts = timeouts; }
    const platform::HttpTimeouts& GetTimeouts() const { return m_timeouts; }

    // While a download waits on the network the user-interface loop goes on
    // (the windows, the timers, "Trennen"); the download ends as soon as the
    // connection is gone or Cancel was called, the file left as it was.
    void Cancel() { m_bCancelled = true; }
    void ClearCancel() { m_bCancelled = false; }
    bool IsCancelled() const { return m_bCancelled; }
    // Why the last download failed, and its text for the log.
    platform::HttpFailure GetLastFailure() const { return m_lastFailure; }
    // The whole time the last download had, in milliseconds.
    uint32_t GetLastWholeMs() const { return m_lastWholeMs; }

  protected:
    COnlineController* m_pController;
    CSettings* m_pSettings;

  private:
    bool Download(const std::string& url, const std::string& localPath, bool httpsOnly,
                  uint64_t maxBytes, platform::HttpSize size);
    bool Fail(const std::string& url, const std::string& why, platform::HttpFailure failure);
    // The wait hook of the downloads: the loop runs, and false ends the download.
    bool KeepWaiting();

    platform::HttpTimeouts m_timeouts;
    bool m_bCancelled = false;
    platform::HttpFailure m_lastFailure = platform::HttpFailure::None;
    uint32_t m_lastWholeMs = 0;
};
