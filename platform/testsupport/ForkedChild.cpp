/*
 * Runs a function in a forked process and joins it to the parent by two one-way pipes, over which
 * Send and Receive pass single bytes. Kill and Reap both collect the child and then reset m_pid. A
 * second call therefore does nothing, and the destructor does not signal a process id that was
 * already reaped.
 */
#include "platform/testsupport/ForkedChild.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::test
{
ForkedChild::ForkedChild(const std::function<void(int commands, int report)>& body)
{
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0)
        return;
    if (::pipe(fromChild) != 0)
    {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return;
    }
    m_pid = ::fork();
    m_started = m_pid;
    // Each side closes the ends it does not use; a leftover copy of a write end would keep its
    // reader from seeing end of file.
    if (m_pid == 0)
    {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        body(toChild[0], fromChild[1]);
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_commands = toChild[1];
    m_report = fromChild[0];
}

ForkedChild::~ForkedChild()
{
    ClosePipes();
    if (m_pid > 0)
        Kill();
}

bool ForkedChild::Send(char c)
{
    return ::write(m_commands, &c, 1) == 1;
}

char ForkedChild::Receive()
{
    char c = 0;
    return ::read(m_report, &c, 1) == 1 ? c : 0;
}

void ForkedChild::ClosePipes()
{
    if (m_commands >= 0)
        ::close(m_commands);
    if (m_report >= 0)
        ::close(m_report);
    m_commands = m_report = -1;
}

void ForkedChild::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void ForkedChild::Reap()
{
    if (m_pid <= 0)
        return;
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
} // namespace platform::test
