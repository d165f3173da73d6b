/*
 * Describes where an autostart item comes from and ties an item back to its file. Types 0 to 5
 * lead to a registry key and types 6 and 7 to a startup folder; GetFileInItsFolder builds on the
 * folder lookup and accepts only a path that FolderFilePath could have made.
 */
#include "settings/AutostartItem.h"

#include "platform/base/Files.h"
#include "settings/ShellHelpers.h"

namespace
{
// The folder as this system writes it, without a "/" at its end.
std::string FolderOf(const std::string& folder)
{
    std::string native = platform::NativePath(folder);
    // A lone "/" is kept, so the root folder does not turn into an empty text, which means no
    // folder.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}
} // namespace

CAutostartItem::CAutostartItem(std::string name, std::string path, int type)
    : m_strName(std::move(name)), m_strPath(std::move(path)), m_nType(type)
{
}

CAutostartItem::~CAutostartItem() = default;

bool CAutostartItem::GetSourceKey(int type, platform::RegRoot& root, std::string& path)
{
    // Indexed by type: the first four belong to the machine, the last two to the user, so type 4
    // is the user's "Run".
    static const char* const kKeys[] = {"Run",         "RunOnce", "RunOnceEx",
                                        "RunServices", "Run",     "RunOnce"};
    if (type < 0 || type > 5)
        return false;
    root = type < 4 ? platform::RegRoot::LocalMachine : platform::RegRoot::CurrentUser;
    path = std::string("Software\\Microsoft\\Windows\\CurrentVersion\\") + kKeys[type];
    return true;
}

std::string CAutostartItem::GetSourceFolder(int type)
{
    if (type == 6)
        return GetCommonShellFolder("Common Startup");
    if (type == 7)
        return GetUserShellFolder("Startup");
    return {};
}

std::string CAutostartItem::FolderFilePath(const std::string& folder, const std::string& name)
{
    const std::string native = FolderOf(folder);
    // The root already ends in "/", so "/" and "a" give "/a", not "//a".
    return native == "/" ? "/" + name : native + "/" + name;
}

bool CAutostartItem::GetFileInItsFolder(std::string& folder, std::string& name) const
{
    if (m_nType != 6 && m_nType != 7)
        return false;
    folder = FolderOf(GetSourceFolder(m_nType));
    if (folder.empty())
        return false;
    // An empty name gives the folder with its "/", so "/start2/a" does not pass for a file of
    // "/start".
    const std::string head = FolderFilePath(folder, "");
    if (m_strPath.compare(0, head.size(), head) != 0)
        return false;
    name = m_strPath.substr(head.size());
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}
