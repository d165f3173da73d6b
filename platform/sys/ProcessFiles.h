#pragma once
#include "platform/base/Files.h"
#include "platform/sys/SysExport.h"

#include <string>
#include <vector>

namespace platform
{
// Which files a running program holds, so that a file about to be replaced
// can be traced to the program that has it: its open descriptors
// (/proc/PID/fd) and its mapped files, the program and its libraries among
// them (/proc/PID/maps). Files are compared by what they are, device and
// inode, so a file reached by another name or renamed since still matches.
// Only this user's programs can be looked into.
class PLATFORM_SYS_API ProcessFiles
{
  public:
    // The identities of the files the process holds, sorted, each once.
    // False when the process is gone or not ours to look at.
    static bool Held(int pid, std::vector<FileIdentity>& out);
    static bool Holds(int pid, const std::string& path);
};
} // namespace platform
