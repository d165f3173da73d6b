/*
 * Loads the version strings of a program file into a map and looks up single texts in it by name.
 */
#include "updater/core/FileVersionInfo.h"

#include "platform/shell/VersionNote.h"

bool CFileVersionInfo::Open(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::string translation;
    if (!platform::ReadVersionStrings(path, values) ||
        !platform::VersionTranslation(values, translation))
    {
        // A failed Open also drops the texts of the file opened before.
        m_values.clear();
        return false;
    }
    m_values.swap(values);
    return true;
}

std::string CFileVersionInfo::GetValue(const std::string& name) const
{
    std::string text;
    return platform::LookupVersionText(m_values, name, text) ? text : std::string();
}
