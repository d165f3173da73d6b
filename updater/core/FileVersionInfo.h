#pragma once
#include <map>
#include <string>

// The version data of one of our programs or libraries: the ELF note that
// dalvano_version_note() builds in, read as a version resource with its
// translation table and its "\StringFileInfo\<translation>\" texts.
class CFileVersionInfo
{
  public:
    // False when the file carries no version data or no translation table.
    bool Open(const std::string& path);
    // The text of "FileVersion", "FileDescription", ...; empty when missing.
    std::string GetValue(const std::string& name) const;

  private:
    std::map<std::string, std::string> m_values;
};
