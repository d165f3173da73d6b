#pragma once
#include "platform/net/NetExport.h"
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform
{
struct HttpTimeouts;
struct HttpUrlOptions;
enum class HttpProxy;
enum class HttpFailure;

// One answer of a web server, read as it arrives. Made by
// HttpSession::OpenUrl; destroying it closes the connection.
class PLATFORM_NET_API HttpRequest
{
  public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // The status of the final answer (after redirects).
    int StatusCode() const;

    // Fills the buffer from the body; `got` is smaller than `size` only at
    // the end of the body (0 after it). False when the body cannot be read
    // to its end: the server closed before the length it announced, the
    // receive time-out passed, the connection failed. The bytes of a failed
    // read are not handed out.
    bool Read(char* buffer, size_t size, size_t& got);

    const std::string& ErrorText() const;
    // Whether the body was refused for its size (HttpUrlOptions::maxBytes).
    bool TooLarge() const;
    // Why the answer broke off; HttpFailure::None while it is whole so far.
    HttpFailure Failure() const;

  private:
    friend class HttpSession;
    struct Transfer;
    explicit HttpRequest(std::unique_ptr<Transfer> transfer);
    // Sends the request and waits for the answer to begin; false with the
    // reason when no answer came.
    static std::unique_ptr<HttpRequest> Start(const std::string& url, const std::string& agent,
                                              HttpProxy proxy, const HttpTimeouts& timeouts,
                                              const HttpUrlOptions& options,
                                              const std::function<bool()>& waitHook,
                                              std::string& error, HttpFailure& failure);

    std::unique_ptr<Transfer> m_transfer;
};
} // namespace platform
