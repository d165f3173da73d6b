#pragma once
#include "platform/testsupport/ScopedEnv.h"

#include <memory>
#include <string>
#include <vector>

namespace platform::test
{
// A fresh DALVANO_ROOT in a temporary folder for the lifetime of the object,
// with the user's folders below it too, so nothing reaches the real ones:
//   HOME             home/      (made)
//   XDG_CONFIG_HOME  config/    XDG_DATA_HOME  data/
//   XDG_CACHE_HOME   cache/     XDG_STATE_HOME state/
//   XDG_RUNTIME_DIR  runtime/   (made, mode 0700)
//   XDG_CONFIG_DIRS  etc/       XDG_DATA_DIRS  share/
// The previous values come back and the folder is removed at the end.
class TempRoot
{
  public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a file below the root.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
    std::vector<std::unique_ptr<ScopedEnv>> m_environment;
};

// Removes a folder and everything below it.
void RemoveTree(const std::string& path);
} // namespace platform::test
