#pragma once
// One emulated machine for a whole benchmark run: a temporary DALVANO_ROOT,
// removed at exit, with an installation folder that the machine-wide PATH
// names.
#include "config/Registry.h"
#include "platform/base/Files.h"
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench
{
// The new root's installation folder; the root itself is its parent.
inline std::string MakeInstallFolder()
{
    char pattern[] = "/tmp/dalvano-bench-XXXXXX";
    const char* root = ::mkdtemp(pattern);
    ::setenv("DALVANO_ROOT", root, 1);
    static const std::string removeAtExit = root;
    std::atexit([] { std::filesystem::remove_all(removeAtExit); });
    const std::string dir = std::string(root) + "/install";
    platform::MakeDirectories(dir);
    // a failed write shows in the benchmark: the programs find no installation
    (void)platform::Registry::WriteText(platform::RegRoot::LocalMachine, CRegistry::kMachineKeyPath,
                                        "PATH", dir);
    return dir;
}
} // namespace bench
