/*
 * Removes an installed product on a worker thread, driven by the module list. Run first executes
 * the uninstall commands of the modules, then deletes the files with their registry records, and
 * finally cleans up the outside component, the uninstall entry and the shortcuts. The two stages
 * share a vector with one flag per module: 1 lets the removal go on, 0 marks a file that could not
 * be deleted. A single 0 turns the run into a failure. Each way out of Run posts the end, because
 * the window waits for that message.
 */
#include "updater/core/UninstallThread.h"

#include "platform/base/Files.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "updater/core/CommandMacro.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/InstallThread.h"
#include "updater/core/ListTrust.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"

namespace
{
constexpr const char* kProductKey = "Software\\KORVX\\Dalvano";
// The outside updater component's class and where its server is registered.
constexpr const char* kOcxServerKey =
    "CLSID\\{8E0D7C1B-2A64-4F3E-A9D5-6B1C0F7E2D48}\\InprocServer32";

// Uses the key stored with the module and computes one only when none is stored. The base key goes
// only once it is empty, so the records of other modules keep it in place.
void DeleteRecord(const CUpdateModule& module)
{
    CComponentRegistry components;
    components.SetBase(module.m_strRegistryBase);
    components.DeleteComponent(module.m_strRecordKey.empty() ? module.GetComponentKey()
                                                             : module.m_strRecordKey);
    components.Close();
    CUpdaterRegistry::DeleteKeyIfEmpty(platform::RegRoot::LocalMachine, module.m_strRegistryBase);
}

// A record that cannot be read counts as not kept, so the file is removed. This has to be asked
// before DeleteRecord, which takes the mark away with the record.
bool IsKept(const CUpdateModule& module)
{
    CComponentRegistry components;
    components.SetBase(module.m_strRegistryBase);
    CComponentRecord record;
    return components.ReadRecord(module.m_strRecordKey.empty() ? module.GetComponentKey()
                                                               : module.m_strRecordKey,
                                 record) &&
           record.m_bKept;
}
} // namespace

CUninstallThread::~CUninstallThread()
{
    // The thread is joined while this object is still whole, since Run and its stages belong to
    // this class and may still be executing.
    WaitForThread();
}

void CUninstallThread::WaitForThread()
{
    Stop();
}

void CUninstallThread::Run()
{
    if (!m_pList)
    {
        PostEnd(false, false);
        return;
    }
    std::vector<int> flags(m_pList->GetSize(), 1);
    if (!ThreadStage_Unregister(flags))
    {
        PostEnd(false, false);
        return;
    }
    // True here only means that the stage got through the list; files that resisted show up in the
    // flags.
    bool result = ThreadStage_RemoveFiles(flags);
    if (!result)
    {
        PostEnd(false, false);
        return;
    }
    RemoveZetOcx();
    // Flags of 1, 0, 1 give false: the uninstall entry stays and the run reports a failure. An
    // empty list leaves this true.
    bool all = true;
    for (int flag : flags)
        all = all && flag == 1;
    if (all)
        UnregisterUninstaller();
    else
        result = false;
    // The shortcuts go even when some files stayed, but not after a stopped stage, which has
    // already returned above.
    RemoveAllLinks();
    PostStatus();
    PostEnd(result, false);
}

bool CUninstallThread::ThreadStage_Unregister(std::vector<int>& flags)
{
    m_app.LogMessage(LOG_ENTRY, "ThreadStage_Unregister");
    if (!HasList())
        return false;
    CProcessControl control(m_app);
    for (size_t i = 0; i < m_pList->GetSize(); ++i)
    {
        // A stop request takes effect between modules; a command that is already running is waited
        // for first.
        if (!Running())
            return false;
        const CUpdateModule& module = (*m_pList)[i];
        SendStatus(m_app.LoadLangString(1012) + " " + module.m_strId);
        const std::string target = module.GetTargetPath();
        if (platform::FileExists(target) && !module.m_strUninstall.empty())
        {
            const CCommandMacro command(module.m_strUninstall, target);
            if (!control.ExecuteInstallSubProcess(command.GetArguments(), command.GetText()))
            {
                m_app.LogMessage(LOG_PROGRESS, "Error while executing the following command: %s",
                                 command.GetText().c_str());
                ShowError(m_app.LoadLangString(1025));
            }
            // a failed command does not keep the file
            flags[i] = 1;
        }
        // Skipped modules count as well. With 4 modules this stage posts 4 steps and the next one
        // 4 more, which fills the dialog's range of 8.
        PostStep();
    }
    return true;
}

