// The update run: the module list fetched and checked, the install or
// uninstall handed to its window, and what comes after: restarting modules,
// the deferred file operations, the notice id and the updater's removal.
#include "platform/base/Files.h"
#include "platform/base/OwnedTemp.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"
#include "platform/base/UserMessage.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/registry/ServerAddress.h"
#include "platform/sys/Process.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/DeferredFileOps.h"
#include "updater/core/ExpertDlg.h"
#include "updater/core/FileVersionInfo.h"
#include "updater/core/InstallJournal.h"
#include "updater/core/InstallThread.h"
#include "updater/core/ListTrust.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/SilentModeFrame.h"
#include "updater/core/UpdateDlg.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/UpdaterWindows.h"
#include "updater/core/UrlFile.h"

#include <set>
#include <unistd.h>

namespace
{
constexpr const char* kProductKey = "Software\\KORVX\\Dalvano";
constexpr const char* kMachineKey = "Software\\KORVX\\Dalvano2.0";
// The shift gives 4 * 1,048,576 = 4,194,304 bytes. The same cap limits both the download of the
// list and the later read from disk.
constexpr uint64_t kMaxListBytes = 4u << 20;
constexpr uint64_t kSignatureBytes = 64;

// Gives the text shown to the user for a program. An image that cannot be opened, or that has an
// empty FileDescription, falls back to the name the caller passes in, so the result is empty only
// if that name is.
std::string Description(const std::string& imagePath, const std::string& fallback)
{
    CFileVersionInfo info;
    if (info.Open(imagePath))
    {
        const std::string text = info.GetValue("FileDescription");
        if (!text.empty())
            return text;
    }
    return fallback;
}

// Keeps the names unique and in the order they were found. The comparison is exact, so two
// spellings that differ in case are both kept. A null list is allowed and means the caller wants
// no names.
void AddProgram(std::vector<std::string>* programs, const std::string& name)
{
    if (!programs)
        return;
    for (const std::string& known : *programs)
        if (known == name)
            return;
    programs->push_back(name);
}
} // namespace

// Runs a dialog modally and publishes it for that time as the current dialog (agent) or the main
// window. The dialog lives on the caller's stack, so the pointer has to be cleared before this
// returns. m_pWindows is used unchecked here: callers test it first.
template <class Dialog> int CUpdaterApp::RunDialog(Dialog& dialog)
{
    // Read once into a local, so the pointer cleared after the modal loop is the same one that was
    // set before it.
    const bool agent = m_cmdInfo.m_bAgent != 0;
    if (agent)
        m_pCurrentDialog = &dialog;
    else
        m_pMainWnd = &dialog;
    const OpenDialog open(*this, dialog);
    const int code = m_pWindows->DoModal(dialog);
    if (agent)
        m_pCurrentDialog = nullptr;
    else
        m_pMainWnd = nullptr;
    return code;
}

