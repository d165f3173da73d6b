/*
 * Fetches an http or https document through libcurl, blocking the caller yet handing the body out
 * piece by piece. Start sets up a Transfer and pumps it until the first body bytes or the end;
 * Read then takes kept bytes first and pumps on for the rest. There is no thread of its own: the
 * transfer moves only while Start or Read runs, and the callbacks are called from within them, so
 * the shared fields need no lock as long as one thread uses the request.
 */
#include "platform/net/HttpRequest.h"

#include "platform/net/HttpSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <strings.h>

namespace platform
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

// Body bytes kept ahead of the reader; beyond this the transfer pauses, so
// memory does not grow with the file.
constexpr size_t kHighWater = 256 * 1024;
constexpr long kMaxRedirects = 10;
// The longest single wait while the connection is still being set up
// (libcurl's connect time-out governs that phase).
constexpr int kSetupPollMs = 100;

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}
} // namespace

// Owns the libcurl handles and what the callbacks share with Read. The callbacks hold its plain
// address, so it stays at one place on the heap; moving the unique_ptr does not move it.
struct HttpRequest::Transfer
{
    ~Transfer()
    {
        // The easy handle leaves the multi handle before either is freed, and the header list goes
        // last because the easy handle refers to it. After a failed Start some of these may still
        // be null.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    size_t Unread() const { return pending.size() - pendingPos; }
    void Touch() { lastActivity = SteadyClock::now(); }

    // Drives the transfer until `ready` holds or it ends.
    void Pump(const std::function<bool()>& ready)
    {
        // Each round moves data first and checks the time after, so bytes that have already
        // arrived count before a time-out is declared. A failure sets done, which ends the loop
        // just as the end of the transfer does.
        while (!ready() && !done)
        {
            int running = 0;
            const CURLMcode code = curl_multi_perform(multi, &running);
            if (code != CURLM_OK)
            {
                Fail(curl_multi_strerror(code));
                return;
            }
            CollectResult();
            if (!done)
                CheckBounds();
            if (ready() || done)
                return;
            // The added millisecond makes up for MsUntil rounding down: with 0.4 ms left it gives
            // 0, and the wait becomes 1 ms rather than an empty spin. With 40 ms left and no hook
            // the limit is 41 ms.
            uint64_t waitLimit = std::min<uint64_t>(kSetupPollMs, MsUntil(deadline) + 1);
            if (waitHook)
                waitLimit = std::min<uint64_t>(waitLimit, kHttpWaitHookMs);
            int waitMs = static_cast<int>(waitLimit);
            if (requestSent)
            {
                const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      SteadyClock::now() - lastActivity)
                                      .count();
                if (idle >= static_cast<long long>(receiveMs))
                {
                    Fail("no data from the server within " + std::to_string(receiveMs) + " ms");
                    return;
                }
                waitMs = static_cast<int>(std::min<long long>(receiveMs - idle, waitMs));
            }
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
    }

    static uint64_t MsUntil(SteadyClock::time_point when)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(when - SteadyClock::now())
                .count();
        return left > 0 ? static_cast<uint64_t>(left) : 0;
    }

    // The whole time and the caller's hook, between two steps of the transfer.
    void CheckBounds()
    {
        const SteadyClock::time_point now = SteadyClock::now();
        if (now >= deadline)
        {
            Fail(HttpDeadlineText(wholeMs), HttpFailure::Deadline);
            return;
        }
        if (waitHook && now - lastHook >= std::chrono::milliseconds(kHttpWaitHookMs))
        {
            lastHook = now;
            // The literal is split because a hex escape takes in every hex digit that follows, and
            // the first letters of the next part are such digits.
            if (!waitHook())
                Fail("Die \xDC"
                     "bertragung wurde abgebrochen.",
                     HttpFailure::Cancelled);
        }
    }

