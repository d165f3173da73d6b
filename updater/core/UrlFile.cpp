/*
 * Fetches one https address into a local file and answers with a text: kUrlFileOk, or what failed.
 * The order is fixed: address check, sweep of old temp files, session, request, status, then a
 * loop that copies the body through one buffer into an OwnedTemp. Nothing takes the target's place
 * before Commit, so a failure at an earlier step needs no more than a return. The limit for the
 * whole transfer comes from the user's registry settings, not from the caller.
 */
#include "updater/core/UrlFile.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/OwnedTemp.h"
#include "platform/net/HttpRequest.h"
#include "updater/core/UpdaterRegistry.h"

#include <memory>

namespace
{
constexpr const char* kAgent = "Microsoft Internet Browser";
// The body goes through this buffer piece by piece.
constexpr size_t kPieceBytes = 64 * 1024;

// The updater's setting for the whole time of a download, in seconds.
constexpr const char* kDeadlineKey = "Software\\KORVX\\Dalvano\\Settings";
constexpr const char* kDeadlineValue = "DownloadTimeout";
constexpr uint32_t kDefaultDeadlineSeconds = 30 * 60;
constexpr uint32_t kMaxDeadlineSeconds = 24 * 60 * 60;

uint32_t DownloadDeadlineMs()
{
    uint32_t seconds = CUpdaterRegistry::ReadDword(platform::RegRoot::CurrentUser, kDeadlineKey,
                                                   kDeadlineValue, kDefaultDeadlineSeconds);
    // Zero and values above a day fall back to the default, not to the nearest bound: 90000 gives
    // 1800. The upper bound also keeps the product below within 32 bits, as 86400 * 1000 is
    // 86400000.
    if (seconds == 0 || seconds > kMaxDeadlineSeconds)
        seconds = kDefaultDeadlineSeconds;
    return seconds * 1000u;
}

std::string TooLarge(uint64_t maxBytes)
{
    // The literal is split because a hex escape takes in every hex digit after it: the e of "er"
    // would become part of \xDF.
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
    // a server that sends just fast enough would hold a module for days
    platform::HttpTimeouts bounded = timeouts;
    // Overrides whatever wholeMs the caller passed; the other timeouts stay as given.
    bounded.wholeMs = DownloadDeadlineMs();
    session->SetTimeouts(bounded);
    platform::HttpUrlOptions options;
    options.reload = true;
    options.httpsOnly = true;
    options.maxBytes = maxBytes;
    options.size = size;
    const std::unique_ptr<platform::HttpRequest> request = session->OpenUrl(url, options);
    if (!request)
        return (session->LastFailure() == platform::HttpFailure::Deadline
                    ? "Download abgebrochen: " + session->LastError()
                    : session->LastError())
            .substr(0, 254);
    const int status = request->StatusCode();
    if (status < 200 || status > 299)
        return platform::FormatC("Remotefile konnte nicht ge\xF6"
                                 "ffnet werden. Fehler %d.",
                                 status);

    // Made only after a 2xx status, so an error answer does not get as far as a temp file.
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
        // A read that succeeds with no bytes marks the end of the body; an empty body therefore
        // commits an empty file.
        if (got == 0)
            break;
        if (!part.Write(buffer.get(), got))
            return "Datei konnte nicht geschrieben werden: " + target;
    }
    if (!part.Commit())
        return "Datei konnte nicht geschrieben werden: " + target;
    return kUrlFileOk;
}
