/*
 * Passes each log line to one process-wide sink, or to standard error when none is set.
 */
#include "platform/base/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform
{
namespace
{
std::mutex g_lock;
LogSink g_sink;
} // namespace

void LogLine(const std::string& line)
{
    LogSink sink;
    {
        // Copied under the lock but called outside it, so a sink that itself logs or swaps the
        // sink does not deadlock.
        std::lock_guard lock(g_lock);
        sink = g_sink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

LogSink SetLogSink(LogSink sink)
{
    std::lock_guard lock(g_lock);
    return std::exchange(g_sink, std::move(sink));
}
} // namespace platform
