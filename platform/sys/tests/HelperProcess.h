#pragma once
#include "platform/base/Files.h"
#include "platform/sys/Process.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The helper program as the other side of the cross-process tests.
class HelperProcess
{
  public:
    explicit HelperProcess(std::vector<std::string> args)
    {
        args.insert(args.begin(), SYS_HELPER);
        m_started = platform::Process::Start(args, {}, &m_pid);
    }
    ~HelperProcess()
    {
        if (m_pid > 0 && platform::Process::IsRunning(m_pid))
        {
            platform::Process::Terminate(m_pid);
            // only reaps it: a destructor has nobody to tell
            (void)platform::Process::WaitForExit(m_pid, 10000);
        }
    }
    bool Started() const { return m_started; }
    int Pid() const { return m_pid; }

  private:
    bool m_started = false;
    int m_pid = 0;
};

// Waits until the file holds the line; the other process writes it soon,
// the limit only keeps a broken build from hanging.
inline bool WaitForLine(const std::string& path, const std::string& line)
{
    for (int i = 0; i < 4000; ++i)
    {
        std::string text;
        if (platform::ReadWholeFile(path, text) &&
            ("\n" + text).find("\n" + line + "\n") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
