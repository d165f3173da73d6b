#pragma once
#include "platform/shell/ShellExport.h"

#include <map>
#include <string>

namespace platform
{
// The version texts our programs carry (the ELF note dalvano_version_note()
// builds in): "\\VarFileInfo\\Translation" and the
// "\\StringFileInfo\\<translation>\\..." entries, as they are stored (UTF-8).
// False when the file cannot be read or carries no such note.
PLATFORM_SHELL_API bool ReadVersionStrings(const std::string& path,
                                           std::map<std::string, std::string>& strings);

// The first language and code page of the translation table ("0407fde9");
// false when there is none or it is malformed.
PLATFORM_SHELL_API bool VersionTranslation(const std::map<std::string, std::string>& strings,
                                           std::string& translation);

// The text `name` ("FileVersion", "ProductVersion", ...) of the first
// translation, in Windows-1252; false when the strings have no translation
// table or no such text.
PLATFORM_SHELL_API bool LookupVersionText(const std::map<std::string, std::string>& strings,
                                          const std::string& name, std::string& text);
} // namespace platform
