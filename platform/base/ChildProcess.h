#pragma once
#include "platform/base/BaseExport.h"
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
// The programs this process starts. A program is started as an argument
// list: argv[0] (a path, or a name looked up in PATH) with the arguments
// exactly as given, no shell, no inherited handles but the standard ones, in
// a session of its own. Each child is reaped by a thread of its own, so a
// program left to run never lingers as a zombie and its exit code stays
// known. platform::Process (platform/sys) builds on this for all processes.
class PLATFORM_BASE_API ChildProcess
{
  public:
    enum class State
    {
        Unknown, // not started by this process
        Running,
        Ended
    };

    // An empty workDir keeps ours.
    static bool Start(const std::vector<std::string>& argv, const std::string& workDir = {},
                      int* pid = nullptr);
    // The exit code is -1 for a death by signal.
    static State StateOf(int pid, int* exitCode = nullptr);
    // Waits up to timeoutMs (0xFFFFFFFF: no limit) for the end of a child;
    // Running when it still runs at the limit, Unknown for any other pid.
    static State WaitFor(int pid, uint32_t timeoutMs, int* exitCode = nullptr);
};
} // namespace platform
