#pragma once
#include "platform/registry/Registry.h"

#include <string>
#include <vector>

// One installed component as recorded: its key, the file's path, the
// version it was installed with, its uninstall command and its file date.
struct CComponentRecord
{
    std::string m_strKey;
    std::string m_strPath;
    std::string m_strVersion;
    std::string m_strUninstall;
    std::string m_strDate;
    // The file was there before the product installed it: an uninstall keeps it.
    bool m_bKept = false;
};

// The installed-components registry below one machine-wide base key: one
// sub key per component with the text values "Path", "Version", "Uninstall"
// and "Date". Any other sub key is a folder of further components.
class CComponentRegistry
{
  public:
    static constexpr const char* kDefaultBase = "Software\\KORVX\\Dalvano";

    // A different base closes the open key; the same base keeps it.
    void SetBase(const std::string& path);
    // Opens the base for writing, else for reading only; false when it is missing.
    bool Open();
    bool Close();
    bool IsReadOnly() const { return m_bReadOnly; }

    // True when the sub key holds a path and a version; the date is not read.
    bool ReadRecord(const std::string& key, CComponentRecord& record);
    bool AddComponent(const std::string& key, const std::string& version, const std::string& path,
                      const std::string& uninstall, const std::string& date);
    bool DeleteComponent(const std::string& key);
    // Records that the component's file was there before the install ("Kept").
    bool SetKept(const std::string& key, bool kept);
    // Records of the direct sub keys, and the names of the sub keys that hold
    // no record. Returns the number of records.
    int Enumerate(std::vector<CComponentRecord>& records, std::vector<std::string>& otherKeys);

  private:
    platform::RegistryKey m_key;
    std::string m_strBase = kDefaultBase;
    bool m_bReadOnly = false;
    const char* m_szPath = "Path";
    const char* m_szVersion = "Version";
    const char* m_szUninstall = "Uninstall";
    const char* m_szDate = "Date";
    const char* m_szKept = "Kept";
};
