#include "settings/AutostartItem.h"

#include "settings/ShellHelpers.h"

CAutostartItem::CAutostartItem(std::string name, std::string path, int type)
    : m_strName(std::move(name)), m_strPath(std::move(path)), m_nType(type)
{
}

CAutostartItem::~CAutostartItem() = default;

bool CAutostartItem::GetSourceKey(int type, platform::RegRoot& root, std::string& path)
{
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
