#pragma once
#include "platform/net/NetExport.h"
#include <cstdint>
#include <functional>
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
// Every request ends by this time at the latest, whatever the server does:
// a server that sends just above the speed floor would hold a large file
// for days.
constexpr uint32_t kHttpWholeRequestMs = 30 * 60 * 1000;
// How often a waiting request calls its session's wait hook at least.
constexpr uint32_t kHttpWaitHookMs = 50;

// Why a request gave no answer or broke off.
enum class HttpFailure
{
    None,
    Failed,   // no connection, a refused certificate, a stalled or cut-off answer
    TooLarge, // larger than HttpUrlOptions::maxBytes
    Deadline, // its whole time (HttpTimeouts::wholeMs) ran out
    Cancelled // the wait hook asked to end it
};

// Called on the requesting thread while a request waits on the network;
// false ends the request (HttpFailure::Cancelled).
using HttpWaitHook = std::function<bool()>;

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
// speed floor and the whole time (shorter for a small document) bound what
// a server that keeps sending a little can hold a request for.
struct HttpTimeouts
{
    uint32_t connectMs = 60000;
    uint32_t receiveMs = 60000;
    uint32_t lowSpeedBytes = kHttpLowSpeedBytes;
    uint32_t lowSpeedSeconds = kHttpLowSpeedSeconds;
    uint32_t smallDocumentMs = kHttpSmallDocumentMs;
    // from the request to the last byte of its answer; 0 counts as the default
    uint32_t wholeMs = kHttpWholeRequestMs;
};

// The German text of a request that ran out of its whole time.
PLATFORM_NET_API std::string HttpDeadlineText(uint32_t wholeMs);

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
    // The hook of the session's requests, called at least every
    // kHttpWaitHookMs while one waits: a caller on the user-interface thread
    // keeps its windows and timers going there, and ends the request when
    // what it was for is gone.
    void SetWaitHook(HttpWaitHook hook) { m_waitHook = std::move(hook); }

    // Sends a GET for an http or https address, follows redirects, and
    // returns once the answer has begun: its status code is known then.
    // nullptr when no answer came (no connection, a refused certificate, a
    // time-out, an address of another kind); LastError() says why.
    std::unique_ptr<HttpRequest> OpenUrl(const std::string& url,
                                         const HttpUrlOptions& options = {});
    const std::string& LastError() const { return m_lastError; }
    HttpFailure LastFailure() const { return m_lastFailure; }

  private:
    HttpSession(const std::string& agent, HttpProxy proxy);

    std::string m_agent;
    HttpProxy m_proxy;
    HttpTimeouts m_timeouts;
    HttpWaitHook m_waitHook;
    std::string m_lastError;
    HttpFailure m_lastFailure = HttpFailure::None;
};
} // namespace platform
