#pragma once
#include "platform/net/NetExport.h"
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class HttpRequest;

// How a session reaches the web: through the proxy the environment names
// (http_proxy, https_proxy, all_proxy, no_proxy), or straight to the server
// whatever the environment says.
enum class HttpProxy
{
    System,
    Direct
};

// connect: setting up the connection, TLS included; receive: every wait for
// the answer and for each further piece of the body. A request is one small
// GET that goes out in one write, so it has no time-out of its own.
struct HttpTimeouts
{
    uint32_t connectMs = 60000;
    uint32_t receiveMs = 60000;
};

struct HttpUrlOptions
{
    // Never an answer from a cache: the request tells proxies to ask the server.
    bool reload = false;
    // Only https, redirects included; an "http" address is refused.
    bool httpsOnly = false;
};

// A session of the web client: the agent text, the proxy rule and the
// time-outs that its requests use. Requests go to the network at once; no
// answer is kept in a cache. https is checked against the system's trusted
// certificates (chain, validity and host name); a test may trust its own
// authority as well by naming its file in DALVANO_TEST_CA_FILE.
class PLATFORM_NET_API HttpSession
{
  public:
    // nullptr when the web client cannot be started.
    static std::unique_ptr<HttpSession> Open(const std::string& agent, HttpProxy proxy);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    void SetTimeouts(const HttpTimeouts& timeouts) { m_timeouts = timeouts; }
    const HttpTimeouts& GetTimeouts() const { return m_timeouts; }

    // Sends a GET for an http or https address, follows redirects, and
    // returns once the answer has begun: its status code is known then.
    // nullptr when no answer came (no connection, a refused certificate, a
    // time-out, an address of another kind); LastError() says why.
    std::unique_ptr<HttpRequest> OpenUrl(const std::string& url,
                                         const HttpUrlOptions& options = {});
    const std::string& LastError() const { return m_lastError; }

  private:
    HttpSession(const std::string& agent, HttpProxy proxy);

    std::string m_agent;
    HttpProxy m_proxy;
    HttpTimeouts m_timeouts;
    std::string m_lastError;
};
} // namespace platform
