/*
 * Works out the updater's folders and decides which shortcuts may be deleted. Shell folders come
 * from the registry first and from the platform when the registry gives nothing.
 * IsRemovableShortcut compares a link's folder with the results of these same lookups, so a change
 * to a lookup also changes what RemoveShortcutFile will delete.
 */
#include "updater/core/UpdaterFolders.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/shell/Shell.h"
#include "updater/core/UpdaterRegistry.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string RegistryShellFolder(platform::RegRoot root, const std::string& name)
{
    // A missing value comes back empty, which the callers take as the sign to use the platform's
    // folder.
    return platform::Trim(CUpdaterRegistry::ReadString(root, kShellFolders, name, ""));
}
} // namespace

std::string GetUpdaterTempFolder()
{
    const std::string dir = platform::JoinPath(platform::RootDir(), "Temp");
    if (!platform::MakeDirectories(dir, 0700))
        return {};
    // downloads and batches wait here: nobody else may put files in
    struct stat st
    {
    };
    // lstat does not follow links, so a symbolic link standing in for the folder fails the
    // directory test. A folder owned by another user is refused as well.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // A folder that was there before may have a wider mode: 0755 & 0077 gives 0055, so it is
    // narrowed to 0700.
    if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        return {};
    return dir + "/";
}

std::string GetWindowsFolder()
{
    return platform::JoinPath(platform::RootDir(), "Windows");
}

std::string GetSystemFolder()
{
    return platform::JoinPath(GetWindowsFolder(), "System32");
}

std::string GetProgramFilesFolder()
{
    const std::string value = platform::Trim(CUpdaterRegistry::ReadString(
        platform::RegRoot::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion",
        "ProgramFilesDir", ""));
    if (!value.empty())
        return value;
    return platform::JoinPath(platform::RootDir(), "Programme");
}

std::string GetUserShellFolder(const std::string& name)
{
    const std::string value = RegistryShellFolder(platform::RegRoot::CurrentUser, name);
    return value.empty() ? platform::UserShellFolder(name) : value;
}

std::string GetCommonShellFolder(const std::string& name)
{
    std::string value = RegistryShellFolder(platform::RegRoot::LocalMachine, name);
    if (value.empty())
        value = platform::CommonShellFolder(name);
    // the desktop has no folder for all users: the user's own serves
    constexpr std::string_view kCommon = "Common ";
    // "Common Desktop" loses its first 7 characters and is looked up as "Desktop". A name without
    // the prefix stays empty.
    if (value.empty() && name.compare(0, kCommon.size(), kCommon) == 0)
        value = platform::UserShellFolder(name.substr(kCommon.size()));
    return value;
}

bool RemoveShortcutFile(const std::string& linkPath)
{
    return IsRemovableShortcut(linkPath) && platform::RemoveShortcut(linkPath);
}

bool IsRemovableShortcut(const std::string& linkPath)
{
    const std::string path = platform::NativePath(linkPath);
    // The folder test below only compares text, so a path with "." or ".." steps could seem to lie
    // in a folder it leaves. The size test also keeps size() - 4 from wrapping.
    if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos ||
        path.size() < 4 || path.compare(path.size() - 4, 4, ".lnk") != 0)
        return false;
    const std::string folder = platform::DirName(path);
    const auto under = [&folder](const std::string& top, bool below)
    {
        std::string root = platform::NativePath(top);
        while (!root.empty() && root.back() == '/')
            root.pop_back();
        // An empty root would turn the prefix below into "/" and match every absolute path.
        if (root.empty())
            return false;
        // The added "/" keeps "/a/ProgramsOld" from passing as a folder below "/a/Programs".
        return folder == root || (below && folder.compare(0, root.size() + 1, root + "/") == 0);
    };
    const std::vector<std::pair<std::string, bool>> known = {
        {GetUserShellFolder("Desktop"), false}, {GetCommonShellFolder("Common Desktop"), false},
        {GetUserShellFolder("Startup"), false}, {GetCommonShellFolder("Common Startup"), false},
        {GetUserShellFolder("Programs"), true}, {GetCommonShellFolder("Common Programs"), true},
    };
    for (const auto& [top, below] : known)
        if (under(top, below))
            return true;
    return false;
}
