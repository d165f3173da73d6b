/*
 * Runs another program as a child process and follows it by its process id. Start sets the id that
 * the waits and the destructor use, so it comes first; the child's standard error goes to the file
 * that Errors reads back.
 */
#include "platform/wx/tests/support/ProgramRun.h"

#include "platform/base/ChildProcess.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/loop/MessageLoop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <utility>

namespace platform::test
{
namespace
{
void Wait(unsigned ms)
{
    if (MessageLoop* loop = GetLoop())
        loop->Wait(ms);
    else
        SleepMs(ms);
}
} // namespace

ProgramRun::ProgramRun(std::string errorsFile) : m_errors(std::move(errorsFile)) {}

ProgramRun::~ProgramRun()
{
    // m_pid is 0 before a start, and kill with 0 would signal this process's own group.
    if (m_pid > 0 && ChildProcess::StateOf(m_pid) == ChildProcess::State::Running)
    {
        ::kill(m_pid, SIGKILL);
        ChildProcess::WaitFor(m_pid, 5000);
    }
}

bool ProgramRun::Start(const std::vector<std::string>& argv)
{
    // The child inherits descriptor 2, so this process's own points at the file during the start
    // and is put back afterwards. The copy dup2 makes lacks close-on-exec and so stays open in the
    // child.
    const int saved = ::dup(2);
    const int fd = ::open(m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved < 0 || fd < 0)
        return false;
    ::dup2(fd, 2);
    ::close(fd);
    const bool started = ChildProcess::Start(argv, {}, &m_pid);
    ::dup2(saved, 2);
    ::close(saved);
    return started;
}

bool ProgramRun::WaitForWindow(const std::string& title, ScreenRect& place, uint32_t ms)
{
    const uint64_t end = TickMs() + ms;
    while (!FindWindowByTitle(title, place))
    {
        // A program that has ended can show no window, so the wait stops early.
        if (TickMs() > end || ChildProcess::StateOf(m_pid) != ChildProcess::State::Running)
            return false;
        Wait(50);
    }
    Wait(300); // drawn
    return true;
}

bool ProgramRun::WaitForEnd(uint32_t ms, int* code)
{
    return ChildProcess::WaitFor(m_pid, ms, code) == ChildProcess::State::Ended;
}

std::string ProgramRun::Errors() const
{
    std::string text;
    ReadWholeFile(m_errors, text);
    return text;
}
} // namespace platform::test
