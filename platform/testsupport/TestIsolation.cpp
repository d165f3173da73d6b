/*
 * Wraps each test in a fresh TempRoot and undoes what the test leaves behind in the process. The
 * environment is recorded after the test's root is made, so the variables of that root belong to
 * the expected state. At the end the environment is compared and restored first, and only then is
 * the root dropped, which brings back the values of the program's root.
 */
#include "platform/testsupport/TestIsolation.h"

#include "platform/base/Clock.h"
#include "platform/base/UserMessage.h"

#include <cstdlib>

extern char** environ;

namespace platform::test
{
namespace
{
std::string g_programRoot;

std::map<std::string, std::string> Environment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string text = *entry;
        // Only the first '=' separates, so "A=b=c" gives A the value "b=c".
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    return variables;
}

// Puts the environment back as it was, naming each variable that differed.
std::string RestoreEnvironment(const std::map<std::string, std::string>& before)
{
    std::string changed;
    // First the variables the test added are removed. The loop walks a copy, so unsetenv cannot
    // disturb it.
    for (const auto& [name, value] : Environment())
    {
        if (before.count(name))
            continue;
        changed += " " + name;
        ::unsetenv(name.c_str());
    }
    // Then the variables that the test changed or removed get their recorded values again.
    const std::map<std::string, std::string> now = Environment();
    for (const auto& [name, value] : before)
    {
        const auto found = now.find(name);
        if (found != now.end() && found->second == value)
            continue;
        changed += " " + name;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    return changed;
}
} // namespace

void TestIsolation::OnTestProgramStart(const testing::UnitTest&)
{
    m_programRoot = std::make_unique<TempRoot>();
    g_programRoot = m_programRoot->Path();
}

void TestIsolation::OnTestStart(const testing::TestInfo&)
{
    m_testRoot = std::make_unique<TempRoot>();
    m_environment = Environment();
}

void TestIsolation::OnTestEnd(const testing::TestInfo&)
{
    // The clock is judged by its type: one that is not a SystemClock counts as left behind.
    if (!dynamic_cast<SystemClock*>(&GetClock()))
    {
        ADD_FAILURE() << "the test left its clock installed";
        SetClock(nullptr);
    }
    if (SetUserMessageHandler({}))
        ADD_FAILURE() << "the test left its user-message handler installed";
    const std::string changed = RestoreEnvironment(m_environment);
    if (!changed.empty())
        ADD_FAILURE() << "the test left environment variables changed:" << changed;
    m_testRoot.reset();
}

void TestIsolation::OnTestProgramEnd(const testing::UnitTest&)
{
    m_programRoot.reset();
    g_programRoot.clear();
}

const std::string& ProgramRoot()
{
    return g_programRoot;
}
} // namespace platform::test
