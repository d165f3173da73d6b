#pragma once
#include "platform/loop/HeadlessLoop.h"
#include "platform/loop/Window.h"
#include "platform/ras/RasApi.h"
#include "platform/ras/testsupport/DialTestSupport.h"
#include "platform/testsupport/ScopedEnv.h"
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ravik_test
{
// A fresh root with fast line timings (5 ms between dial states, 20 ms from
// hang-up to the line being down) and the default system version.
class RavikFixture : public testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    platform::test::TempRoot m_root;
};

uint32_t MakeEntry(const std::string& name, const std::string& area, const std::string& local,
                   const std::string& customDialDll = "");
using dialtest::JournalNumbers;
using dialtest::ReadEntry;
using dialtest::SetScenario;
void SetMajorVersion(int major);
using platform::test::ScopedEnv;

// Receives the dial-status messages; the action runs on each.
class StatusWindow : public platform::Window
{
  public:
    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;
    std::vector<std::pair<uint64_t, std::string>> received;
    std::function<void(uint32_t state)> action;
};

// The path of the library under test and of the folder it lies in.
std::string LibraryFolder();
} // namespace ravik_test