    void CollectResult()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
        {
            if (message->msg != CURLMSG_DONE)
                continue;
            done = true;
            // Two ways lead to tooLarge: libcurl refuses an announced length above the limit with
            // CURLE_FILESIZE_EXCEEDED, and OnBody stops a body that grows past it. The second ends
            // as a write error, so tooLarge is looked at before the general result.
            if (message->data.result == CURLE_FILESIZE_EXCEEDED)
                tooLarge = true;
            if (tooLarge)
                Fail("the answer is larger than " + std::to_string(maxBytes) + " bytes",
                     HttpFailure::TooLarge);
            else if (message->data.result != CURLE_OK)
                Fail(errorBuffer[0] ? errorBuffer : curl_easy_strerror(message->data.result));
        }
    }

    // The first reason stays: a later failure changes neither the text nor the kind.
    void Fail(const std::string& why, HttpFailure kind = HttpFailure::Failed)
    {
        done = true;
        if (!failed)
        {
            errorText = why;
            failure = kind;
        }
        failed = true;
    }

    // 0 until a response has come, which is how Start tells a failed connection from an answer
    // that broke off.
    long Status() const
    {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // Takes the whole piece or none of it: libcurl hands a paused piece over again in full, so the
    // pause has to be decided before anything is copied or counted. With directRoom 1000 and
    // nothing unread, a piece of 16384 bytes puts 1000 into the reader's buffer and 15384 into
    // pending.
    static size_t OnBody(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        size_t bytes = size * count;
        // Subtracting avoids a sum that could overflow, and received never exceeds a set maxBytes.
        // With a limit of 1000 and 900 received, 100 more bytes pass and 101 end the transfer.
        if (self->maxBytes > 0 && bytes > self->maxBytes - self->received)
        {
            self->tooLarge = true;
            return 0; // ends the transfer with a write error
        }
        // the reader's own buffer first, the rest kept until it asks
        const size_t direct = std::min(bytes, self->directRoom);
        // The mark is checked before appending, so pending can go beyond it by one piece.
        if (bytes - direct > 0 && self->Unread() >= kHighWater)
        {
            self->paused = true;
            return CURL_WRITEFUNC_PAUSE; // handed again once the reader caught up
        }
        if (direct > 0)
        {
            std::memcpy(self->direct, data, direct);
            self->direct += direct;
            self->directRoom -= direct;
            self->directGot += direct;
            data += direct;
            bytes -= direct;
        }
        if (bytes > 0)
        {
            if (self->pendingPos == self->pending.size())
            {
                self->pending.clear();
                self->pendingPos = 0;
            }
            else if (self->pendingPos > 0)
            {
                self->pending.erase(0, self->pendingPos);
                self->pendingPos = 0;
            }
            self->pending.append(data, bytes);
        }
        self->received += direct + bytes;
        self->bodyBegun = true;
        self->Touch();
        // The full count has to be returned even though bytes was reduced; a smaller number means
        // a write error to libcurl.
        return size * count;
    }

    static size_t OnHeader(char*, size_t size, size_t count, void* user)
    {
        static_cast<Transfer*>(user)->Touch();
        return size * count;
    }

    // Called once the connection stands, before the request goes out: from
    // here on the receive time-out counts.
    static int OnConnected(void* user, char*, char*, int, int)
    {
        auto* self = static_cast<Transfer*>(user);
        self->requestSent = true;
        self->Touch();
        return CURL_PREREQFUNC_OK;
    }

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string pending;
    size_t pendingPos = 0;
    // While the reader waits with an empty buffer, the body goes there at once.
    char* direct = nullptr;
    // Above 0 only while pending has nothing unread, which keeps the body in order.
    size_t directRoom = 0;
    size_t directGot = 0;
    uint64_t received = 0;
    uint64_t maxBytes = 0;
    bool tooLarge = false;
    uint32_t receiveMs = 0;
    SteadyClock::time_point lastActivity = SteadyClock::now();
    bool requestSent = false;
    bool bodyBegun = false;
    bool paused = false;
    bool done = false;
    bool failed = false;
    HttpFailure failure = HttpFailure::None;
    std::string errorText;
    uint32_t wholeMs = kHttpWholeRequestMs;
    SteadyClock::time_point deadline = SteadyClock::time_point::max();
    std::function<bool()> waitHook;
    SteadyClock::time_point lastHook = SteadyClock::now();
};

HttpRequest::HttpRequest(std::unique_ptr<Transfer> transfer) : m_transfer(std::move(transfer)) {}

HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::Start(const std::string& url, const std::string& agent,
                                                HttpProxy proxy, const HttpTimeouts& timeouts,
                                                const HttpUrlOptions& options,
                                                const std::function<bool()>& waitHook,
                                                std::string& error, HttpFailure& failure)
{
    failure = HttpFailure::Failed;
    const bool secure = StartsWithNoCase(url, "https://");
    if (!secure && !(StartsWithNoCase(url, "http://") && !options.httpsOnly))
    {
        error = options.httpsOnly ? "not an https address" : "not an http or https address";
        return nullptr;
    }
    auto t = std::make_unique<Transfer>();
    t->easy = curl_easy_init();
    t->multi = curl_multi_init();
    if (!t->easy || !t->multi)
    {
        error = "the web client could not be started";
        return nullptr;
    }
    // With 0 the idle check in Pump would fail at once.
    t->receiveMs = std::max<uint32_t>(timeouts.receiveMs, 1);
    // the whole time counts from here; a small document has the shorter bound
    t->wholeMs = timeouts.wholeMs ? timeouts.wholeMs : kHttpWholeRequestMs;
    if (options.size == HttpSize::Small && timeouts.smallDocumentMs > 0)
        t->wholeMs = std::min(t->wholeMs, timeouts.smallDocumentMs);
    t->deadline = SteadyClock::now() + std::chrono::milliseconds(t->wholeMs);
    t->waitHook = waitHook;
    CURL* easy = t->easy;
    // an https address stays https through every redirect
    const char* protocols = secure ? "https" : "http,https";
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl takes 0 as its own default time-out, so the least value passed is 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<uint32_t>(timeouts.connectMs, 1)));
    if (timeouts.lowSpeedSeconds > 0 && timeouts.lowSpeedBytes > 0)
    {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(timeouts.lowSpeedBytes));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeouts.lowSpeedSeconds));
    }
    t->maxBytes = options.maxBytes;
    // 0 sets no limit. The option takes a signed number, hence the cap at INT64_MAX.
    if (options.maxBytes > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(std::min<uint64_t>(options.maxBytes, INT64_MAX)));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // the system's store stays trusted through its folder; this adds the file
    if (const char* extra = std::getenv("DALVANO_TEST_CA_FILE"); extra && *extra)
        curl_easy_setopt(easy, CURLOPT_CAINFO, extra);
    if (proxy == HttpProxy::Direct)
        curl_easy_setopt(easy, CURLOPT_PROXY, ""); // no proxy, whatever the environment says
    if (options.reload)
    {
        t->headers = curl_slist_append(t->headers, "Cache-Control: no-cache");
        t->headers = curl_slist_append(t->headers, "Pragma: no-cache");
        // libcurl does not copy this list; the Transfer keeps it until the easy handle is gone.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, t.get());
    if (curl_multi_add_handle(t->multi, easy) != CURLM_OK)
    {
        error = "the web client could not be started";
        return nullptr;
    }
    Transfer* raw = t.get();
    raw->Pump([raw] { return raw->bodyBegun; });
    // an answer that began and broke off later is reported by Read
    if (raw->failed && raw->Status() == 0)
    {
        error = raw->errorText;
        failure = raw->failure;
        return nullptr;
    }
    failure = HttpFailure::None;
    return std::unique_ptr<HttpRequest>(new HttpRequest(std::move(t)));
}

int HttpRequest::StatusCode() const
{
    return static_cast<int>(m_transfer->Status());
}

bool HttpRequest::Read(char* buffer, size_t size, size_t& got)
{
    Transfer& t = *m_transfer;
    got = 0;
    while (got < size)
    {
        if (t.Unread() > 0)
        {
            const size_t take = std::min(size - got, t.Unread());
            std::memcpy(buffer + got, t.pending.data() + t.pendingPos, take);
            t.pendingPos += take;
            got += take;
            continue;
        }
        if (t.done)
            break;
        if (t.paused)
        {
            // Cleared first, because curl_easy_pause may call OnBody at once and that may pause
            // again. directRoom is 0 here, so the held piece goes to pending. Touch keeps the time
            // spent paused out of the idle count.
            t.paused = false;
            t.Touch();
            curl_easy_pause(t.easy, CURLPAUSE_CONT);
            continue;
        }
        // Pending is empty here, so writing straight into the caller's buffer cannot overtake
        // older bytes.
        t.direct = buffer + got;
        t.directRoom = size - got;
        t.directGot = 0;
        t.Pump([&t] { return t.directRoom == 0 || t.Unread() > 0; });
        got += t.directGot;
        // The buffer belongs to the caller; a callback during a later call must not write to it.
        t.direct = nullptr;
        t.directRoom = 0;
    }
    // A failed transfer still delivers full buffers from what it had kept; the read that comes up
    // short returns false with got 0. If it broke off after 1500 bytes, reads of 1000 give 1000
    // and then false, the last 500 not counted. A good end gives true with a short or zero got.
    if (t.failed && t.Unread() == 0 && got < size)
    {
        got = 0;
        return false;
    }
    return true;
}

bool HttpRequest::TooLarge() const
{
    return m_transfer->tooLarge;
}

HttpFailure HttpRequest::Failure() const
{
    return m_transfer->failure;
}

const std::string& HttpRequest::ErrorText() const
{
    return m_transfer->errorText;
}
} // namespace platform
