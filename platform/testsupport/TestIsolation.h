#pragma once
#include "platform/testsupport/TempRoot.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace platform::test
{
// Gives the test program a root of its own (TempRoot) and every test a fresh
// one, so a whole test program in one process behaves as each test alone.
// After each test it checks what would reach the next one: an installed
// clock, a user-message handler or a changed environment variable fails the
// test and is undone.
class TestIsolation : public testing::EmptyTestEventListener
{
  public:
    void OnTestProgramStart(const testing::UnitTest&) override;
    void OnTestStart(const testing::TestInfo&) override;
    void OnTestEnd(const testing::TestInfo&) override;
    void OnTestProgramEnd(const testing::UnitTest&) override;

  private:
    std::unique_ptr<TempRoot> m_programRoot;
    std::unique_ptr<TempRoot> m_testRoot;
    std::map<std::string, std::string> m_environment;
};

// The root of the whole test program, for state that lives as long as the
// process does; empty before the program starts its tests.
const std::string& ProgramRoot();
} // namespace platform::test
