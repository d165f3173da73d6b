#include "online/OnlineTask.h"

#include "connection/OnlineController.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/OwnedTemp.h"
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

bool COnlineTask::Download(const std::string& url, const std::string& localPath, bool httpsOnly,
                           uint64_t maxBytes, platform::HttpSize size)
{
    if (localPath.empty() || !m_pController->IsConnected())
        return false;
    // what a killed run left beside the file goes first
    platform::SweepOwnedTemps(platform::NativePath(localPath), kTempTag);
    auto session = platform::HttpSession::Open(kAgent, platform::HttpProxy::System);
    if (!session || !m_pController->IsConnected())
        return false;
    session->SetTimeouts(m_timeouts);
    platform::HttpUrlOptions options;
    options.httpsOnly = httpsOnly;
    options.maxBytes = maxBytes;
    options.size = size;
    auto request = session->OpenUrl(url, options);
    if (!request)
    {
        platform::LogLine("Download " + ForLog(url) + ": " + session->LastError());
        return false;
    }
    const int status = request->StatusCode();
    if (status < 200 || status > 299)
    {
        platform::LogLine("Download " + ForLog(url) + ": status " + std::to_string(status));
        return false;
    }
    platform::OwnedTemp part(platform::NativePath(localPath), kTempTag);
    if (!part.IsOpen())
        return false;
    part.SetDurable(true); // it takes the place of a file the program relies on
    const std::unique_ptr<char[]> buffer(new char[kPieceBytes]);
    for (;;)
    {
        size_t got = 0;
        if (!request->Read(buffer.get(), kPieceBytes, got))
        {
            platform::LogLine("Download " + ForLog(url) + ": " + request->ErrorText());
            return false;
        }
        if (!part.Write(buffer.get(), got))
            return false;
        if (got < kPieceBytes)
            break;
    }
    request.reset();
    session.reset();
    return part.Commit();
}
