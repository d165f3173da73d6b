/*
 * Downloads one address into one file for the tasks derived from it. Both public download methods
 * end in Download, which streams the body into a temporary file and commits it over the target
 * only after the last piece. While the network waits, KeepWaiting keeps the window loop alive and
 * decides whether to go on. m_lastFailure and m_lastWholeMs describe the latest attempt.
 */
#include "online/OnlineTask.h"

#include "connection/OnlineController.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/OwnedTemp.h"
#include "platform/loop/MessageLoop.h"
#include "platform/net/HttpRequest.h"
#include "settings/Settings.h"

#include <memory>
#include <strings.h>

namespace
{
// The body goes through this buffer piece by piece, so no memory grows with
// the file; pieces this large keep the calls per byte few.
constexpr size_t kPieceBytes = 64 * 1024;
// What the downloads write beside their file until it is whole.
constexpr const char* kTempTag = "part";

// The address without its query, which may carry the client id.
std::string ForLog(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

bool HasPrefixNoCase(const std::string& text, const char* prefix, size_t length)
{
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}
} // namespace

// The controller is dereferenced right here, so null fails at once; null settings are accepted and
// handled where they are used.
COnlineTask::COnlineTask(COnlineController* controller)
    : m_pController(controller), m_pSettings(controller->GetSettings())
{
}

COnlineTask::~COnlineTask() = default;

std::string COnlineTask::GetInstallFolder() const
{
    return m_pSettings ? m_pSettings->GetPATH() : std::string();
}

std::string COnlineTask::SecureUrl(const std::string& url)
{
    if (HasPrefixNoCase(url, "https://", 8))
        return url;
    if (HasPrefixNoCase(url, "http://", 7))
        return "https://" + url.substr(7);
    return {};
}

bool COnlineTask::DownloadFile(const std::string& url, const std::string& localPath,
                               uint64_t maxBytes, platform::HttpSize size)
{
    return Download(url, localPath, false, maxBytes, size);
}

bool COnlineTask::DownloadSecureFile(const std::string& url, const std::string& localPath,
                                     uint64_t maxBytes, platform::HttpSize size)
{
    const std::string secure = SecureUrl(url);
    return !secure.empty() && Download(secure, localPath, true, maxBytes, size);
}

bool COnlineTask::KeepWaiting()
{
    // Only the loop's own thread may pump it. Pumping comes before the test below because a
    // handler it runs may call Cancel or end the connection.
    if (platform::MessageLoop* loop = platform::GetLoop(); loop && loop->IsLoopThread())
        loop->PumpPending();
    return !m_bCancelled && m_pController->IsConnected();
}

bool COnlineTask::Fail(const std::string& url, const std::string& why,
                       platform::HttpFailure failure)
{
    platform::LogLine("Download " + ForLog(url) + ": " + why);
    m_lastFailure = failure;
    return false;
}

bool COnlineTask::Download(const std::string& url, const std::string& localPath, bool httpsOnly,
                           uint64_t maxBytes, platform::HttpSize size)
{
    // Preset so that the early returns which bypass Fail, such as a temporary file that cannot be
    // opened, still report a failure.
    m_lastFailure = platform::HttpFailure::Failed;
    if (localPath.empty() || m_bCancelled || !m_pController->IsConnected())
        return false;
    // what a killed run left beside the file goes first
    platform::SweepOwnedTemps(platform::NativePath(localPath), kTempTag);
    auto session = platform::HttpSession::Open(kAgent, platform::HttpProxy::System);
    // The connection is asked again because it may have ended while the session was opened.
    if (!session || !m_pController->IsConnected())
        return false;
    platform::HttpTimeouts timeouts = m_timeouts;
    const bool small = size == platform::HttpSize::Small;
    const int seconds =
        m_pSettings
            ? (small ? m_pSettings->GetServerInfoTimeout() : m_pSettings->GetTarifDownloadTimeout())
            : static_cast<int>(
                  (small ? platform::kHttpSmallDocumentMs : platform::kHttpWholeRequestMs) / 1000);
    // The settings count in seconds, so 30 becomes 30000 ms. This replaces any whole time given
    // through SetTimeouts; the other time-outs stay as set.
    timeouts.wholeMs = static_cast<uint32_t>(seconds) * 1000u;
    if (small)
        timeouts.smallDocumentMs = timeouts.wholeMs;
    m_lastWholeMs = timeouts.wholeMs;
    session->SetTimeouts(timeouts);
    session->SetWaitHook([this] { return KeepWaiting(); });
    platform::HttpUrlOptions options;
    options.httpsOnly = httpsOnly;
    options.maxBytes = maxBytes;
    options.size = size;
    auto request = session->OpenUrl(url, options);
    if (!request)
        return Fail(url, session->LastError(), session->LastFailure());
    const int status = request->StatusCode();
    if (status < 200 || status > 299)
        return Fail(url, "status " + std::to_string(status), platform::HttpFailure::Failed);
    platform::OwnedTemp part(platform::NativePath(localPath), kTempTag);
    if (!part.IsOpen())
        return false;
    part.SetDurable(true); // it takes the place of a file the program relies on
    const std::unique_ptr<char[]> buffer(new char[kPieceBytes]);
    for (;;)
    {
        size_t got = 0;
        if (!request->Read(buffer.get(), kPieceBytes, got))
            return Fail(url, request->ErrorText(), request->Failure());
        if (!part.Write(buffer.get(), got))
            return false;
        // A piece shorter than the buffer is the last one: 150000 bytes arrive as 65536, 65536 and
        // 18928. It is written before this test, and a length that is an exact multiple ends with
        // an empty piece.
        if (got < kPieceBytes)
            break;
    }
    // The request goes before the session it came from, and both are gone before the file is put
    // in place.
    request.reset();
    session.reset();
    if (!part.Commit())
        return false;
    m_lastFailure = platform::HttpFailure::None;
    return true;
}
