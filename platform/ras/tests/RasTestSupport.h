/*
 * Gives the RAS tests a fixture with a temporary root and short line timings, and makes the shared
 * dialtest helpers available under rastest.
 */
#pragma once
#include "platform/ras/RasApi.h"
#include "platform/ras/RasControl.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rastest
{
// Fast line timings for every test: 5 ms between dial states, 20 ms from
// hang-up to the line being down.
class RasFixture : public testing::Test
{
  protected:
    // m_root is a member, so it is constructed before SetUp runs and the timing is set with the
    // root in place. A failed ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(0u, platform::RasControl::SetTiming(5, 20)); }
    platform::test::TempRoot m_root;
};

using dialtest::Connections;
using dialtest::DialParams;
using dialtest::NoticeLog;
using dialtest::RunTool;
using dialtest::SetScenario;
using dialtest::Status;
using dialtest::StatusOf;
using dialtest::WaitUntil;

// Returns the service's error number, 0 on success.
uint32_t MakeEntry(const std::string& name, const std::string& number,
                   const std::string& device = "Standardmodem",
                   const std::string& customDialDll = "", const std::string& autoDialDll = "");
uint32_t SaveDialParams(const std::string& entry, const std::string& user,
                        const std::string& password);
} // namespace rastest