bool CUninstallThread::ThreadStage_RemoveFiles(std::vector<int>& flags)
{
    m_app.LogMessage(LOG_ENTRY, "ThreadStage_RemoveFiles");
    if (!HasList())
        return false;
    for (size_t i = 0; i < m_pList->GetSize(); ++i)
    {
        if (!Running())
            return false;
        const CUpdateModule& module = (*m_pList)[i];
        if (flags[i] == 1)
        {
            SendStatus(m_app.LoadLangString(1019) + " " + module.m_strId);
            const std::string target = module.GetTargetPath();
            if (module.m_bQueue)
            {
                // the updater's own program goes when the updater ends
            }
            else if (IsKept(module))
                m_app.LogMessage(LOG_PROGRESS, "File kept, it was there before: %s",
                                 target.c_str());
            // whatever stands under the file's name (a folder too) must go
            else if (platform::FileExists(target) || platform::IsDirectory(target))
            {
                if (platform::RemoveFile(target))
                {
                    m_app.LogMessage(LOG_PROGRESS, "FileRemoved: %s", target.c_str());
                    // Tried after each deleted file, so the folder can go together with the last
                    // file in it.
                    platform::RemoveEmptyFolder(module.GetFolder());
                }
                else
                {
                    m_app.LogMessage(LOG_PROGRESS, "Error, file can't be removed: %s",
                                     target.c_str());
                    flags[i] = 0;
                }
            }
            // Queued, kept and already missing files still have flag 1, so their records go too.
            // Only a failed deletion keeps its record, which a later run can then use.
            if (flags[i] == 1)
                DeleteRecord(module);
        }
        PostStep();
    }
    return true;
}

// A failure in here is only logged and does not change the result of the run.
void CUninstallThread::RemoveZetOcx()
{
    m_app.LogMessage(LOG_ENTRY, "RemoveZetOcx()");
    const std::string path = platform::Trim(
        CUpdaterRegistry::ReadString(platform::RegRoot::ClassesRoot, kOcxServerKey, "", ""));
    if (path.empty())
        return;
    CProcessControl control(m_app);
    // As a separate list element the path stays one argument even when it contains blanks.
    const std::vector<std::string> command{"regsvr32.exe", "/u", "/s", path};
    if (control.ExecuteInstallSubProcess(command, "regsvr32.exe /u /s " + path))
    {
        // The exit code alone is not enough: the registration is read again, and the library file
        // is deleted only when the entry has really gone.
        const std::string again = platform::Trim(
            CUpdaterRegistry::ReadString(platform::RegRoot::ClassesRoot, kOcxServerKey, "", ""));
        if (again.empty() && platform::RemoveFile(platform::NativePath(path)))
            m_app.LogMessage(LOG_PROGRESS, "Succesfully removed %s", path.c_str());
    }
    else
        m_app.LogMessage(LOG_ERROR, "Cannot while calling regsvr32 /u /s %s", path.c_str());
}

void CUninstallThread::UnregisterUninstaller()
{
    platform::RegistryKey parent = CUpdaterRegistry::OpenKey(
        platform::RegRoot::LocalMachine, kUninstallRoot, platform::RegAccess::Write);
    if (parent.IsOpen() &&
        CUpdaterRegistry::DeleteKeyTree(parent, kUninstallKeyName) == platform::RegResult::Success)
        m_app.LogMessage(LOG_PROGRESS, "Successfully unregistered Uninstaller");
    parent.Close();
    // Reached even when the uninstall entry could not be opened or deleted. The product key stays
    // if anything else is still stored in it.
    CUpdaterRegistry::DeleteKeyIfEmpty(platform::RegRoot::LocalMachine, kProductKey);
    list_trust::ForgetListVersion();
}

void CUninstallThread::RemoveAllLinks()
{
    // HintNrLink goes first because it is not a shortcut, while the loop below treats each value
    // name under this key as a shortcut file.
    m_app.LogMessage(LOG_ENTRY, "RemoveAllLinks()");
    (void)CUpdaterRegistry::DeleteValue(platform::RegRoot::CurrentUser, kLinksKey, "HintNrLink");
    platform::RegistryKey key = CUpdaterRegistry::OpenKey(platform::RegRoot::CurrentUser, kLinksKey,
                                                          platform::RegAccess::Write);
    if (key.IsOpen())
    {
        // The names are collected before the first deletion, since removing values during an
        // enumeration would shift the remaining ones.
        std::vector<std::string> names;
        if (key.ValueNames(names) == platform::RegResult::Success)
            for (const std::string& name : names)
            {
                RemoveShortcutFile(name);
                (void)key.DeleteValue(name);
            }
        key.Close();
    }
    platform::RegistryKey product = CUpdaterRegistry::OpenKey(
        platform::RegRoot::CurrentUser, kProductKey, platform::RegAccess::Write);
    if (product.IsOpen())
        (void)CUpdaterRegistry::DeleteKeyTree(product, "TolviUpd");
}
