#pragma once
#include "platform/registry/Registry.h"

#include <memory>
#include <string>
#include <vector>

// One program the system starts by itself: the value name of a Run key or
// the file title in a startup folder, its command or path, and its source.
class CAutostartItem
{
  public:
    // Source types: 0 to 5 the Run keys below (machine Run, RunOnce,
    // RunOnceEx, RunServices, user Run, RunOnce), 6 the common startup folder,
    // 7 the user's startup folder.
    static constexpr int kTypeCount = 8;

    CAutostartItem() = default;
    CAutostartItem(std::string name, std::string path, int type);
    virtual ~CAutostartItem();

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& name) { m_strName = name; }
    const std::string& GetPath() const { return m_strPath; }
    void SetPath(const std::string& path) { m_strPath = path; }
    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }

    // The registry key of the types 0 to 5; false for the folder types.
    static bool GetSourceKey(int type, platform::RegRoot& root, std::string& path);
    // The folder of the types 6 and 7; empty for the registry types.
    static std::string GetSourceFolder(int type);
    // The path of a folder's file as the scan lists it: the folder, "/" and
    // the file's name as it is ("\" is a character of a name here).
    static std::string FolderFilePath(const std::string& folder, const std::string& name);
    // The name of the item's file when its path is a file directly in the
    // startup folder of its type (FolderFilePath); false for anything else.
    bool GetFileInItsFolder(std::string& folder, std::string& name) const;

  protected:
    std::string m_strName;
    std::string m_strPath;
    int m_nType = -1;
};

// A list that owns its items.
using CAutostartList = std::vector<std::unique_ptr<CAutostartItem>>;
