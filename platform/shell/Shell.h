#pragma once
#include "platform/shell/ShellExport.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
// The desktop's folders in place of the Windows shell folders:
//   "Startup"  -> $XDG_CONFIG_HOME/autostart (~/.config/autostart)
//   "AppData"  -> $XDG_DATA_HOME (~/.local/share)
//   "Programs" -> $XDG_DATA_HOME/applications
//   "Desktop"  -> ~/Desktop
// and for all users the first folder of $XDG_CONFIG_DIRS (/etc/xdg) and of
// $XDG_DATA_DIRS (/usr/local/share):
//   "Common Startup" -> <config dir>/autostart, "Common AppData" -> <data dir>,
//   "Common Programs" -> <data dir>/applications.
// Any other name gives the empty text. Relative variables are ignored, as the
// XDG rules say.
PLATFORM_SHELL_API std::string UserShellFolder(std::string_view name);
PLATFORM_SHELL_API std::string CommonShellFolder(std::string_view name);

// A shortcut "DIR/NAME.lnk" is kept as the desktop entry "DIR/NAME.desktop".
PLATFORM_SHELL_API std::string ShortcutFile(std::string_view linkPath);
// Writes the desktop entry that starts `target` with the blank-separated
// `arguments`; creates the folder when missing. False on a file error or a
// target that cannot go into an entry (empty, line break).
PLATFORM_SHELL_API bool CreateShortcut(std::string_view linkPath, std::string_view target,
                                       std::string_view arguments, std::string_view description);
PLATFORM_SHELL_API bool ShortcutExists(std::string_view linkPath);
// False when there was nothing to remove or it could not be removed.
PLATFORM_SHELL_API bool RemoveShortcut(std::string_view linkPath);
// The Exec value of a desktop entry: every argument quoted as the desktop
// entry rules ask and escaped as a string value. Texts are Windows-1252.
PLATFORM_SHELL_API std::string DesktopExecLine(std::string_view target,
                                               const std::vector<std::string>& arguments);

// Free space of the file system that holds `path`.
struct DiskSpace
{
    uint64_t bytesFree = 0;  // available to the caller
    uint64_t blocksFree = 0; // in file system blocks, available to the caller
};
PLATFORM_SHELL_API bool GetDiskSpace(const std::string& path, DiskSpace& space);

// A new random (version 4) GUID.
struct Guid
{
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};
};
PLATFORM_SHELL_API bool CreateGuid(Guid& guid);

} // namespace platform
