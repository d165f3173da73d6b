#include "updater/core/UrlFile.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSession.h"

#include <cstdio>
#include <memory>

namespace
{
constexpr const char* kAgent = "Microsoft Internet Browser";

// Removes the partial file when the download does not finish.
struct PartFile
{
    explicit PartFile(std::string path) : path(std::move(path)) {}
    ~PartFile()
    {
        if (file)
            std::fclose(file);
        if (!kept)
            platform::RemoveFile(path);
    }
    std::string path;
    FILE* file = nullptr;
    bool kept = false;
};
} // namespace

std::string fnGetURLFile(const std::string& url, const std::string& file, uint64_t maxBytes)
{
    // what the updater fetches it installs and runs: only over verified TLS
    if (url.compare(0, 8, "https://") != 0)
        return "Adresse ist keine https-Adresse: " + url;
    const std::unique_ptr<platform::HttpSession> session =
        platform::HttpSession::Open(kAgent, platform::HttpProxy::System);
    if (!session)
        return "Internet-Verbindung konnte nicht ge\xF6"
               "ffnet werden.";
    platform::HttpUrlOptions options;
    options.reload = true;
    options.httpsOnly = true;
    const std::unique_ptr<platform::HttpRequest> request = session->OpenUrl(url, options);
    if (!request)
        return session->LastError().substr(0, 254);
    const int status = request->StatusCode();
    if (status < 200 || status > 299)
        return platform::FormatC("Remotefile konnte nicht ge\xF6"
                                 "ffnet werden. Fehler %d.",
                                 status);

    const std::string target = platform::NativePath(file);
    PartFile part(target + ".part");
    part.file = std::fopen(part.path.c_str(), "wb");
    if (!part.file)
        return "Datei konnte nicht angelegt werden: " + target;
    char buffer[512];
    uint64_t total = 0;
    for (;;)
    {
        size_t got = 0;
        if (!request->Read(buffer, sizeof buffer, got))
            return ("Download abgebrochen: " + request->ErrorText()).substr(0, 254);
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes)
            return platform::FormatC("Remotefile ist gr\xF6\xDF"
                                     "er als %llu Bytes.",
                                     static_cast<unsigned long long>(maxBytes));
        if (std::fwrite(buffer, 1, got, part.file) != got)
            return "Datei konnte nicht geschrieben werden: " + target;
    }
    const bool flushed = std::fflush(part.file) == 0;
    std::fclose(part.file);
    part.file = nullptr;
    if (!flushed || !platform::RenameFile(part.path, target))
        return "Datei konnte nicht geschrieben werden: " + target;
    part.kept = true;
    return kUrlFileOk;
}
