/*
 * Carries what the requests of one client share (agent text, proxy rule, time-outs, wait hook) and
 * hands it to HttpRequest::Start for each address. Open is the only way to a session, because
 * libcurl must be initialised before the first request. Each OpenUrl overwrites the last error and
 * failure, so a caller reads them before it asks for the next address.
 */
#include "platform/net/HttpSession.h"

#include "platform/net/HttpRequest.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

namespace platform
{
namespace
{
bool StartWebClient()
{
    // once per process; libcurl's global state lives as long as the process
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}
} // namespace

std::unique_ptr<HttpSession> HttpSession::Open(const std::string& agent, HttpProxy proxy)
{
    if (!StartWebClient())
        return nullptr;
    return std::unique_ptr<HttpSession>(new HttpSession(agent, proxy));
}

HttpSession::HttpSession(const std::string& agent, HttpProxy proxy) : m_agent(agent), m_proxy(proxy)
{
}

HttpSession::~HttpSession() = default;

std::unique_ptr<HttpRequest> HttpSession::OpenUrl(const std::string& url,
                                                  const HttpUrlOptions& options)
{
    m_lastError.clear();
    m_lastFailure = HttpFailure::None;
    return HttpRequest::Start(url, m_agent, m_proxy, m_timeouts, options, m_waitHook, m_lastError,
                              m_lastFailure);
}

std::string HttpDeadlineText(uint32_t wholeMs)
{
    // With 0 the default of 1800000 ms gives "30 Minuten"; 90000 is no whole minute and gives "90
    // Sekunden".
    const uint32_t ms = wholeMs ? wholeMs : kHttpWholeRequestMs;
    std::string span;
    if (ms % 60000 == 0)
        span = std::to_string(ms / 60000) + (ms == 60000 ? " Minute" : " Minuten");
    else if (ms % 1000 == 0)
        span = std::to_string(ms / 1000) + (ms == 1000 ? " Sekunde" : " Sekunden");
    else
        span = std::to_string(ms) + " Millisekunden";
    // The literal is split after each escape because a hex escape takes in every hex digit behind
    // it: the "b" would become part of the character.
    return "Die \xDC"
           "bertragung hat ihr Zeitlimit von " +
           span +
           " \xFC"
           "berschritten.";
}
} // namespace platform
