#pragma once
#include "platform/base/BaseExport.h"
#include <functional>
#include <string>

namespace platform
{
// Lines the platform writes for whoever looks after the program, not for the
// user (a worker thread that missed its time limit, say). A program with a
// log file installs a sink; without one the lines go to standard error.
using LogSink = std::function<void(const std::string& line)>;

PLATFORM_BASE_API void LogLine(const std::string& line);
// Installs a sink (an empty one restores standard error); returns the previous one.
PLATFORM_BASE_API LogSink SetLogSink(LogSink sink);
} // namespace platform
