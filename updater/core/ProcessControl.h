#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CUpdaterApp;

// Process id (decimal text) -> image file name ("Dalvano").
using CProcessMap = std::map<std::string, std::string>;

// The programs of this user and the files they hold, read from /proc.
class CProcessList
{
  public:
    bool EnumerateProcesses(CProcessMap& map);
    // The mapped files of the process (0: this one), upper case, sorted.
    bool EnumerateModules(int pid, std::vector<std::string>& list);
    // users receives the first process of the map that holds the file (by
    // device and inode, whatever name it was reached by).
    bool FindModuleUsers(const std::string& path, const CProcessMap& processes, CProcessMap& users);
    // The full path of the process's program; empty when it is gone.
    std::string GetProcessImagePath(int pid);
};

// Asking programs to close, ending them, and starting commands.
class CProcessControl
{
  public:
    explicit CProcessControl(CUpdaterApp& app) : m_app(app) {}

    // Sends the message to the first titled window of the process and waits
    // a bounded time for it (without `wait`, posts it); `unanswered`, when
    // given, tells whether the window left a waited-for message unhandled. A
    // process without a window, or stopped, is not asked; with force (the
    // last passes) it gets the system's end request instead. True when the
    // request went out (and, when waited for, was handled).
    bool SendCloseToProcess(int pid, uint32_t message, bool force = false, bool wait = true,
                            bool* unanswered = nullptr);
    bool KillProcess(int pid);
    // Whether the process shows a titled window with "Dalvano" in it.
    bool IsProductHelpWindow(int pid);
    // Starts the program detached with the blank-separated arguments.
    bool ExecuteCommandLine(const std::string& file, const std::string& arguments);
    // Runs the argument list and waits for it; true for exit code 0. A
    // program that cannot be started counts as exit code 1. The system's
    // registration of a library ("regsvr32") runs through the platform's.
    bool ExecuteInstallSubProcess(const std::vector<std::string>& arguments,
                                  const std::string& text);

  private:
    CUpdaterApp& m_app;
};
