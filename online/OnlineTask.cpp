#include "online/OnlineTask.h"

#include "connection/OnlineController.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/net/HttpRequest.h"
#include "settings/Settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <strings.h>

namespace
{
// The body goes through this buffer piece by piece, so no memory grows with
// the file.
constexpr size_t kPieceBytes = 100;

// A download on its way: a temporary file beside the target, renamed over
// it once complete; removed when it never gets there.
class PartFile
{
  public:
    explicit PartFile(const std::string& target) : m_target(target) {}
    ~PartFile()
    {
        if (m_file)
            std::fclose(m_file);
        if (!m_temp.empty() && !m_committed)
            ::unlink(m_temp.c_str());
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool Open()
    {
        std::string pattern = m_target + ".part-XXXXXX";
        const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return false;
        m_temp = pattern;
        ::fchmod(fd, 0644);
        m_file = ::fdopen(fd, "wb");
        if (!m_file)
            ::close(fd);
        return m_file != nullptr;
    }

    bool Write(const char* bytes, size_t count)
    {
        return count == 0 || std::fwrite(bytes, 1, count, m_file) == count;
    }

    bool Commit()
    {
        const bool flushed = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        m_committed = flushed && closed && ::rename(m_temp.c_str(), m_target.c_str()) == 0;
        return m_committed;
    }

  private:
    std::string m_target;
    std::string m_temp;
    std::FILE* m_file = nullptr;
    bool m_committed = false;
};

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

bool COnlineTask::DownloadFile(const std::string& url, const std::string& localPath)
{
    return Download(url, localPath, false);
}

bool COnlineTask::DownloadSecureFile(const std::string& url, const std::string& localPath)
{
    const std::string secure = SecureUrl(url);
    return !secure.empty() && Download(secure, localPath, true);
}

bool COnlineTask::Download(const std::string& url, const std::string& localPath, bool httpsOnly)
{
    if (localPath.empty() || !m_pController->IsConnected())
        return false;
    auto session = platform::HttpSession::Open(kAgent, platform::HttpProxy::System);
    if (!session || !m_pController->IsConnected())
        return false;
    session->SetTimeouts(m_timeouts);
    platform::HttpUrlOptions options;
    options.httpsOnly = httpsOnly;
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
    PartFile part(platform::NativePath(localPath));
    if (!part.Open())
        return false;
    char buffer[kPieceBytes];
    for (;;)
    {
        size_t got = 0;
        if (!request->Read(buffer, sizeof(buffer), got))
        {
            platform::LogLine("Download " + ForLog(url) + ": " + request->ErrorText());
            return false;
        }
        if (!part.Write(buffer, got))
            return false;
        if (got < sizeof(buffer))
            break;
    }
    request.reset();
    session.reset();
    return part.Commit();
}
