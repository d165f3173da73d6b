/*
 * Makes a private folder tree and points the environment at it through ScopedEnv objects. The tree
 * is made first and the variables are set after it. Destruction goes the other way, so the old
 * values are back before the tree is deleted.
 */
#include "platform/testsupport/TempRoot.h"

#include <sys/stat.h>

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
    // mkdtemp replaces the six X in pattern itself, which then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // the runtime folder must exist and be the user's alone
    if (::mkdir(File("home").c_str(), 0700) != 0 || ::mkdir(File("runtime").c_str(), 0700) != 0)
    {
        // The destructor does not run when a constructor throws, so the tree is removed here.
        RemoveTree(m_path);
        throw std::runtime_error("cannot make the folders of the test root");
    }
    const std::pair<const char*, std::string> variables[] = {
        {"DALVANO_ROOT", m_path},
        {"HOME", File("home")},
        {"XDG_CONFIG_HOME", File("config")},
        {"XDG_DATA_HOME", File("data")},
        {"XDG_CACHE_HOME", File("cache")},
        {"XDG_STATE_HOME", File("state")},
        {"XDG_RUNTIME_DIR", File("runtime")},
        {"XDG_CONFIG_DIRS", File("etc")},
        {"XDG_DATA_DIRS", File("share")},
    };
    for (const auto& [name, value] : variables)
        m_environment.push_back(std::make_unique<ScopedEnv>(name, value));
}

TempRoot::~TempRoot()
{
    m_environment.clear();
    RemoveTree(m_path);
}

void RemoveTree(const std::string& path)
{
    // With an error code remove_all reports failures without throwing a filesystem error, which
    // matters in the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}
} // namespace platform::test
