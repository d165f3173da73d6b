#pragma once
#include "platform/ras/RasApi.h"
#include "platform/ras/RasControl.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rastest
{
// Fast line timings for every test: 5 ms between dial states, 20 ms from
// hang-up to the line being down.
class RasFixture : public testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0u, platform::RasControl::SetTiming(5, 20)); }
    platform::test::TempRoot m_root;
};

// Polls until pred holds, for at most timeoutMs.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

uint32_t MakeEntry(const std::string& name, const std::string& number,
                   const std::string& device = "Standardmodem",
                   const std::string& customDialDll = "", const std::string& autoDialDll = "");
uint32_t SaveDialParams(const std::string& entry, const std::string& user,
                        const std::string& password);
DvRasDialParams DialParams(const std::string& entry, const std::string& user = "",
                           const std::string& password = "");
void SetScenario(const std::string& number, const std::string& text);

// Collects the dial notices of one dial.
class NoticeLog
{
  public:
    static void Callback(void* context, DvRasConn conn, uint32_t state, uint32_t error);
    // Dials the entry with its notices going here; 0 (and a test failure) when refused.
    DvRasConn Dial(const std::string& entry, const std::string& user = "",
                   const std::string& password = "");
    // Waits until a notice with an error or the state Connected or Disconnected came.
    bool WaitForEnd(int timeoutMs = 5000);
    bool WaitForState(uint32_t state, int timeoutMs = 5000);
    std::vector<std::pair<uint32_t, uint32_t>> Notices();

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<uint32_t, uint32_t>> m_notices;
};

struct Status
{
    uint32_t rc = 0;
    uint32_t state = 0;
    uint32_t error = 0;
};
Status StatusOf(DvRasConn conn);
std::vector<DvRasConnection> Connections();

// Runs the dialer tool with the arguments; its output (stdout and stderr) in *output.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr);
} // namespace rastest
