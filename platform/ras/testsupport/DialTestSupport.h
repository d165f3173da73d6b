#pragma once
// What the dial-up tests of every folder share: scenarios, the journal,
// entries as the service keeps them, the notices of a dial, the dialer tool.
#include "platform/ras/RasApi.h"
#include "platform/ras/RasControl.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dialtest
{
// Polls until pred holds, for at most timeoutMs.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

DvRasDialParams DialParams(const std::string& entry, const std::string& user = "",
                           const std::string& password = "");
// What dialling a number does, in the form of dalvano-dialer's scenario command.
void SetScenario(const std::string& number, const std::string& text);
// The numbers of the journal's records of one operation ("dial", "hangup", "setentry", ...).
std::vector<std::string> JournalNumbers(const std::string& operation);
DvRasEntry ReadEntry(const std::string& name);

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
    std::string number; // what the line dialled
};
Status StatusOf(DvRasConn conn);
std::vector<DvRasConnection> Connections();

// Runs the dialer tool with the arguments; its output (stdout and stderr) in *output.
int RunTool(const std::vector<std::string>& args, std::string* output = nullptr);
} // namespace dialtest
