#pragma once
// A machine of its own for the targets that reach the registry store, so a
// run never touches the user's files.
#include <cstdlib>
#include <string>

inline void UseFuzzRoot(const char* name)
{
    static std::string root = "/tmp/dalvano-fuzz-" + std::string(name) + "-XXXXXX";
    if (::mkdtemp(root.data()))
        ::setenv("DALVANO_ROOT", root.c_str(), 1);
}
