#pragma once
#include <string>

namespace platform::test
{
// A fresh DALVANO_ROOT in a temporary folder for the lifetime of the object;
// the previous value comes back and the folder is removed at the end.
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
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Removes a folder and everything below it.
void RemoveTree(const std::string& path);
} // namespace platform::test
