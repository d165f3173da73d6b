/*
 * Answers questions about programs from /proc and ends them with signals, while starting and
 * waiting are handed to ChildProcess. A pid that ChildProcess reports as Unknown is judged by
 * signal 0 and its /proc entry instead. A request to close goes another way: WindowDirectory lists
 * the windows of the process and sends one of them the message. Nothing is kept between calls, so
 * an answer holds only for the moment it was read.
 */
#include "platform/sys/Process.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Files.h"
#include "platform/sys/WindowDirectory.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <thread>

namespace platform
{
namespace
{
std::string StripDeleted(std::string path)
{
    // Linux adds this to the link of a file that was unlinked while in use, so "/opt/a (deleted)"
    // becomes "/opt/a" again. A path made of nothing but the suffix stays as it is.
    const std::string suffix = " (deleted)";
    if (path.size() > suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.resize(path.size() - suffix.size());
    return path;
}

// A zombie has ended but keeps its /proc entry until its parent collects it, so the entry alone
// does not prove that a program runs. An unreadable stat gives false.
bool IsZombie(int pid)
{
    std::string stat;
    if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat, 1 << 16))
        return false;
    const size_t close = stat.rfind(')'); // the name may hold blanks and brackets
    // In "42 (my) app) Z 1" the last bracket is followed by a blank and then the state letter,
    // hence close + 2.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}
} // namespace

bool Process::Start(const std::vector<std::string>& argv, const std::string& workDir, int* pid)
{
    return ChildProcess::Start(argv, workDir, pid);
}

std::string Process::ImagePath(int pid)
{
    if (pid <= 0)
        return {};
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the count it returns.
    const ssize_t n =
        ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return StripDeleted(std::string(buf, static_cast<size_t>(n)));
}

bool Process::List(std::vector<ProcessInfo>& out)
{
    out.clear();
    DIR* d = ::opendir("/proc");
    if (!d)
        return false;
    while (dirent* e = ::readdir(d))
    {
        const std::string name = e->d_name;
        // Drops entries such as "self" and "meminfo". At most nine digits keep std::stoi below
        // within the range of int.
        if (name.empty() || name.size() > 9 ||
            name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat st
        {
        };
        if (::stat(("/proc/" + name).c_str(), &st) != 0 || st.st_uid != ::geteuid())
            continue; // only this user's programs
        const int pid = std::stoi(name);
        // The process may end between any two of these steps; an empty path then drops it from the
        // list.
        std::string path = ImagePath(pid);
        if (path.empty() || IsZombie(pid))
            continue;
        out.push_back({pid, path, BaseName(path)});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return true;
}

bool Process::Modules(int pid, std::vector<std::string>& out)
{
    out.clear();
    std::string maps;
    if (pid <= 0 || !ReadWholeFile("/proc/" + std::to_string(pid) + "/maps", maps, 64u << 20))
        return false;
    // A library is usually mapped in several pieces with a line for each; the set keeps one name
    // and sorts them as well.
    std::set<std::string> files;
    size_t start = 0;
    while (start < maps.size())
    {
        size_t end = maps.find('\n', start);
        if (end == std::string::npos)
            end = maps.size();
        // The search runs on into later lines when this one has no path, so only a slash before
        // end counts. npos fails that test too.
        const size_t slash = maps.find('/', start);
        if (slash < end)
            files.insert(StripDeleted(maps.substr(slash, end - slash)));
        start = end + 1;
    }
    out.assign(files.begin(), files.end());
    return !out.empty();
}

bool Process::IsRunning(int pid)
{
    if (pid <= 0)
        return false;
    const ChildProcess::State state = ChildProcess::StateOf(pid);
    if (state != ChildProcess::State::Unknown)
        return state == ChildProcess::State::Running;
    // Signal 0 delivers nothing and only checks the pid. Any error but ESRCH, such as EPERM, means
    // that the process exists.
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    return !IsZombie(pid);
}

bool Process::AskToClose(int pid, uint32_t msg, uint32_t timeoutMs)
{
    for (const WindowInfo& window : WindowDirectory::Instance().WindowsOfProcess(pid))
    {
        // The first window with a caption decides: when its Send fails, no later window is tried.
        if (!window.caption.empty())
            return WindowDirectory::Instance().Send(window.ref, msg, 0, 0, timeoutMs);
    }
    return false;
}

bool Process::RequestEnd(int pid)
{
    // The check matters because kill takes 0 as the caller's own process group and -1 as every
    // process it may signal.
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

bool Process::Terminate(int pid)
{
    return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

ExitWait Process::WaitForExit(int pid, uint32_t timeoutMs, int* exitCode)
{
    if (exitCode)
        *exitCode = -1;
    // Taken before ChildProcess::WaitFor, so that time spent there counts against the same limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    switch (ChildProcess::WaitFor(pid, timeoutMs, exitCode))
    {
    case ChildProcess::State::Ended:
        return ExitWait::Exited;
    case ChildProcess::State::Running:
        return ExitWait::Timeout;
    case ChildProcess::State::Unknown:
        break;
    }
    // Gone at the first look is Failed and not Exited, as nothing here tells whether such a
    // process ever ran.
    if (!IsRunning(pid))
        return ExitWait::Failed;
    // not our child: look until it is gone
    while (IsRunning(pid))
    {
        // 0xFFFFFFFF waits without limit. With 0 a running process gives Timeout at the first
        // pass.
        if (timeoutMs != 0xFFFFFFFFu && std::chrono::steady_clock::now() >= deadline)
            return ExitWait::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ExitWait::Exited;
}
} // namespace platform