// Marks each module with what holds its file: m_nPid for a program, m_bDllInUse for a library or
// other file. Names for display go to programs, which may be null. If the processes cannot be
// enumerated, programs is left empty and the marks of an earlier call stay as they were.
void CUpdaterApp::FindModulesInUse(CModuleList& list, std::vector<std::string>* programs)
{
    if (programs)
        programs->clear();
    CProcessList processList;
    CProcessMap processes;
    if (!processList.EnumerateProcesses(processes))
        return;
    // the updater never holds a file of its run: the libraries the installed
    // one runs with are replaced or removed beneath it
    processes.erase(std::to_string(::getpid()));
    CProcessControl control(*this);
    // Returns the pid of the first process whose image name satisfies the test, in the order of
    // the map, or 0 for none. The code below relies on 0 never standing for a real match.
    const auto findByName = [&processes](const auto& matches) -> int
    {
        for (const auto& [pid, name] : processes)
            if (matches(name))
                return std::stoi(pid);
        return 0;
    };
    for (CUpdateModule& module : list)
    {
        // The marks are cleared before the queue test, so a module that is already queued ends
        // with no pid and no library mark. As an obsolete module is queued further down, a second
        // call no longer reports the pid that the first call found.
        module.m_nPid = 0;
        module.m_bDllInUse = 0;
        if (module.m_bQueue)
            continue;
        // its Windows name, whichever name the list used
        const std::string name = module.GetWindowsName();
        // the updater itself is never in use: its file is replaced while it runs
        if (!module.m_bObsolete && platform::EqualsNoCase(name, "TolviUpd.exe"))
            continue;
        if (module.EndsWith("EXE") || module.EndsWith("SCR") || module.EndsWith("CHM"))
        {
            const bool scr = module.EndsWith("SCR");
            const bool chm = module.EndsWith("CHM");
            // An SCR is also looked for under its first 15 characters plus .exe:
            // LongSaverName.scr, 17 characters, matches the image LongSaverName.s.exe. For names
            // of 15 characters or fewer this equals the plain .exe test. A CHM is shown by hh.exe,
            // so that viewer counts as a candidate.
            int pid = findByName(
                [&](const std::string& image)
                {
                    return platform::IsInstalledFile(image, name) ||
                           platform::EqualsNoCase(image, name) ||
                           platform::EqualsNoCase(image, name + ".exe") ||
                           (scr && platform::EqualsNoCase(image, name.substr(0, 15) + ".exe")) ||
                           (chm && platform::EqualsNoCase(image, "hh.exe"));
                });
            // a program started under another name still runs from the file
            CProcessMap users;
            // Asked only when no name matched. The first user found stands for all of them, since
            // m_nPid holds a single process.
            if (pid == 0 &&
                processList.FindModuleUsers(module.GetInstalledPath(), processes, users))
                pid = std::stoi(users.begin()->first);
            if (pid == 0)
                continue;
            const std::string image = processes[std::to_string(pid)];
            // An obsolete program that is running is queued, which makes RunQueuedBatches look for
            // its deferred operations later. The updater's own obsolete entry is queued too but
            // gets no pid.
            if (module.m_bObsolete)
            {
                if (!platform::EqualsNoCase(name, "TolviUpd.exe"))
                    module.m_nPid = pid;
                module.m_bQueue = 1;
            }
            else if (chm && platform::EqualsNoCase(image, "hh.exe"))
            {
                // A match on hh.exe alone may be the help viewer showing some other file, so the
                // pid is kept only if that process has a help window of this product.
                if (control.IsProductHelpWindow(pid))
                    module.m_nPid = pid;
            }
            else
                module.m_nPid = pid;
            // Obsolete modules and the main program Dalvano.exe are left out of the names handed
            // back, though their pid is still set above.
            if (!module.m_bObsolete && !platform::EqualsNoCase(name, "Dalvano.exe"))
                AddProgram(programs, Description(processList.GetProcessImagePath(pid), name));
        }
        else if (platform::EqualsNoCase(name, "Ravik.dll"))
        {
            // This library is tied to the running main program by name instead of by a search for
            // open files. It therefore gets a pid and not m_bDllInUse, and adds nothing to
            // programs.
            module.m_nPid = findByName([](const std::string& image)
                                       { return platform::IsInstalledFile(image, "Dalvano.exe"); });
        }
        else
        {
            // libraries and every other file: whoever has it open or mapped
            CProcessMap users;
            if (processList.FindModuleUsers(module.GetInstalledPath(), processes, users))
            {
                // Only the flag is set, no pid. If several processes hold the file, just the first
                // is named in programs, with the name from the process map as the fallback.
                module.m_bDllInUse = 1;
                const int pid = std::stoi(users.begin()->first);
                AddProgram(programs, Description(processList.GetProcessImagePath(pid),
                                                 users.begin()->second));
            }
        }
    }
}

