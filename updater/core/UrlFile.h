#pragma once
#include "platform/net/HttpSession.h"

#include <cstdint>
#include <string>

// The answer of a download that succeeded.
constexpr const char* kUrlFileOk = "YES";
// Bounds the updater's downloads when no size is known.
constexpr uint64_t kMaxDownloadBytes = 256u << 20;
// What a download writes beside its file until it is whole.
constexpr const char* kUrlFileTempTag = "part";

// Downloads an https address into file, never from a cache, with the
// system's proxy settings and a verified server certificate. The body is
// written beside the file and put in its place only when it arrived whole
// with a 2xx status and within maxBytes; a small document has a bound on
// its whole time as well. "YES" on success, else the reason.
std::string fnGetURLFile(const std::string& url, const std::string& file,
                         uint64_t maxBytes = kMaxDownloadBytes,
                         const platform::HttpTimeouts& timeouts = {},
                         platform::HttpSize size = platform::HttpSize::Large);
