/*
 * Forks a child, ties its life to the test process, points its standard streams away and replaces
 * it with the server program.
 */
#include "tests/peers/PeerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace peers
{
int StartPeerProcess(const std::vector<std::string>& args, const std::string& logFile)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Noted before the fork: if the test dies before prctl takes effect, no signal would come, but
    // getppid then differs and the child exits with 127.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid < 0 ? 0 : pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    const int out =
        logFile.empty() ? null : ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null >= 0)
        ::dup2(null, 0);
    if (out >= 0)
    {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}
} // namespace peers
