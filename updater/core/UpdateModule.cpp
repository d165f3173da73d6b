#include "updater/core/UpdateModule.h"

#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"

#include <algorithm>

namespace
{
// Folder and name joined as the stored paths are: one separator between them.
std::string Join(const std::string& folder, const std::string& name)
{
    return platform::NativePath(folder) + "/" + platform::NativePath(name);
}

// Next part of a version copy: the text up to the first ".", the copy keeps
// what follows; without a separator (or with one in front) the whole rest
// is the part and the copy stays as it is.
std::string TakePart(std::string& copy)
{
    const size_t dot = copy.find('.');
    if (dot == std::string::npos || dot == 0)
        return copy;
    std::string part = copy.substr(0, dot);
    copy.erase(0, dot + 1);
    return part;
}

// The number of the leading run of digits, dots and commas, read as a
// decimal integer (so "12.3" counts 12 and ".3" counts 0).
long long PartValue(const std::string& part)
{
    const size_t run = part.find_first_not_of("1234567890.,");
    return platform::ParseInt64(part.substr(0, run));
}
} // namespace

void CUpdateModule::Reset()
{
    m_strSubpath.clear();
    m_strInstall.clear();
    m_strUninstall.clear();
    m_strRegistryBase.clear();
    m_bQueue = 0;
    m_strId.clear();
    m_strPath.clear();
    m_strLocalVersion.clear();
    m_strRemoteVersion.clear();
    m_links.clear();
    m_nPid = 0;
    m_bDllInUse = 0;
    m_bRun = 0;
    m_bRunCond = 0;
    m_bObsolete = 0;
    m_nFileSize = 0;
    m_nWinver = 7;
    m_strRename.clear();
    m_nRemoteDate = 0;
    m_nLocalDate = 0;
    m_bExist = 0;
    m_strSha256.clear();
    m_bKeepFile = 0;
    m_strRecordKey.clear();
}

std::string CUpdateModule::GetWindowsId() const
{
    return platform::WindowsFileName(m_strId);
}

std::string CUpdateModule::GetWindowsName() const
{
    return platform::WindowsFileName(m_strRename.empty() ? m_strId : m_strRename);
}

std::string CUpdateModule::GetComponentKey() const
{
    const std::string id = GetWindowsId();
    const size_t dot = id.rfind('.');
    return dot == std::string::npos ? std::string() : id.substr(0, dot);
}

std::string CUpdateModule::GetFolder() const
{
    if (m_strSubpath.empty())
        return platform::NativePath(m_strPath);
    return Join(m_strPath, m_strSubpath);
}

// The product's programs keep their Windows names in the list; on this
// machine the files are their installed names.
std::string CUpdateModule::GetTargetPath() const
{
    return Join(GetFolder(), platform::InstalledFileName(m_strId));
}

std::string CUpdateModule::GetRenamedPath() const
{
    return Join(GetFolder(), platform::InstalledFileName(m_strRename));
}

std::string CUpdateModule::GetInstalledPath() const
{
    return m_strRename.empty() ? GetTargetPath() : GetRenamedPath();
}

bool CUpdateModule::NeedsUpdate(int osClass) const
{
    if ((m_nWinver & osClass) != osClass)
        return false;

    const auto count = [](const std::string& s, char c)
    { return static_cast<int>(std::count(s.begin(), s.end(), c)); };
    const int localDots = count(m_strLocalVersion, '.');
    const int localCommas = count(m_strLocalVersion, ',');
    const int remoteDots = count(m_strRemoteVersion, '.');
    const int remoteCommas = count(m_strRemoteVersion, ',');

    if (localDots == 0 && localCommas == 0 && remoteCommas == 0)
    {
        // an unversioned file (its size as text) or nothing installed
        if (remoteDots != 0)
            return true;
        return m_nRemoteDate > m_nLocalDate;
    }

    int separators = 0;
    if (localCommas == 0 && remoteCommas == 0 && localDots == remoteDots)
        separators = localDots;
    else if (localDots == 0 && remoteDots == 0 && localCommas == remoteCommas)
        separators = localCommas;
    else
        return true; // different styles or a different number of parts

    std::string local = m_strLocalVersion;
    std::string remote = m_strRemoteVersion;
    std::replace(local.begin(), local.end(), ',', '.');
    std::replace(remote.begin(), remote.end(), ',', '.');
    for (int i = 0; i <= separators; ++i)
    {
        const long long l = PartValue(TakePart(local));
        const long long r = PartValue(TakePart(remote));
        if (l < r)
            return true;
        if (l > r)
            return false;
    }
    return false;
}

bool CUpdateModule::EndsWith(const std::string& text) const
{
    const std::string id = GetWindowsId();
    if (text.size() > id.size())
        return false;
    return platform::EqualsNoCase(std::string_view(id).substr(id.size() - text.size()), text);
}
