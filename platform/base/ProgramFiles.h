#pragma once
#include "platform/base/BaseExport.h"

#include <string>
#include <string_view>

namespace platform
{
// The product's programs and its dial-up library are named by their
// Windows file names wherever the product's own data names them (module
// lists, commands); on this machine they are installed under other names.
// The file that the name is installed as ("Dalvano.exe" -> "Dalvano",
// "TolviUpd.exe" -> "TolviUpd", "Ravik.dll" -> "libRavik.so"; the name
// compared in any case); any other name stays as it is.
PLATFORM_BASE_API std::string InstalledFileName(std::string_view windowsName);
// The installed file of windowsName in the folder (stored with "\" or "/").
PLATFORM_BASE_API std::string InstalledFilePath(std::string_view folder,
                                                std::string_view windowsName);
// Whether fileName (a running program's image name, a file name in a
// folder) is the installed file of windowsName.
PLATFORM_BASE_API bool IsInstalledFile(std::string_view fileName, std::string_view windowsName);
// The other way: the Windows name of an installed file ("Dalvano" ->
// "Dalvano.exe"), for the records that hold installed paths and the module
// lists that name a file as it is installed; any other name stays as it is.
PLATFORM_BASE_API std::string WindowsFileName(std::string_view installedName);
// Whether name (either of its names) is one of the product's programs, which
// are started from the installation, as the library is not.
PLATFORM_BASE_API bool IsProductProgram(std::string_view name);
} // namespace platform
