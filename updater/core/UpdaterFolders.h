#pragma once
#include <string>

// The folders the updater installs into and creates shortcuts in. Every one
// lies below the emulated machine's root unless the registry names another.

// The updater's private temporary folder (mode 0700) with one trailing "/";
// empty when it cannot be made.
std::string GetUpdaterTempFolder();
// Stand-ins for the Windows folder and its system folder.
std::string GetWindowsFolder();
std::string GetSystemFolder();
// HKLM "Software\Microsoft\Windows\CurrentVersion" "ProgramFilesDir", else
// the machine's programs folder.
std::string GetProgramFilesFolder();
// A shell folder by its Windows value name ("Desktop", "Startup",
// "Programs", "AppData", "Common Desktop", ...): the value under "Shell
// Folders" of HKCU (user) or HKLM (common), else the desktop's own folder
// (a common folder the desktop lacks is the user's).
std::string GetUserShellFolder(const std::string& name);
std::string GetCommonShellFolder(const std::string& name);
// Removes the shortcut (its desktop entry) only when it lies directly in one
// of the folders shortcuts are made in (desktop, autostart, programs, for
// the user or all users) or below the programs folders; false otherwise.
bool RemoveShortcutFile(const std::string& linkPath);
// Whether the shortcut lies where RemoveShortcutFile would remove it.
bool IsRemovableShortcut(const std::string& linkPath);
