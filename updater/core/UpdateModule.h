#pragma once
#include "updater/core/ModuleLink.h"

#include <cstdint>
#include <string>
#include <vector>

// One entry of the module list: a module to install, an obsolete file to
// remove, or (in the uninstall list) an installed component. A plain value,
// copied into selections.
class CUpdateModule
{
  public:
    CUpdateModule() { Reset(); }

    // Empties every text and the links, every number and flag 0, winver 7.
    void Reset();

    // The id as the product's own data name the file: a program or library
    // of the product listed by its installed file ("Dalvano") gets its
    // Windows name ("Dalvano.exe"), so that either name is the one module
    // for closing, starting, the record and the file's mode.
    std::string GetWindowsId() const;
    // The same of the name the file is installed as (rename name, else id).
    std::string GetWindowsName() const;
    // GetWindowsId up to its last "."; empty when it has none. Names the
    // component's key in the installed-components registry.
    std::string GetComponentKey() const;
    // The target folder, with the sub folder when there is one.
    std::string GetFolder() const;
    // Folder + the file the id is installed as (platform::InstalledFileName).
    std::string GetTargetPath() const;
    // Folder + the file the rename name is installed as.
    std::string GetRenamedPath() const;
    // The file as installed: under the rename name when there is one.
    std::string GetInstalledPath() const;

    // The version test: true when the remote file is newer than the local
    // one and the module is meant for this operating-system class
    // (1 Windows 9x, 2 NT before 5, 4 NT 5 and later, 0 unknown).
    bool NeedsUpdate(int osClass) const;
    // GetWindowsId ends with text, compared without regard to case.
    bool EndsWith(const std::string& text) const;

    std::string m_strSubpath;
    std::string m_strInstall;
    std::string m_strUninstall;
    std::string m_strRegistryBase;
    int m_bQueue;
    std::string m_strId;
    std::string m_strPath;
    std::string m_strLocalVersion;
    std::string m_strRemoteVersion;
    std::vector<CModuleLink> m_links;
    int32_t m_nPid;
    int m_bDllInUse;
    int m_bRun;
    int m_bRunCond;
    int m_bObsolete;
    int32_t m_nFileSize;
    int32_t m_nWinver;
    std::string m_strRename;
    int32_t m_nRemoteDate;
    int32_t m_nLocalDate;
    int m_bExist;
    // SHA-256 of the unpacked file, lower-case hex; empty when the list gives none.
    std::string m_strSha256;
    // The installed file was there before the product: it stays at an uninstall.
    int m_bKeepFile;
    // In the uninstall list: the key of the component's record.
    std::string m_strRecordKey;
};
