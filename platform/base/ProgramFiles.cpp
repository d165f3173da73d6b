#include "platform/base/ProgramFiles.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"

namespace platform
{
namespace
{
struct InstalledName
{
    const char* windowsName;
    const char* installed;
};
// the names the build gives the programs and the library (OUTPUT_NAME)
constexpr InstalledName kInstalledNames[] = {
    {"Dalvano.exe", "Dalvano"},
    {"TolviUpd.exe", "TolviUpd"},
    {"Ravik.dll", "libRavik.so"},
};
} // namespace

std::string InstalledFileName(std::string_view windowsName)
{
    for (const InstalledName& name : kInstalledNames)
        if (EqualsNoCase(windowsName, name.windowsName))
            return name.installed;
    return std::string(windowsName);
}

std::string InstalledFilePath(std::string_view folder, std::string_view windowsName)
{
    return JoinPath(folder, InstalledFileName(windowsName));
}

bool IsInstalledFile(std::string_view fileName, std::string_view windowsName)
{
    // installed files keep their case: "dalvano" is another program
    return fileName == InstalledFileName(windowsName);
}

std::string WindowsFileName(std::string_view installedName)
{
    for (const InstalledName& name : kInstalledNames)
        if (installedName == name.installed)
            return name.windowsName;
    return std::string(installedName);
}
} // namespace platform
