#include "updater/core/UrlFile.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/OwnedTemp.h"
#include "platform/net/HttpRequest.h"

#include <memory>

namespace
{
constexpr const char* kAgent = "Microsoft Internet Browser";
// The body goes through this buffer piece by piece.
constexpr size_t kPieceBytes = 64 * 1024;

std::string TooLarge(uint64_t maxBytes)
{
    return platform::FormatC("Remotefile ist gr\xF6\xDF"
                             "er als %llu Bytes.",
                             static_cast<unsigned long long>(maxBytes));
}
} // namespace

std::string fnGetURLFile(const std::string& url, const std::string& file, uint64_t maxBytes,
                         const platform::HttpTimeouts& timeouts, platform::HttpSize size)
{
    // what the updater fetches it installs and runs: only over verified TLS
    if (url.compare(0, 8, "https://") != 0)
        return "Adresse ist keine https-Adresse: " + url;
    const std::string target = platform::NativePath(file);
    // what a killed run left beside the file goes first
    platform::SweepOwnedTemps(target, kUrlFileTempTag);
    const std::unique_ptr<platform::HttpSession> session =
        platform::HttpSession::Open(kAgent, platform::HttpProxy::System);
    if (!session)
        return "Internet-Verbindung konnte nicht ge\xF6"
               "ffnet werden.";
    session->SetTimeouts(timeouts);
    platform::HttpUrlOptions options;
    options.reload = true;
    options.httpsOnly = true;
    options.maxBytes = maxBytes;
    options.size = size;
    const std::unique_ptr<platform::HttpRequest> request = session->OpenUrl(url, options);
    if (!request)
        return session->LastError().substr(0, 254);
    const int status = request->StatusCode();
    if (status < 200 || status > 299)
        return platform::FormatC("Remotefile konnte nicht ge\xF6"
                                 "ffnet werden. Fehler %d.",
                                 status);

    platform::OwnedTemp part(target, kUrlFileTempTag);
    if (!part.IsOpen())
        return "Datei konnte nicht angelegt werden: " + target;
    const std::unique_ptr<char[]> buffer(new char[kPieceBytes]);
    for (;;)
    {
        size_t got = 0;
        if (!request->Read(buffer.get(), kPieceBytes, got))
            return request->TooLarge()
                       ? TooLarge(maxBytes)
                       : ("Download abgebrochen: " + request->ErrorText()).substr(0, 254);
        if (got == 0)
            break;
        if (!part.Write(buffer.get(), got))
            return "Datei konnte nicht geschrieben werden: " + target;
    }
    if (!part.Commit())
        return "Datei konnte nicht geschrieben werden: " + target;
    return kUrlFileOk;
}
