#pragma once
#include "platform/wx/tests/support/Desktop.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::test
{
// One of our programs started on the test's display as the user starts it,
// its standard error (where its log goes) kept in a file; killed at the end
// when it still runs.
class ProgramRun
{
  public:
    explicit ProgramRun(std::string errorsFile);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Start(const std::vector<std::string>& argv);
    // Runs the loop until a window of that title (UTF-8) shows, while the
    // program runs; its place on the screen.
    bool WaitForWindow(const std::string& title, ScreenRect& place, uint32_t ms = 20000);
    // Whether it ended within ms, with its exit code.
    bool WaitForEnd(uint32_t ms, int* code);
    // What it wrote to standard error.
    std::string Errors() const;
    int Pid() const { return m_pid; }

  private:
    std::string m_errors;
    int m_pid = 0;
};
} // namespace platform::test
