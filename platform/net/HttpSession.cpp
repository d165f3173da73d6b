#include "platform/net/HttpSession.h"

#include "platform/net/HttpRequest.h"

#include <curl/curl.h>

#include <mutex>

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
    return HttpRequest::Start(url, m_agent, m_proxy, m_timeouts, options, m_lastError);
}
} // namespace platform
