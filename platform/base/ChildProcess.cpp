/*
 * Starts programs with posix_spawn and keeps a table, shared by the whole process, of how they
 * stand. Start enters the new pid as running and hands it to a detached thread, which blocks in
 * waitpid, moves the pid over to the exit codes and wakes the waiters. StateOf and WaitFor read
 * that table and never call waitpid themselves. One mutex guards the table.
 */
#include "platform/base/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
struct Children
{
    std::mutex mutex;
    std::condition_variable changed;
    // While the mutex is free a pid is in one of the two containers or in neither, which reads as
    // Unknown. A code stays until its pid is started again, so it can be asked for repeatedly.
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
    // A signal can interrupt the wait before the child has ended, so EINTR waits again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    Children& kids = Kids();
    std::lock_guard lock(kids.mutex);
    kids.running.erase(pid);
    kids.exitCodes[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Waiters for different pids share this condition; waking just one could wake the wrong one.
    kids.changed.notify_all();
}

// The caller holds the mutex. exitCode is written for an ended child alone and keeps its value
// otherwise.
ChildProcess::State StateLocked(Children& kids, int pid, int* exitCode)
{
    if (kids.running.count(pid))
        return ChildProcess::State::Running;
    const auto it = kids.exitCodes.find(pid);
    if (it == kids.exitCodes.end())
        return ChildProcess::State::Unknown;
    if (exitCode)
        *exitCode = it->second;
    return ChildProcess::State::Ended;
}
} // namespace

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& workDir, int* pid)
{
    if (argv.empty() || argv[0].empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The null ends the list for posix_spawn. The pointers lead into argv's own strings, which
    // must stay unchanged until the spawn.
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
    // An ignored signal and the signal mask survive an exec, so without these settings the child
    // would inherit ours.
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
            // The system may hand out the pid of a reaped child again, so its old code goes.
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

ChildProcess::State ChildProcess::StateOf(int pid, int* exitCode)
{
    Children& kids = Kids();
    std::lock_guard lock(kids.mutex);
    return StateLocked(kids, pid, exitCode);
}

ChildProcess::State ChildProcess::WaitFor(int pid, uint32_t timeoutMs, int* exitCode)
{
    // A fixed deadline, so wake-ups for other children do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Children& kids = Kids();
    std::unique_lock lock(kids.mutex);
    // A pid that was never started counts as settled and returns at once.
    auto settled = [&] { return !kids.running.count(pid); };
    if (timeoutMs == 0xFFFFFFFFu)
        kids.changed.wait(lock, settled);
    else
        kids.changed.wait_until(lock, deadline, settled);
    return StateLocked(kids, pid, exitCode);
}
} // namespace platform