// Starts the modules flagged to run, in list order and without arguments. Obsolete modules are
// skipped even when flagged.
void CUpdaterApp::RunModules(CModuleList& list)
{
    LogMessage(LOG_ENTRY, "RunModules()");
    CProcessControl control(*this);
    for (const CUpdateModule& module : list)
    {
        if (!module.m_bRun || module.m_bObsolete)
            continue;
        const std::string path = module.GetInstalledPath();
        control.ExecuteCommandLine(path, "");
        LogMessage(LOG_PROGRESS, "Starting Module: %s", path.c_str());
    }
}

// Carries out the operations written to the temporary folder under each queued module's id. It
// walks m_modules, not the list selected for the run. A queued module without a file is passed
// over, and a failure is logged without stopping the modules that follow.
void CUpdaterApp::RunQueuedBatches()
{
    for (const CUpdateModule& module : m_modules)
    {
        if (!module.m_bQueue)
            continue;
        const std::string file = CDeferredFileOps::FileFor(m_strTempPath, module.m_strId);
        if (!platform::FileExists(file))
            continue;
        std::string error;
        if (CDeferredFileOps::Execute(file, &error))
            LogMessage(LOG_PROGRESS, "Deferred file operations done: %s", file.c_str());
        else
            LogMessage(LOG_ERROR, "Deferred file operations failed: %s", error.c_str());
    }
}

// Ids below 1 mean there is nothing to record and leave the stored value alone. This also keeps a
// negative number from turning into a huge one in the unsigned cast.
void CUpdaterApp::StoreNoticeId(int id)
{
    if (id >= 1)
        CUpdaterRegistry::WriteDword(platform::RegRoot::CurrentUser,
                                     std::string(kProductKey) + "\\TolviUpd", "HintNrLink",
                                     static_cast<uint32_t>(id));
}

// Removes the downloaded list, then the running updater with its .rra files and folder, but only
// if the running file is the very one the module list installs. An updater started from a copy
// elsewhere leaves both itself and the installed file in place.
void CUpdaterApp::DeleteSelf()
{
    // the last module list is of no use once the product is gone
    if (!m_strTempPath.empty())
        for (const char* name : {"tolviver.xml", "tolviver.xml.sig"})
            platform::RemoveFile(m_strTempPath + name);

    // The identity has to be taken while the file still exists. Without a path or an identity
    // nothing can be compared, so nothing more is removed.
    const std::string self = platform::Process::ImagePath(static_cast<int>(::getpid()));
    platform::FileIdentity running;
    if (self.empty() || !platform::IdentifyFile(self, running))
        return;
    for (const CUpdateModule& module : m_modules)
    {
        if (!platform::EqualsNoCase(module.GetWindowsId(), "TolviUpd.exe"))
            continue;
        platform::FileIdentity installed;
        // Files are compared by identity instead of by path, so two different spellings of one
        // path still match.
        if (!platform::IdentifyFile(module.GetTargetPath(), installed) || !(installed == running))
            continue;
        const std::string folder = platform::DirName(self);
        platform::RemoveFile(self);
        std::vector<platform::FolderEntry> entries;
        if (platform::ListFolder(folder, entries))
            for (const platform::FolderEntry& entry : entries)
            {
                const std::string lower = platform::ToLowerAscii(entry.name);
                // Asks for at least one character before the extension: a.rra (5 characters) is
                // removed, a file named just .rra (4) is kept. The name was lowered first, so
                // A.RRA goes as well.
                if (!entry.isFolder && lower.size() > 4 &&
                    lower.compare(lower.size() - 4, 4, ".rra") == 0)
                    platform::RemoveFile(platform::JoinPath(folder, entry.name));
            }
        // Comes last, because the updater's file and the .rra files would still keep the folder
        // from being empty.
        platform::RemoveEmptyFolder(folder);
        return;
    }
}

