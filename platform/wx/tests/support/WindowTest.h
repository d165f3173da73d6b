#pragma once
#include "platform/wx/WxMessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::test
{
// Deletes every top-level window still open.
void CloseTopLevelWindows();

// Runs the loop until the condition holds, at most ms; whether it came to hold.
bool RunUntil(const std::function<bool()>& done, unsigned ms = 10000);

// The running test once more, in a program of its own on this display,
// with the environment changed as given (a null value removes a variable):
// what the environment of a program's start decides is tested there. The
// child knows itself by InChildRun(). Its exit code (0: the test passed),
// -1 when it did not end within ms.
using EnvChange = std::pair<std::string, const char*>;
int RunTestInChild(const std::vector<EnvChange>& environment, unsigned ms = 60000);
bool InChildRun();

// A test with windows: the toolkit's loop installed as the process's loop
// for the test, and every top-level window still open at its end closed.
class WindowTest : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    WxMessageLoop& Loop() { return *m_loop; }

  private:
    std::unique_ptr<WxMessageLoop> m_loop;
};
} // namespace platform::test
