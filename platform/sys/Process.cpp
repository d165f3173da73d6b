#include "platform/sys/Process.h"

#include "platform/base/Files.h"
#include "platform/sys/WindowDirectory.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace platform
{
namespace
{
// Children started here are reaped by a thread each, so a detached program
// never lingers as a zombie and its exit code stays known.
struct Children
{
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, int> exitCodes; // pid -> code; absent while it runs
    std::set<int> running;
};

Children& Kids()
{
    static Children* children = new Children; // reaper threads may outlive main()
    return *children;
}

void Reap(int pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    Children& kids = Kids();
    std::lock_guard lock(kids.mutex);
    kids.running.erase(pid);
    kids.exitCodes[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    kids.changed.notify_all();
}

std::string StripDeleted(std::string path)
{
    const std::string suffix = " (deleted)";
    if (path.size() > suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        path.resize(path.size() - suffix.size());
    return path;
}

bool IsZombie(int pid)
{
    std::string stat;
    if (!ReadWholeFile("/proc/" + std::to_string(pid) + "/stat", stat, 1 << 16))
        return false;
    const size_t close = stat.rfind(')'); // the name may hold blanks and brackets
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}
} // namespace

bool Process::Start(const std::vector<std::string>& argv, const std::string& workDir, int* pid)
{
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    bool ok = true;
    if (!workDir.empty())
        ok = posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str()) == 0;
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, s);
    ok = ok && posix_spawnattr_setsigmask(&attr, &none) == 0 &&
         posix_spawnattr_setsigdefault(&attr, &defaults) == 0 &&
         posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                             POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t child = 0;
    if (ok)
    {
        Children& kids = Kids();
        std::lock_guard lock(kids.mutex); // the reaper must not record before we do
        const bool byPath = argv[0].find('/') != std::string::npos;
        ok = (byPath ? ::posix_spawn(&child, args[0], &actions, &attr, args.data(), environ)
                     : ::posix_spawnp(&child, args[0], &actions, &attr, args.data(), environ)) == 0;
        if (ok)
        {
            kids.exitCodes.erase(child);
            kids.running.insert(child);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (!ok)
        return false;
    std::thread([child] { Reap(child); }).detach();
    if (pid)
        *pid = child;
    return true;
}

std::string Process::ImagePath(int pid)
{
    if (pid <= 0)
        return {};
    char buf[4096];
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
        if (name.empty() || name.size() > 9 ||
            name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat st
        {
        };
        if (::stat(("/proc/" + name).c_str(), &st) != 0 || st.st_uid != ::geteuid())
            continue; // only this user's programs
        const int pid = std::stoi(name);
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
    std::set<std::string> files;
    size_t start = 0;
    while (start < maps.size())
    {
        size_t end = maps.find('\n', start);
        if (end == std::string::npos)
            end = maps.size();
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
    {
        Children& kids = Kids();
        std::lock_guard lock(kids.mutex);
        if (kids.running.count(pid))
            return true;
        if (kids.exitCodes.count(pid))
            return false;
    }
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    return !IsZombie(pid);
}

bool Process::AskToClose(int pid, uint32_t msg, uint32_t timeoutMs)
{
    for (const WindowInfo& window : WindowDirectory::Instance().WindowsOfProcess(pid))
    {
        if (!window.caption.empty())
            return WindowDirectory::Instance().Send(window.ref, msg, 0, 0, timeoutMs);
    }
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Children& kids = Kids();
    {
        std::unique_lock lock(kids.mutex);
        if (kids.running.count(pid) || kids.exitCodes.count(pid))
        {
            auto ended = [&] { return kids.exitCodes.count(pid) > 0; };
            if (timeoutMs == 0xFFFFFFFFu)
                kids.changed.wait(lock, ended);
            else if (!kids.changed.wait_until(lock, deadline, ended))
                return ExitWait::Timeout;
            if (exitCode)
                *exitCode = kids.exitCodes[pid];
            return ExitWait::Exited;
        }
    }
    if (!IsRunning(pid))
        return ExitWait::Failed;
    // not our child: look until it is gone
    while (IsRunning(pid))
    {
        if (timeoutMs != 0xFFFFFFFFu && std::chrono::steady_clock::now() >= deadline)
            return ExitWait::Timeout;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ExitWait::Exited;
}
} // namespace platform
