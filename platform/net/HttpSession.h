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

// The floor under every transfer: slower than this for this long, the
// request is given up. It lies far below the slowest dial-up line, so only
// a server that trickles (a header line now and then, a byte a second) meets
// it; the bytes of the header do not count.
constexpr uint32_t kHttpLowSpeedBytes = 256;
constexpr uint32_t kHttpLowSpeedSeconds = 60;
// A small document (a few kilobytes: a list, a message) also has a bound on
// its whole time, long enough for the slowest line to bring a megabyte.
constexpr uint32_t kHttpSmallDocumentMs = 300000;

// What kind of answer a request expects: a file of any size, bounded by the
// speed floor, or a small document, bounded in its whole time as well.
enum class HttpSize
{
    Large,
    Small
};

// connect: setting up the connection, TLS included; receive: every wait for
// the answer and for each further piece of the body. A request is one small
// GET that goes out in one write, so it has no time-out of its own. The
// speed floor and, for a small document, the whole time bound what a
// server that keeps sending a little can hold a request for.
struct HttpTimeouts
{
    uint32_t connectMs = 60000;
    uint32_t receiveMs = 60000;
    uint32_t lowSpeedBytes = kHttpLowSpeedBytes;
    uint32_t lowSpeedSeconds = kHttpLowSpeedSeconds;
    uint32_t smallDocumentMs = kHttpSmallDocumentMs;
};

struct HttpUrlOptions
{
    // Never an answer from a cache: the request tells proxies to ask the server.
    bool reload = false;
    // Only https, redirects included; an "http" address is refused.
    bool httpsOnly = false;
    // The largest body taken (0: no limit); one announced or found larger
    // fails the request (HttpRequest::TooLarge).
    uint64_t maxBytes = 0;
    HttpSize size = HttpSize::Large;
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
