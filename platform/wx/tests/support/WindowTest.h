#pragma once
#include "platform/wx/WxMessageLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace platform::test
{
// Deletes every top-level window still open.
void CloseTopLevelWindows();

// Runs the loop until the condition holds, at most ms; whether it came to hold.
bool RunUntil(const std::function<bool()>& done, unsigned ms = 10000);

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
