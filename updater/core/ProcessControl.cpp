/*
 * Finds running programs that hold a file, asks them to close or ends them, and starts other
 * programs. EnumerateProcesses builds the map of pid text to image name that FindModuleUsers
 * searches; the pids found there can go to SendCloseToProcess, or to KillProcess, which does not
 * ask. Helpers read /proc to recognise stopped processes and those of another emulated machine.
 * Processes may end between these calls, so one that cannot be read is passed over instead of
 * failing the whole scan.
 */
#include "updater/core/ProcessControl.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/sys/Process.h"
#include "platform/sys/ProcessFiles.h"
#include "platform/sys/ServerRegistration.h"
#include "platform/sys/WindowDirectory.h"
#include "updater/core/CommandMacro.h"
#include "updater/core/UpdaterApp.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace
{
// a program that does not handle its messages must not hold the updater
constexpr uint32_t kSendTimeoutMs = 5000;

bool FirstTitledWindow(int pid, platform::WindowInfo& found)
{
    for (const platform::WindowInfo& window :
         platform::WindowDirectory::Instance().WindowsOfProcess(pid))
        if (!window.caption.empty())
        {
            found = window;
            return true;
        }
    return false;
}
// Whether the process is stopped (by a signal, or traced): it handles
// nothing, and every question to its windows would wait in vain.
bool IsStopped(int pid)
{
    std::string stat;
    // A process whose stat cannot be read counts as not stopped, so its windows are still looked
    // up.
    if (!platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat, 1 << 16))
        return false;
    const size_t close = stat.rfind(')'); // the name may hold blanks and brackets
    // The state letter stands two characters after the last bracket: in "7 (a) b) T 1" that is T,
    // stopped by a signal; t means traced.
    return close != std::string::npos && close + 2 < stat.size() &&
           (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

// The emulated machine a process runs in: its DALVANO_ROOT, if any.
bool MachineOf(int pid, std::string& root, bool& set)
{
    std::string environment;
    if (!platform::ReadWholeFile("/proc/" + std::to_string(pid) + "/environ", environment,
                                 4u << 20))
        return false;
    set = false;
    // The equals sign is part of the comparison, so a longer variable name with the same beginning
    // does not match.
    constexpr std::string_view kName = "DALVANO_ROOT=";
    for (size_t start = 0; start < environment.size();)
    {
        // Entries are separated by NUL characters; a last one without its NUL runs to the end of
        // the text.
        size_t end = environment.find('\0', start);
        if (end == std::string::npos)
            end = environment.size();
        const std::string_view entry(environment.data() + start, end - start);
        if (entry.substr(0, kName.size()) == kName)
        {
            root = std::string(entry.substr(kName.size()));
            // An empty value still counts as set, which differs from having no variable at all.
            set = true;
        }
        start = end + 1;
    }
    return true;
}
} // namespace

bool CProcessList::EnumerateProcesses(CProcessMap& map)
{
    map.clear();
    std::vector<platform::ProcessInfo> processes;
    if (!platform::Process::List(processes))
        return false;
    // programs of another emulated machine (another DALVANO_ROOT) are not
    // this installation's to close
    const char* ours = std::getenv("DALVANO_ROOT");
    for (const platform::ProcessInfo& p : processes)
    {
        std::string root;
        bool set = false;
        // Both sides must lack the variable or both must have the same value. If the updater has
        // none and a process has "/a", set is true while ours is null, and the process is skipped.
        // One whose environment cannot be read is skipped too, as its machine is unknown.
        if (p.pid <= 0 || p.imageName.empty() || !MachineOf(p.pid, root, set) ||
            set != (ours != nullptr) || (set && root != ours))
            continue;
        map[std::to_string(p.pid)] = p.imageName;
    }
    return true;
}

bool CProcessList::EnumerateModules(int pid, std::vector<std::string>& list)
{
    list.clear();
    // A pid of 0 stands for the updater's own process.
    if (!platform::Process::Modules(pid == 0 ? static_cast<int>(::getpid()) : pid, list))
        return false;
    for (std::string& path : list)
        path = platform::ToUpperAscii(path);
    // Sorting comes after the upper-casing, as changing case could break the order.
    std::sort(list.begin(), list.end());
    return true;
}

// Adds at most one user per call, the first found in the map's order, and does not clear users, so
// calls for several files can collect in one map. False means either that nobody was found or that
// the file could not be identified.
bool CProcessList::FindModuleUsers(const std::string& path, const CProcessMap& processes,
                                   CProcessMap& users)
{
    const std::string file = platform::NativePath(path);
    platform::FileIdentity wanted;
    if (!platform::IdentifyFile(file, wanted))
        return false;
    for (const auto& [pid, name] : processes)
    {
        std::vector<platform::FileIdentity> held;
        if (!platform::ProcessFiles::Held(std::stoi(pid), held))
            continue;
        // The binary search needs held in ascending order; an unsorted list could hide a user.
        if (std::binary_search(held.begin(), held.end(), wanted))
        {
            users[pid] = name;
            return true;
        }
    }
    return false;
}

std::string CProcessList::GetProcessImagePath(int pid)
{
    return platform::Process::ImagePath(pid);
}

// The answer depends on the way taken: with wait, that the window handled the message; without it,
// that the message was posted; with no window to ask, that the end request went out, which needs
// force. True therefore does not mean that the process has ended. unanswered becomes true only
// when a waited send was not handled.
bool CProcessControl::SendCloseToProcess(int pid, uint32_t message, bool force, bool wait,
                                         bool* unanswered)
{
    if (unanswered)
        *unanswered = false;
    platform::WindowInfo window;
    const bool stopped = IsStopped(pid);
    if (stopped)
        m_app.LogMessage(LOG_PROGRESS, "SendCloseToProcess(PID: %d): stopped, not asked", pid);
    if (!stopped && FirstTitledWindow(pid, window))
    {
        if (!wait)
        {
            m_app.LogMessage(LOG_PROGRESS, "SendCloseToProcess(PID: %d): posted", pid);
            return platform::WindowDirectory::Instance().Post(window.ref, message, 0, 0);
        }
        m_app.LogMessage(LOG_PROGRESS, "SendCloseToProcess(PID: %d)", pid);
        const bool handled =
            platform::WindowDirectory::Instance().Send(window.ref, message, 0, 0, kSendTimeoutMs);
        if (unanswered)
            *unanswered = !handled;
        return handled;
    }
    // Reached by stopped processes and those without a titled window; a window that fails to
    // answer has returned above, so force does not apply to it.
    if (!force)
        return false;
    m_app.LogMessage(LOG_PROGRESS, "SendCloseToProcess(PID: %d): end request", pid);
    return platform::Process::RequestEnd(pid);
}

bool CProcessControl::KillProcess(int pid)
{
    m_app.LogMessage(LOG_ENTRY, "KillProcess: %d", pid);
    // Zero and negative pids are refused first, since POSIX kill takes them for process groups.
    if (pid <= 0 || !platform::Process::Terminate(pid))
        return false;
    (void)platform::Process::WaitForExit(pid, 5000);
    return true;
}

// Looks only at the first window with a caption, and only at the first 1024 bytes of that caption.
bool CProcessControl::IsProductHelpWindow(int pid)
{
    platform::WindowInfo window;
    return FirstTitledWindow(pid, window) &&
           window.caption.substr(0, 1024).find("Dalvano") != std::string::npos;
}

// True means the program was started; its end and exit code are not waited for.
bool CProcessControl::ExecuteCommandLine(const std::string& file, const std::string& arguments)
{
    m_app.LogMessage(LOG_ENTRY, "ExecuteCommandLine: %s %s", file.c_str(), arguments.c_str());
    std::vector<std::string> argv{platform::NativePath(file)};
    for (const std::string& word : SplitCommandLine(arguments))
        argv.push_back(word);
    if (!platform::Process::Start(argv, platform::DirName(argv[0])))
    {
        m_app.LogMessage(LOG_ERROR, "ExecuteCommandLine Failure");
        return false;
    }
    m_app.LogMessage(LOG_PROGRESS, "ExecuteCommandLine Success");
    return true;
}

bool CProcessControl::ExecuteInstallSubProcess(const std::vector<std::string>& arguments,
                                               const std::string& text)
{
    m_app.LogMessage(LOG_ENTRY, "ExecuteInstallSubProcess: %s", text.c_str());
    // Starts as a failure, so an empty command or a failed start is reported like a bad exit code.
    int code = 1;
    int pid = 0;
    // a library's registration runs through the system's stand-in
    std::vector<std::string> command = arguments;
    platform::MapServerRegistration(command);
    if (!command.empty() && platform::ChildProcess::Start(command, {}, &pid))
    {
        // Without a proper end the exit code means nothing, so it is set back to 1 and cannot pass
        // as success.
        if (platform::ChildProcess::WaitFor(pid, 0xFFFFFFFFu, &code) !=
            platform::ChildProcess::State::Ended)
            code = 1;
    }
    if (code == 0)
    {
        m_app.LogMessage(LOG_PROGRESS, "ExecuteInstallSubProcess Success: ExitCode: %d", code);
        return true;
    }
    m_app.LogMessage(LOG_ERROR, "ExecuteInstallSubProcess Failure: ExitCode: %d", code);
    return false;
}
