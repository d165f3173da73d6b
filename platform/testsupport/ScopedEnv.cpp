/*
 * Records a variable's state at construction and sends every later change, the restoring one
 * included, through Apply.
 */
#include "platform/testsupport/ScopedEnv.h"

#include <cstdlib>
#include <ctime>

namespace platform::test
{
ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    if (const char* previous = std::getenv(name))
    {
        // A variable set to an empty text differs from a missing one: the destructor restores the
        // first and removes the second.
        m_hadPrevious = true;
        m_previous = previous;
    }
    Apply(value);
}

ScopedEnv::~ScopedEnv()
{
    Apply(m_hadPrevious ? m_previous.c_str() : nullptr);
}

void ScopedEnv::Set(const std::string& value)
{
    Apply(value.c_str());
}

void ScopedEnv::Unset()
{
    Apply(nullptr);
}

void ScopedEnv::Apply(const char* value)
{
    if (value)
        ::setenv(m_name.c_str(), value, 1);
    else
        ::unsetenv(m_name.c_str());
    // the C library reads TZ only when told
    if (m_name == "TZ")
        ::tzset();
}
} // namespace platform::test
