#pragma once
#include <functional>
#include <sys/types.h>

namespace platform::test
{
// Another process for cross-process tests: a forked child that runs `body`
// with the read end of a command pipe and the write end of a report pipe,
// then exits. The parent talks to it one byte at a time.
class ForkedChild
{
  public:
    explicit ForkedChild(const std::function<void(int commands, int report)>& body);
    ~ForkedChild(); // closes the pipes, then kills and reaps a child still there
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool Send(char c);
    // The child's next report byte; 0 when it has gone.
    char Receive();
    void ClosePipes();
    void Kill(); // SIGKILL and reap
    void Reap(); // wait for the child to end
    bool Running() const { return m_pid > 0; }
    // The child's process id, also once it is reaped.
    pid_t Pid() const { return m_started; }

  private:
    pid_t m_pid = -1;
    pid_t m_started = -1;
    int m_commands = -1;
    int m_report = -1;
};
} // namespace platform::test