// Takes its folders from m_modules, so callers fill that list first. The set holds native paths,
// so a folder shared by many modules is swept once.
void CUpdaterApp::SweepInstallLeftovers()
{
    // the folders of the program's files, and the updater's own: what
    // writers that are gone left there, under today's names and earlier ones
    std::set<std::string> folders{platform::NativePath(GetInstallationFolder())};
    for (const CUpdateModule& module : m_modules)
        folders.insert(platform::DirName(platform::NativePath(module.GetInstalledPath())));
    if (!m_strTempPath.empty())
        folders.insert(platform::NativePath(m_strTempPath));
    for (const std::string& folder : folders)
        platform::SweepAbandonedTemps(folder);
}

// Loads the list into data and checks the signature over those same bytes. RunInstall parses this
// buffer and does not read the file again, so what was checked is what gets parsed. On false, data
// may already be filled and must not be used.
bool CUpdaterApp::ReadTrustedList(const std::string& listPath, const std::string& sigPath,
                                  std::string& data)
{
    std::string signature;
    if (!platform::ReadWholeFile(listPath, data, kMaxListBytes))
    {
        LogMessage(LOG_ERROR, "Error: tolviver.xml cannot be read or is larger than %u bytes.",
                   static_cast<unsigned>(kMaxListBytes));
        return false;
    }
    if (!platform::ReadWholeFile(sigPath, signature, kSignatureBytes) ||
        !list_trust::VerifySignature(data, signature, list_trust::PublicKeyHex()))
    {
        LogMessage(LOG_ERROR, "Error: The signature of tolviver.xml is not valid. Nothing is "
                              "installed.");
        return false;
    }
    return true;
}

// Returns 1 when a silent frame has been started and its work is still under way, and 0 when the
// run is over. The outcome goes to result: 1 for success, -1 for failure in the window, 0 when no
// window reported one.
int CUpdaterApp::RunUpdate(int& result)
{
    result = 0;
    // A run for a single component skips the mutex altogether, because the second test is not
    // evaluated then. Otherwise a true return ends the run with nothing done.
    if (m_cmdInfo.m_strComp.empty() && CreateRunMutex())
        return 0;
    ReadLanguageId();
    if (m_cmdInfo.m_bVersion)
    {
        platform::ShowUserMessage("TolviUpd Version: 3,0,0,3", "TolviUpd",
                                  platform::MessageIcon::Information);
        return 0;
    }
    // an install killed on its way is put back before anything else
    RecoverInstalls();
    platform::MakeDirectories(platform::JoinPath(GetUserShellFolder("AppData"), "KORVX/Dalvano"));

    // An address from the command line wins; the configured server is looked up only when none was
    // given.
    std::string base = m_cmdInfo.m_strUrl;
    if (base.empty())
        base = platform::ResolveServer(platform::servers::kUpdate, kMachineKey).Url();
    // Strips every trailing slash before one is added back, so host/upd and host/upd// both become
    // host/upd/ and file names can simply be appended.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    m_strBaseUrl = base + "/";

    return m_cmdInfo.m_bNoUninstall ? RunInstall(result) : RunUninstall(result);
}

