#pragma once
#include <string>

// One shortcut a module asks for: where the shortcut file goes and the
// arguments it starts the module with.
class CModuleLink
{
  public:
    CModuleLink() = default;
    CModuleLink(std::string path, std::string arguments)
        : m_strPath(std::move(path)), m_strArguments(std::move(arguments))
    {
    }

    std::string m_strPath;
    std::string m_strArguments;
};
