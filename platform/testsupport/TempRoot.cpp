#include "platform/testsupport/TempRoot.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace platform::test
{
TempRoot::TempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dalvano-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (const char* prev = std::getenv("DALVANO_ROOT"))
    {
        m_hadPrevious = true;
        m_previous = prev;
    }
    setenv("DALVANO_ROOT", m_path.c_str(), 1);
}

TempRoot::~TempRoot()
{
    if (m_hadPrevious)
        setenv("DALVANO_ROOT", m_previous.c_str(), 1);
    else
        unsetenv("DALVANO_ROOT");
    RemoveTree(m_path);
}

void RemoveTree(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}
} // namespace platform::test