int CUpdaterApp::RunUninstall(int& result)
{
    LogMessage(LOG_PROGRESS, "Starting Uninstaller.");
    if (!m_cmdInfo.m_bSilent && !m_pWindows)
    {
        LogMessage(LOG_ERROR, "Error: No update window to uninstall with.");
        m_bRunFailed = true;
        return 0;
    }
    // silent or not, the removal is the user's to confirm
    if (platform::AskUser(LoadLangString(1022), "Korvex Dalvano AutoUpdate",
                          platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question) != platform::PromptAnswer::Yes)
        return 0;
    // Fills m_modules with what is to be removed. The sweep below needs it filled, and a count
    // below 1 ends the run without marking it as failed.
    if (BuildUninstallList(m_modules) < 1)
        return 0;
    SweepInstallLeftovers();
    platform::MessageLoop* loop = platform::GetLoop();
    if (!loop)
        return 0;
    if (m_cmdInfo.m_bSilent)
    {
        LogMessage(LOG_PROGRESS, "Starting in Silent-Mode.");
        // The frame is kept in a member because this function returns while it still has work to
        // do. Lists and log path are set before the start.
        m_pSilentFrame = std::make_unique<CSilentModeFrame>(*this, *loop);
        m_pSilentFrame->SetModuleList(&m_modules);
        m_pSilentFrame->SetLogPath(m_cmdInfo.m_strLog);
        m_pSilentFrame->StartUninstall();
        return 1;
    }
    CUpdateDlg dialog(*this, *loop, true);
    dialog.SetInstallMode(false);
    dialog.SetModuleList(&m_modules);
    // The work list is the whole module list, as an uninstall leaves nothing to choose. RunInstall
    // passes a separate selection here.
    dialog.SetWorkList(&m_modules);
    RunDialog(dialog);
    const bool ok = dialog.IsSuccess();
    if (!m_cmdInfo.m_strLog.empty())
        SaveLogFile(m_cmdInfo.m_strLog);
    // The updater removes itself only after a successful uninstall; after a failure it stays, so
    // the removal can be tried again.
    if (ok)
    {
        LogMessage(LOG_PROGRESS, "Last Command: Selfdestruct! Bye ...");
        DeleteSelf();
        result = 1;
    }
    else
        result = -1;
    m_bRunFailed = !ok;
    return 0;
}

