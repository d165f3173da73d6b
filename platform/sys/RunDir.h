#pragma once
#include "platform/sys/SysExport.h"

#include <string>

namespace platform
{
// The user's private folder below the root for the state that processes
// share while they run (named mutexes, window sockets): <root>/run/<sub>,
// mode 0700. Empty when it cannot be made or belongs to someone else.
PLATFORM_SYS_API std::string PrivateRunDir(const std::string& sub);

// A file name for any object name: readable names stay, everything else
// (slashes, control bytes, long names) turns into a fixed-length digest.
PLATFORM_SYS_API std::string RunFileName(const std::string& objectName);
} // namespace platform
