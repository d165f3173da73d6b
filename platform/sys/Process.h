#pragma once
#include "platform/loop/MessageLoop.h"
#include "platform/sys/SysExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform
{
struct ProcessInfo
{
    int pid = 0;
    std::string imagePath; // full path of the running program
    std::string imageName; // its file name
};

enum class [[nodiscard]] ExitWait{
    Exited, Timeout,
    Failed // no such process
};

// Starting, finding and ending programs of this user.
class PLATFORM_SYS_API Process
{
  public:
    // Starts argv[0] (a path, or a name looked up in PATH) with the
    // arguments exactly as given: no shell, no inherited handles but the
    // standard ones, in a session of its own (ChildProcess of
    // platform/base). An empty workDir keeps ours.
    static bool Start(const std::vector<std::string>& argv, const std::string& workDir = {},
                      int* pid = nullptr);

    static bool List(std::vector<ProcessInfo>& out);
    // Empty when the process is gone or not ours to look at.
    static std::string ImagePath(int pid);
    // The files mapped into the process (the program, its libraries), sorted.
    static bool Modules(int pid, std::vector<std::string>& out);
    static bool IsRunning(int pid);

    // Sends msg to the first titled top-level window of the process and
    // waits up to timeoutMs for it to be handled. A process without such a
    // window is left alone: false then, and when the window did not answer.
    static bool AskToClose(int pid, uint32_t msg = kMsgClose, uint32_t timeoutMs = 5000);
    // Asks the process to end by the system's request (SIGTERM), which it
    // may handle or ignore.
    static bool RequestEnd(int pid);
    // Ends it at once (SIGKILL).
    static bool Terminate(int pid);
    // Waits for the end of a process; the exit code is known for the
    // processes started here (-1 for others and for a death by signal).
    static ExitWait WaitForExit(int pid, uint32_t timeoutMs, int* exitCode = nullptr);
};
} // namespace platform