// Downloads the list and its signature, checks both, then installs a selection through the expert
// window, the silent frame or the standard window. Only a list that passes the signature, parse
// and version checks clears m_bRunFailed.
int CUpdaterApp::RunInstall(int& result)
{
    // Opening for reading serves as the test for existence; the key is created only when that
    // fails.
    if (!CUpdaterRegistry::OpenKey(platform::RegRoot::LocalMachine, kProductKey,
                                   platform::RegAccess::Read)
             .IsOpen())
    {
        CUpdaterRegistry::OpenOrCreateKey(platform::RegRoot::LocalMachine, kProductKey);
        LogMessage(LOG_PROGRESS, "Creating Default Registry Path %s", kProductKey);
    }
    // The name is appended without a separator, so m_strTempPath has to end in one.
    const std::string listFile = m_strTempPath + "tolviver.xml";
    const std::string sigFile = m_strTempPath + "tolviver.xml.sig";
    // With no temporary folder the message takes the place of a download result. It then fails the
    // comparison below and leaves by the same error path as a failed download.
    std::string answer = m_strTempPath.empty()
                             ? std::string("No temporary folder")
                             : fnGetURLFile(m_strBaseUrl + "tolviver.xml", listFile, kMaxListBytes,
                                            m_httpTimeouts, platform::HttpSize::Small);
    LogMessage(LOG_PROGRESS, "Result: %s", answer.c_str());
    if (!platform::EqualsNoCase(answer, kUrlFileOk))
    {
        LogMessage(LOG_PROGRESS, "Error while downloading the version.xml file. Result:%s",
                   answer.c_str());
        m_bRunFailed = true;
        CloseRunMutex();
        return 0;
    }
    LogMessage(LOG_PROGRESS, "Successfully downloaded tolviver.xml.");
    answer = fnGetURLFile(m_strBaseUrl + "tolviver.xml.sig", sigFile, kSignatureBytes,
                          m_httpTimeouts, platform::HttpSize::Small);
    std::string data;
    // a list that is not there whole, not trusted or not newer installs nothing
    m_bRunFailed = true;
    if (!platform::EqualsNoCase(answer, kUrlFileOk))
    {
        LogMessage(LOG_ERROR, "Error while downloading tolviver.xml.sig. Result:%s",
                   answer.c_str());
        // The run does not return here. It goes on with an emptied list, so the expert window can
        // still open.
        m_modules.RemoveAll();
    }
    else if (!ReadTrustedList(listFile, sigFile, data))
        m_modules.RemoveAll();
    else if (ParseModuleList(std::move(data)))
    {
        const std::string last = list_trust::LastListVersion();
        // With no version recorded, any list passes. An older one is refused, while an equal one
        // is accepted, so the same list can be run again.
        if (!last.empty() && list_trust::CompareListVersions(m_strListVersion, last) < 0)
        {
            LogMessage(LOG_ERROR,
                       "Error: The module list version %s is older than the installed %s. "
                       "Nothing is installed.",
                       m_strListVersion.c_str(), last.c_str());
            m_modules.RemoveAll();
        }
        else
            m_bRunFailed = false;
        ScanLocalVersions();
        SweepInstallLeftovers();
    }

    if (m_cmdInfo.m_bExpert)
    {
        // The marks are set before the window opens, since it works on m_modules directly. No
        // program names are needed, hence the null.
        FindModulesInUse(m_modules, nullptr);
        LogMessage(LOG_PROGRESS, "Starting in Expert-View-Mode.");
        if (platform::MessageLoop* loop = platform::GetLoop(); m_pWindows && loop)
        {
            CExpertDlg dialog(*this, *loop);
            dialog.SetModuleList(&m_modules);
            RunDialog(dialog);
        }
        else
            LogMessage(LOG_ERROR, "Error: No expert window.");
        if (m_bExecuteBatch)
            RunQueuedBatches();
        if (!m_cmdInfo.m_strLog.empty())
            SaveLogFile(m_cmdInfo.m_strLog);
        return 0;
    }

    CModuleList list;
    if (!m_cmdInfo.m_strComp.empty())
        SelectComponent(m_cmdInfo.m_strComp, list);
    else
        SelectModules(list);
    // Nothing selected ends the run with result 0. m_bRunFailed keeps its value from above: false
    // when a good list simply offers nothing to do, true when the list was refused.
    if (list.IsEmpty())
    {
        CloseRunMutex();
        return 0;
    }
    if (m_cmdInfo.m_bSilent)
    {
        platform::MessageLoop* loop = platform::GetLoop();
        if (!loop)
        {
            CloseRunMutex();
            return 0;
        }
        LogMessage(LOG_PROGRESS, "Starting in Silent-Mode.");
        // As in the uninstall, the frame outlives this function. The run mutex is left open on
        // this path, unlike the exits around it, because the install is still going on.
        m_pSilentFrame = std::make_unique<CSilentModeFrame>(*this, *loop);
        m_pSilentFrame->SetModuleList(&m_modules);
        m_pSilentFrame->SetInstallList(list);
        m_pSilentFrame->SetLogPath(m_cmdInfo.m_strLog);
        m_pSilentFrame->StartInstall();
        return 1;
    }
    LogMessage(LOG_PROGRESS, "Starting in Standard-View-Mode.");
    platform::MessageLoop* loop = platform::GetLoop();
    if (!m_pWindows || !loop)
    {
        LogMessage(LOG_ERROR, "Error: No update window.");
        m_bRunFailed = true;
        CloseRunMutex();
        return 0;
    }
    CUpdateDlg dialog(*this, *loop, false);
    dialog.SetInstallMode(true);
    dialog.SetModuleList(&m_modules);
    dialog.SetWorkList(&list);
    RunDialog(dialog);
    if (dialog.IsSuccess())
    {
        // Stored only after success, so a failed install leaves the earlier notice id in place.
        StoreNoticeId(m_nNoticeId);
        result = 1;
    }
    else
        result = -1;
    m_bRunFailed = result != 1;
    // Runs once the window has closed, whether or not the install succeeded. The log is saved
    // afterwards, since each batch logs its own outcome.
    if (m_bExecuteBatch)
        RunQueuedBatches();
    if (!m_cmdInfo.m_strLog.empty())
        SaveLogFile(m_cmdInfo.m_strLog);
    CloseRunMutex();
    return 0;
}
