/*
 * Translates between two spellings of a few file names by scanning one small table. A Windows name
 * is matched without regard to ASCII case, an installed name byte for byte, and a name outside the
 * table passes through unchanged. The path builder and the installed-file check both go through
 * InstalledFileName, so a new table row reaches them too.
 */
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
    bool program;
};
// the names the build gives the programs and the library (OUTPUT_NAME)
constexpr InstalledName kInstalledNames[] = {
    {"Dalvano.exe", "Dalvano", true},
    {"TolviUpd.exe", "TolviUpd", true},
    {"Ravik.dll", "libRavik.so", false},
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

bool IsProductProgram(std::string_view name)
{
    // Either spelling finds the row: "DALVANO.EXE" and "Dalvano" give true, "dalvano" matches
    // neither column and gives false.
    for (const InstalledName& known : kInstalledNames)
        if (EqualsNoCase(name, known.windowsName) || name == known.installed)
            return known.program;
    return false;
}
} // namespace platform
