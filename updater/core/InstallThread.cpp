/*
 * Installs a list of modules on a worker thread. Run downloads each module as a gzip file into the
 * temporary folder, unpacks it and checks it against its SHA-256, and only then asks the window to
 * have the programs closed, whose answer comes back through the shared ThreadStage_ReadyCode.
 * RunStages then changes the machine in a fixed order of steps, nearly all of them walking the
 * shared module list through EachModule. What they replace or delete is noted in m_journal first,
 * so that a step answering false, or a stop request, ends in a rollback and only the last step's
 * success in a commit.
 */
#include "updater/core/InstallThread.h"

#include "platform/base/Crypto.h"
#include "platform/base/Files.h"
#include "platform/base/Numbers.h"
#include "platform/base/ProgramFiles.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/sys/ServerRegistration.h"
#include "updater/core/CommandMacro.h"
#include "updater/core/ComponentRegistry.h"
#include "updater/core/Decompressor.h"
#include "updater/core/DeferredFileOps.h"
#include "updater/core/ListTrust.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/UrlFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// Minus one means that no answer has come yet, 1 lets the install go on and 2 ends the wait
// without one. Other values keep the worker waiting with no time limit. It is atomic because the
// window and the worker use it from different threads.
std::atomic<int> ThreadStage_ReadyCode{-1};

namespace
{
constexpr const char* kProductBase = CComponentRegistry::kDefaultBase;

// Gives the registry key under which a module's record lies. Registry paths are split by
// backslashes, so the subpath "tools/x" becomes the product's base followed by "\tools\x". The
// stages that copy, register and remove must all take the base from here, or one would not find
// the record another wrote.
std::string ModuleBase(const CUpdateModule& module)
{
    if (module.m_strSubpath.empty())
        return kProductBase;
    std::string sub = module.m_strSubpath;
    for (char& c : sub)
        if (c == '/')
            c = '\\';
    return std::string(kProductBase) + "\\" + sub;
}

// gzip adds its header, trailer and a few bytes per stored block
uint64_t DownloadLimit(const CUpdateModule& module)
{
    // A size of zero or less counts as not given and falls back to the general limit. The test has
    // to come before the cast, which would turn a negative size into a huge unsigned one.
    if (module.m_nFileSize <= 0)
        return kMaxDownloadBytes;
    const uint64_t size = static_cast<uint64_t>(module.m_nFileSize);
    // A listed size of 640000 gives 640000 + 10000 + 4096 = 654096 bytes. For a file of a few
    // bytes the division gives 0, and the fixed 4096 alone leaves room for the header and trailer.
    return size + size / 64 + 4096;
}

// The unpacked file is the listed file itself, so its limit has no margin as the download's has.
// The same limit holds for unpacking and for reading the result back.
uint64_t UnpackLimit(const CUpdateModule& module)
{
    return module.m_nFileSize > 0 ? static_cast<uint64_t>(module.m_nFileSize) : kMaxDownloadBytes;
}

// The digits are lower case, and ThreadStage_Decompress compares the text exactly, so a digest has
// to be held in lower case to match.
std::string Sha256Hex(const std::string& data)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : platform::Sha256Of(data))
    {
        // The high half of the byte goes first: 0xAF gives 10 and then 15, which is "af".
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// What registers the library again that the unregister command takes out:
// the same registration without "/u", else the module's install command.
std::vector<std::string> RegisterCommandFor(const CUpdateModule& module,
                                            const std::vector<std::string>& unregister)
{
    std::vector<std::string> command = platform::ReverseServerRegistration(unregister);
    // An empty reversal means that no command could be derived from the unregister command. The
    // install command is then expanded for the module's target path; when the module has none
    // either, the result stays empty.
    if (command.empty() && !module.m_strInstall.empty())
        command = CCommandMacro(module.m_strInstall, module.GetTargetPath()).GetArguments();
    return command;
}

// How an executable file and a script begin.
constexpr std::string_view kElfStart("\x7f"
                                     "ELF");
constexpr std::string_view kScriptStart("#!");

// Programs are started from the installation, so they need their execute
// bits: the product's programs by either name, Windows programs by their
// ending, and any file whose bytes begin as an executable or a script does.
bool IsProgram(const CUpdateModule& module, std::string_view start)
{
    // The name is enough by itself, whatever the bytes are. A start shorter than a signature does
    // not match it, so an empty file counts as a program by its name only.
    return platform::IsProductProgram(module.GetWindowsName()) || module.EndsWith(".exe") ||
           module.EndsWith(".scr") || start.starts_with(kElfStart) ||
           start.starts_with(kScriptStart);
}

// Reads just the four bytes that the longer of the two signatures needs. A file that cannot be
// opened or read gives an empty start, which leaves the decision to the module's name.
bool IsProgramFile(const CUpdateModule& module, const std::string& path)
{
    char start[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? 0 : ::read(fd, start, sizeof start);
    if (fd >= 0)
        ::close(fd);
    // Passes on only the bytes really read, not the zeros left in the buffer. A failed read gives
    // -1, which has to become 0 here because as a size_t it would be an enormous length.
    return IsProgram(module, std::string_view(start, n > 0 ? static_cast<size_t>(n) : 0));
}

// The mode a module's file gets: that of the file it replaces, else 0644;
// a program gets the execute bits wherever it may be read.
unsigned InstalledMode(const std::string& target, bool program)
{
    struct stat st
    {
    };
    // lstat looks at the target itself, so a symbolic link there is not a regular file and gives
    // 0644 instead of the mode of what it points to. The mask 0777 drops the set-user, set-group
    // and sticky bits of the old file. The old file must still be in place when this is asked.
    unsigned mode = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                        ? static_cast<unsigned>(st.st_mode) & 0777
                        : 0644;
    // Each read bit is moved two places down onto the execute bit of the same class: 0644 has the
    // read bits 0444, which give 0111 and so 0755, while 0640 becomes 0750 and stays closed to
    // others.
    if (program)
        mode |= (mode & 0444) >> 2;
    return mode;
}

// Unlike lstat, stat follows a symbolic link, so a link to a program counts as startable. The test
// for a regular file is needed because folders carry execute bits as well.
bool IsExecutable(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The installed files of the list that can be started now; a program that
// can be started before the install and cannot after it is a failed install.
std::vector<std::string> StartableFiles(const CModuleList& list)
{
    // Obsolete modules are left out, since their files are meant to go and would otherwise make
    // the later check fail.
    std::vector<std::string> files;
    for (const CUpdateModule& module : list)
        if (!module.m_bObsolete && IsExecutable(module.GetInstalledPath()))
            files.push_back(module.GetInstalledPath());
    return files;
}
} // namespace

std::string GetInstallationFolder()
{
    // The value is trimmed first, so one that holds only blanks counts as missing and the default
    // folder below is used.
    const std::string path = platform::Trim(CUpdaterRegistry::ReadString(
        platform::RegRoot::LocalMachine, "Software\\KORVX\\Dalvano2.0", "PATH", ""));
    if (!path.empty())
        return path;
    return platform::JoinPath(GetProgramFilesFolder(), "KORVX/Dalvano2.31");
}

CInstallThread::CInstallThread(CUpdaterApp& app) : CUpdaterWorker(app)
{
    // Clears what an earlier install may have left here, so that its answer is not taken for this
    // one's.
    ThreadStage_ReadyCode = -1;
}

CInstallThread::~CInstallThread()
{
    // The thread is stopped here, while this class's members still exist. The base class's
    // destructor would be too late, because the members that Run works with are destroyed before
    // it is called.
    KillInstallThread();
}

void CInstallThread::KillInstallThread()
{
    m_app.LogMessage(LOG_PROGRESS, "KillInstallThread ...");
    Stop();
    m_app.LogMessage(LOG_PROGRESS, "KillInstallThread done.");
}

void CInstallThread::Abandon()
{
    // The worker is stopped before the list is walked and files are deleted, so that it does not
    // write a download again behind the loop.
    KillInstallThread();
    const std::string temp = m_app.m_strTempPath;
    // With an empty folder the names below would be relative and would hit files in the current
    // directory. The folder must end in a separator, because file names are simply appended to it
    // here and in the stages.
    if (!m_pList || temp.empty())
        return;
    for (const CUpdateModule& module : *m_pList)
        if (!module.m_bObsolete)
            for (const std::string& file : {temp + module.m_strId + ".gz", temp + module.m_strId})
                if (platform::RemoveFile(file))
                    m_app.LogMessage(LOG_PROGRESS, "Download removed: %s", file.c_str());
}

// Runs one stage over the list in its order. It answers false when there is no list, when the
// thread is to stop, or when the work fails for a module; the callers treat all three alike, so a
// stop during RunStages is rolled back as a failure is.
bool CInstallThread::EachModule(const char* stage, bool steps,
                                const std::function<bool(CUpdateModule&)>& work)
{
    m_app.LogMessage(LOG_ENTRY, "%s", stage);
    if (!HasList())
        return false;
    for (CUpdateModule& module : *m_pList)
    {
        // The stop request is looked at between modules, before the next one is begun, so work
        // already started on a module is not cut off by this loop.
        if (!Running() || !work(module))
            return false;
        // Posted only after the module's work succeeded. The stages that pass false for steps do
        // not move the progress on.
        if (steps)
            PostStep();
    }
    return true;
}

void CInstallThread::Status(unsigned textId, const CUpdateModule& module)
{
    SendStatus(m_app.LoadLangString(textId) + " " + module.m_strId);
}

// Polls every 100 ms and returns the window's 1 or 2, or -1 when the thread is to stop or no sign
// came in time. The answer is read before the stop request, so one that is already there wins.
int CInstallThread::WaitForReadyCode()
{
    // the window answers once it has closed the programs; while it is at it
    // (its question may stay open for long) the worker waits on
    for (uint32_t waited = 0;;)
    {
        const int code = ThreadStage_ReadyCode.load();
        if (code == 1 || code == 2)
            return code;
        if (!Running())
            return -1;
        if (code == -1)
        {
            // Time counts only while the code is still -1. With a limit of 1000, ten sleeps pass
            // and the eleventh look gives up; once the window has set another value, the count
            // stands still and its question may stay open.
            if (waited >= m_nReadyWaitMs)
                return -1;
            waited += 100;
        }
        Sleep(100);
    }
}

// Each way out posts exactly one PostEnd, whose arguments tell whether the install succeeded and
// whether deferred batches are waiting to be run. A new early return has to keep to this.
void CInstallThread::Run()
{
    const std::string temp = m_app.m_strTempPath;
    const std::string base = m_app.m_strBaseUrl;
    bool executeBatch = false;
    if (temp.empty())
    {
        m_app.LogMessage(LOG_ERROR, "No temporary folder.");
        PostEnd(false, false);
        return;
    }
    // This stage and the next write only into the temporary folder, so when they fail there is
    // nothing on the machine to put back, and the journal is not begun yet.
    if (!ThreadStage_Download(temp, base))
    {
        PostEnd(false, false);
        return;
    }
    m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Download done.");
    // every module is checked before any program is asked to close
    if (!ThreadStage_Decompress(temp))
    {
        PostEnd(false, false);
        return;
    }
    m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Decompress done.");

    SendStatus(m_app.LoadLangString(2027));
    // The reset must come before the request. The other way round, a quick answer could be
    // overwritten with -1, and the worker would wait until its limit for an answer already given.
    ThreadStage_ReadyCode = -1;
    PostCloseApps();
    const int answer = WaitForReadyCode();
    // A refusal, a stop and a wait that ran out all end here, before the installation has been
    // touched.
    if (answer != 1)
    {
        m_app.LogMessage(LOG_PROGRESS, "ThreadStage_ReadyCode = %d", answer);
        PostEnd(false, false);
        return;
    }
    m_app.LogMessage(LOG_PROGRESS, "ThreadStage_ReadyCode = %d", answer);

    if (!RunStages(temp, executeBatch))
    {
        PostEnd(false, false);
        return;
    }
    PostStatus();
    // Stored only once RunStages has committed, so a failed run does not leave its list version
    // recorded as installed.
    if (!m_app.m_strListVersion.empty())
        list_trust::StoreListVersion(m_app.m_strListVersion);
    if (m_bRegisterUninstaller)
    {
        // This happens after the commit and outside the journal. A failure is logged inside the
        // method and does not turn the finished install into a failed one.
        RegisterUninstaller();
        m_app.LogMessage(LOG_PROGRESS, "RegisterUninstaller done.");
    }
    PostEnd(true, executeBatch);
    m_app.LogMessage(LOG_PROGRESS, "Posting QuitMessage done. Result: %d, ExecuteBatch: %d", 1,
                     executeBatch ? 1 : 0);
}

// The list was made before the first step changed anything. Files that could not be started then
// are not in it, so a run that found nothing startable passes with an empty list.
bool CInstallThread::ProgramsStillStart(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        if (!IsExecutable(file))
        {
            m_app.LogMessage(LOG_ERROR,
                             "Install failed: %s could be started before the install and cannot "
                             "be started after it.",
                             file.c_str());
            return false;
        }
    return true;
}

bool CInstallThread::RunStages(const std::string& temp, bool& executeBatch)
{
    // Has to be taken before the steps run, since afterwards the files are already replaced and
    // there would be nothing to compare with.
    const std::vector<std::string> startable =
        HasList() ? StartableFiles(*m_pList) : std::vector<std::string>();
    // One entry of the table below: the work, and the line logged once it has answered true.
    struct Step
    {
        const char* done;
        std::function<bool()> run;
    };
    // The order matters. Libraries are unregistered while the old file is still in place and
    // registered when the new one is. The copy must also come before the registration, because it
    // reads the old component record and sets m_bKeepFile, which the registration then writes into
    // the new record.
    const Step steps[] = {
        {"ThreadStage_Unregister done.", [&] { return ThreadStage_Unregister(); }},
        {"ThreadStage_RemoveObsolete done.",
         [&] { return ThreadStage_RemoveObsolete(executeBatch); }},
        {"ThreadStage_Copy done.", [&] { return ThreadStage_Copy(temp); }},
        {"ThreadStage_Register done.", [&] { return ThreadStage_Register(); }},
        {"ThreadStage_Links done.", [&] { return ThreadStage_Links(); }},
        // before the downloads go, so that a failure keeps them as any does
        {"Programs checked.", [&] { return ProgramsStillStart(startable); }},
        {"ThreadStage_RemoveTmps done.", [&] { return ThreadStage_RemoveTmps(temp); }},
        {"ThreadStage_QueuedCopy done.",
         [&] { return ThreadStage_QueuedCopy(temp, executeBatch); }},
    };
    // each change goes to the disk before it is made, so that a run killed
    // on its way is put back by the next
    if (!m_journal.Begin(temp))
    {
        m_app.LogMessage(LOG_ERROR, "Install journal cannot be written in %s: nothing is changed.",
                         temp.c_str());
        return false;
    }
    // Set before the first step, because a rollback runs the noted register commands through it
    // after the old files are back.
    m_journal.SetRunner(
        [this](const std::vector<std::string>& command) {
            return CProcessControl(m_app).ExecuteInstallSubProcess(command,
                                                                   JoinCommandLine(command));
        });
    m_journal.SetLogger(
        [this](bool error, const std::string& text)
        { m_app.LogMessage(error ? LOG_ERROR : LOG_PROGRESS, "%s", text.c_str()); });
    for (const Step& step : steps)
    {
        if (!step.run())
        {
            // the files and records as they were before this run
            if (!m_journal.IsEmpty())
                m_app.LogMessage(LOG_ERROR, "Install failed: the files and records it changed "
                                            "are put back.");
            m_journal.Rollback();
            // An earlier step may have raised the flag for a batch file that the rollback has just
            // taken back, so there is nothing left to run.
            executeBatch = false;
            return false;
        }
        m_app.LogMessage(LOG_PROGRESS, "%s", step.done);
    }
    // From here on the old files kept beside their targets are dropped, so no step that can still
    // fail may be placed after this line.
    m_journal.Commit();
    return true;
}

bool CInstallThread::ThreadStage_Download(const std::string& temp, const std::string& base)
{
    return EachModule(
        "ThreadStage_Download", true,
        [&](CUpdateModule& module)
        {
            if (!module.m_bObsolete)
            {
                Status(1010, module);
                // Works on a copy, so the module keeps its own spelling of the subpath for the
                // later stages.
                std::string sub = module.m_strSubpath;
                for (char& c : sub)
                    if (c == '\\')
                        c = '/';
                // The subpath "tools\x" and the id "m.dll" give the base followed by
                // "tools/x/m.dll.gz". No separator is put after the base, so it has to end in one
                // itself.
                const std::string url =
                    base + (sub.empty() ? "" : sub + "/") + module.m_strId + ".gz";
                const std::string answer =
                    fnGetURLFile(url, temp + module.m_strId + ".gz", DownloadLimit(module),
                                 m_app.m_httpTimeouts);
                // The download answers with a text, and anything other than the agreed word is a
                // failure; the text goes into the log as its reason. One failed module ends the
                // whole stage.
                if (!platform::EqualsNoCase(answer, kUrlFileOk))
                {
                    m_app.LogMessage(LOG_ERROR,
                                     "ThreadStage_Download: Error while downloading %s, Result:%s",
                                     module.m_strId.c_str(), answer.c_str());
                    return false;
                }
                m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Download: Sucessfully downloaded %s",
                                 module.m_strId.c_str());
            }
            return true;
        });
}

bool CInstallThread::ThreadStage_Decompress(const std::string& temp)
{
    CDecompressor decompressor(m_app);
    return EachModule(
        "ThreadStage_Decompress", true,
        [&](CUpdateModule& module)
        {
            if (!module.m_bObsolete)
            {
                Status(1011, module);
                const std::string gz = temp + module.m_strId + ".gz";
                const std::string out = temp + module.m_strId;
                if (!decompressor.file_uncompress(gz, out, UnpackLimit(module)))
                    return false;
                std::string data;
                // The file is read back from the disk, so the digest covers the bytes that the
                // later stages will install. The same data then shows by its first bytes whether
                // the module is a program.
                if (!platform::ReadWholeFile(out, data, UnpackLimit(module)))
                {
                    m_app.LogMessage(LOG_ERROR, "ThreadStage_Decompress: can't read %s",
                                     out.c_str());
                    return false;
                }
                // A module without a digest is refused just like one whose digest differs, so
                // leaving it out of the list does not skip the check.
                if (module.m_strSha256.empty() || Sha256Hex(data) != module.m_strSha256)
                {
                    m_app.LogMessage(
                        LOG_ERROR, "ThreadStage_Decompress: %s does not match its sha256 (%s)",
                        module.m_strId.c_str(),
                        module.m_strSha256.empty() ? "none given" : module.m_strSha256.c_str());
                    // Takes away the unpacked file that failed the check, so that it is not left
                    // under the name the copy stage reads from.
                    platform::RemoveFile(out);
                    return false;
                }
                // a queued module is moved into place as it is
                ::chmod(out.c_str(), InstalledMode(module.GetInstalledPath(),
                                                   IsProgram(module, data.substr(0, 4))));
                m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Decompress: %s -> %s", gz.c_str(),
                                 module.m_strId.c_str());
            }
            return true;
        });
}

bool CInstallThread::ThreadStage_Unregister()
{
    CProcessControl control(m_app);
    return EachModule("ThreadStage_Unregister", true,
                      [&](CUpdateModule& module)
                      {
                          if (!module.m_bObsolete)
                          {
                              Status(1012, module);
                              CComponentRegistry components;
                              CComponentRecord record;
                              const std::string target = module.GetTargetPath();
                              // There is something to unregister only if the file is there and a
                              // record with an uninstall command exists. The module must bring
                              // such a command too, since that one is run, not the recorded one.
                              if (platform::FileExists(target) &&
                                  components.ReadRecord(module.GetComponentKey(), record) &&
                                  !record.m_strUninstall.empty() && !module.m_strUninstall.empty())
                              {
                                  const CCommandMacro command(module.m_strUninstall, target);
                                  // a rollback registers the old library again
                                  if (!m_journal.NoteUnregister(
                                          RegisterCommandFor(module, command.GetArguments())))
                                      return false;
                                  // Run only after its reversal has been noted; a run killed in
                                  // between would otherwise leave the library unregistered with no
                                  // note of how to register it again. A command that fails is
                                  // shown to the user, but the stage goes on.
                                  if (!control.ExecuteInstallSubProcess(command.GetArguments(),
                                                                        command.GetText()))
                                      ShowError(m_app.LoadLangString(1025));
                              }
                          }
                          return true;
                      });
}

bool CInstallThread::ThreadStage_RemoveObsolete(bool& executeBatch)
{
    CProcessControl control(m_app);
    return EachModule(
        "ThreadStage_RemoveObsolete", false,
        [&](CUpdateModule& module)
        {
            if (!module.m_bObsolete)
                return true;
            const std::string base = ModuleBase(module);
            CComponentRegistry components;
            components.SetBase(base);
            CComponentRecord record;
            const std::string key = module.GetComponentKey();
            // Without a record, or with one that has no path, there is no file or record to
            // remove, and only the module's shortcuts are dealt with below.
            if (components.ReadRecord(key, record) && !record.m_strPath.empty())
            {
                if (!record.m_strUninstall.empty())
                {
                    // Both the command and the path come from the record here, as it tells what
                    // was really installed.
                    const CCommandMacro command(record.m_strUninstall, record.m_strPath);
                    if (!control.ExecuteInstallSubProcess(command.GetArguments(),
                                                          command.GetText()))
                        m_app.LogMessage(LOG_ERROR,
                                         "Error while executing the following command: %s",
                                         command.GetText().c_str());
                }
                // The record was marked when the module first came over a file already there. The
                // file stays, but its record is still deleted below.
                if (record.m_bKept)
                    m_app.LogMessage(LOG_PROGRESS, "Kept %s: it was there before the install",
                                     record.m_strPath.c_str());
                else if (module.m_bQueue)
                {
                    // A queued module's file is not deleted now: the deletion is written into a
                    // batch, and executeBatch tells the end of the run that there is one to start.
                    CDeferredFileOps ops;
                    ops.Delete(module.GetTargetPath());
                    const std::string batch =
                        CDeferredFileOps::FileFor(m_app.m_strTempPath, module.m_strId);
                    // The journal notes the batch file before it is written, so that a rollback
                    // removes it or brings back the one that was there.
                    if (!m_journal.Keep(batch) || !ops.Write(batch))
                        return false;
                    executeBatch = true;
                }
                else if (!m_journal.Remove(platform::NativePath(record.m_strPath)))
                    m_app.LogMessage(LOG_ERROR, "Error #%d while removing the obsolete file %s",
                                     errno, record.m_strPath.c_str());
                // The record is read into the journal while it still exists; if that fails, the
                // stage ends before anything of it is deleted.
                if (!m_journal.KeepRecord(base, key))
                    return false;
                components.DeleteComponent(key);
                components.Close();
                // The base goes only with its last entry. KeepRecord has also noted whether it
                // existed, so a rollback can tell what to make again.
                CUpdaterRegistry::DeleteKeyIfEmpty(platform::RegRoot::LocalMachine, base);
            }
            return RemoveModuleLinks(module.m_strId);
        });
}

bool CInstallThread::ThreadStage_Copy(const std::string& temp)
{
    return EachModule(
        "ThreadStage_Copy", true,
        [&](CUpdateModule& module)
        {
            if (!module.m_bQueue && !module.m_bObsolete)
            {
                Status(1013, module);
                // The source is the file that was unpacked and checked earlier. Queued modules are
                // left out of this stage, since a batch moves theirs into place later.
                const std::string source = temp + module.m_strId;
                const std::string target = module.GetInstalledPath();
                // a file that was there before the product came is not ours to remove later
                CComponentRegistry components;
                components.SetBase(ModuleBase(module));
                CComponentRecord record;
                const bool recorded = components.ReadRecord(module.GetComponentKey(), record);
                // This must be settled before the copy, after which the target exists in any case.
                // On a first install a file already there gives true; on an update the recorded
                // answer is carried on, as the file found then is the product's own copy.
                module.m_bKeepFile = recorded ? record.m_bKept : platform::FileExists(target);
                // the old file stays beside it until the run is through
                if (!m_journal.CopyOver(source, target, module.m_nRemoteDate,
                                        InstalledMode(target, IsProgramFile(module, source))))
                {
                    m_app.LogMessage(LOG_ERROR, "ThreadStage_Copy: Failed From %s To %s: %s",
                                     source.c_str(), target.c_str(), std::strerror(errno));
                    return false;
                }
                m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Copy: From %s To %s", source.c_str(),
                                 target.c_str());
            }
            return true;
        });
}

bool CInstallThread::ThreadStage_Register()
{
    CProcessControl control(m_app);
    return EachModule(
        "ThreadStage_Register", true,
        [&](CUpdateModule& module)
        {
            if (!module.m_bObsolete)
            {
                Status(1014, module);
                // A queued module's new file is not at its target yet, so its install command is
                // not run in this stage.
                if (!module.m_bQueue && !module.m_strInstall.empty())
                {
                    const CCommandMacro command(module.m_strInstall, module.GetTargetPath());
                    control.ExecuteInstallSubProcess(command.GetArguments(), command.GetText());
                }
                const std::string base = ModuleBase(module);
                const std::string key = module.GetComponentKey();
                // Comes before the key is created below. In the other order the journal would find
                // the base already there, and a rollback would leave behind a key that this run
                // had made.
                if (!m_journal.KeepRecord(base, key))
                    return false;
                // Also true when the key was there before; the result is used only for the log
                // line.
                const bool created =
                    CUpdaterRegistry::OpenOrCreateKey(platform::RegRoot::LocalMachine, base)
                        .IsOpen();
                m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Register: %s: RegCreateKeyEx: %s",
                                 created ? "Success" : "Failed", base.c_str());
                CComponentRegistry components;
                components.SetBase(base);
                // The installed path is recorded for queued modules too, although their file gets
                // there only with the batch. The kept mark is written only if the record itself
                // could be added.
                if (components.AddComponent(key, module.m_strRemoteVersion,
                                            module.GetInstalledPath(), module.m_strUninstall,
                                            std::to_string(module.m_nRemoteDate)) &&
                    components.SetKept(key, module.m_bKeepFile != 0))
                    m_app.LogMessage(LOG_PROGRESS,
                                     "ThreadStage_Register: Success: regCheck.AddComponent: %s",
                                     key.c_str());
                else
                {
                    m_app.LogMessage(LOG_ERROR,
                                     "ThreadStage_Register: Failed: regCheck.AddComponent: %s",
                                     key.c_str());
                    m_app.LogMessage(LOG_ERROR, "Ver: %s, Path: %s",
                                     module.m_strRemoteVersion.c_str(),
                                     module.GetTargetPath().c_str());
                }
            }
            return true;
        });
}

bool CInstallThread::ThreadStage_Links()
{
    return EachModule(
        "ThreadStage_Links", true,
        [&](CUpdateModule& module)
        {
            if (!module.m_bObsolete)
            {
                Status(1015, module);
                for (const CModuleLink& link : module.m_links)
                {
                    // a rollback puts back the shortcut that was there, or
                    // none, and its folder when it made it
                    if (!m_journal.Keep(platform::ShortcutFile(link.m_strPath)) ||
                        !m_journal.KeepValue(platform::RegRoot::CurrentUser, kLinksKey,
                                             link.m_strPath))
                        return false;
                    // The folders are made only after Keep has seen which of them are missing;
                    // made earlier, they would look as if they had been there, and a rollback
                    // would not remove them.
                    platform::MakeDirectories(
                        platform::DirName(platform::NativePath(link.m_strPath)));
                    platform::CreateShortcut(link.m_strPath, module.GetInstalledPath(),
                                             link.m_strArguments, "");
                    // The shortcut's path is the value's name and the module's id its data.
                    // RemoveModuleLinks relies on this layout to find the shortcuts of a module
                    // that has become obsolete.
                    CUpdaterRegistry::WriteString(platform::RegRoot::CurrentUser, kLinksKey,
                                                  link.m_strPath, module.m_strId);
                    m_app.LogMessage(LOG_PROGRESS, "ThreadStage_Links: Create Link: %s -> %s",
                                     link.m_strPath.c_str(), module.GetInstalledPath().c_str());
                }
            }
            return true;
        });
}

bool CInstallThread::ThreadStage_RemoveTmps(const std::string& temp)
{
    SendStatus(m_app.LoadLangString(1016));
    return EachModule(
        "ThreadStage_RemoveTmps", true,
        [&](CUpdateModule& module)
        {
            // Obsolete modules were not downloaded, so they have no files here.
            if (!module.m_bObsolete)
            {
                std::string file = temp + module.m_strId + ".gz";
                platform::RemoveFile(file);
                m_app.LogMessage(LOG_PROGRESS, "ThreadStage_RemoveTmps: file removed: %s",
                                 file.c_str());
                // a queued module's file waits for its deferred move
                if (!module.m_bQueue)
                {
                    file = temp + module.m_strId;
                    platform::RemoveFile(file);
                    m_app.LogMessage(LOG_PROGRESS, "ThreadStage_RemoveTmps: file removed: %s",
                                     file.c_str());
                }
            }
            return true;
        });
}

bool CInstallThread::ThreadStage_QueuedCopy(const std::string& temp, bool& executeBatch)
{
    return EachModule("ThreadStage_QueuedCopy", false,
                      [&](CUpdateModule& module)
                      {
                          if (!module.m_bQueue || module.m_bObsolete)
                              return true;
                          CDeferredFileOps ops;
                          // under the name it is installed with, as the copy and the record have it
                          ops.Move(temp + module.m_strId, module.GetInstalledPath());
                          // The name comes from the folder and the module's id, as for an obsolete
                          // module's deletion. A module is either obsolete or not, so it gets a
                          // batch from only one of the two stages.
                          const std::string batch = CDeferredFileOps::FileFor(temp, module.m_strId);
                          if (!m_journal.Keep(batch) || !ops.Write(batch))
                              return false;
                          // Raised only once a batch has been written; Run hands it on with
                          // PostEnd.
                          executeBatch = true;
                          m_app.LogMessage(LOG_PROGRESS, "ThreadStage_QueueCopy: file queued: %s",
                                           (temp + module.m_strId).c_str());
                          return true;
                      });
}

bool CInstallThread::RegisterUninstaller()
{
    const std::string key = std::string(kUninstallRoot) + "\\" + kUninstallKeyName;
    const std::string name = "Korvex Dalvano AutoUpdate " + m_app.m_strListVersion;
    bool ok =
        CUpdaterRegistry::WriteString(platform::RegRoot::LocalMachine, key, "DisplayName", name);
    if (ok)
    {
        // The path is quoted because it may contain blanks, and the switch stands outside the
        // quotes so that it stays an argument of its own. This value is written only when the
        // display name could be.
        const std::string command =
            "\"" + platform::InstalledFilePath(GetInstallationFolder(), "TolviUpd.exe") + "\" /r";
        ok = CUpdaterRegistry::WriteString(platform::RegRoot::LocalMachine, key, "UninstallString",
                                           command);
        if (ok)
            m_app.LogMessage(LOG_PROGRESS, "Registering Uninstaller: %s", command.c_str());
    }
    if (!ok)
        m_app.LogMessage(LOG_ERROR, "Failed Registering Uninstaller!");
    return ok;
}

// Walks all recorded shortcuts and removes those whose data names this module. It answers false
// only when the journal cannot take a change, which makes the stage fail and roll back.
bool CInstallThread::RemoveModuleLinks(const std::string& id)
{
    platform::RegistryKey key = CUpdaterRegistry::OpenKey(platform::RegRoot::CurrentUser, kLinksKey,
                                                          platform::RegAccess::Write);
    // When the key cannot be opened there are no recorded shortcuts to work on, and that is no
    // failure.
    if (!key.IsOpen())
        return true;
    // The index moves on only past values that stay. With A, B and C recorded and A deleted, B
    // moves to place 0 and is looked at next; counting on at once would skip it.
    for (size_t index = 0;;)
    {
        std::string name;
        platform::RegType type{};
        if (key.EnumValue(index, name, &type) != platform::RegResult::Success)
            break;
        std::string data;
        // a shortcut recorded under either name of the product's file is its
        if (key.QueryText(name, data) == platform::RegResult::Success &&
            (platform::EqualsNoCase(platform::WindowsFileName(data),
                                    platform::WindowsFileName(id)) ||
             platform::EqualsNoCase(data, "dummy")))
        {
            // kept aside, so that a rollback puts the shortcut back
            const std::string file = platform::ShortcutFile(name);
            // Only a shortcut that may be removed and is still there is moved aside. In the other
            // cases the file is left alone, but its recorded value is deleted all the same.
            if (IsRemovableShortcut(name) && platform::FileExists(file) && !m_journal.Remove(file))
                return false;
            if (!m_journal.KeepValue(platform::RegRoot::CurrentUser, kLinksKey, name))
                return false;
            // If the value cannot be deleted, control falls through to the increment; without that
            // the loop would meet the same value again without end.
            if (key.DeleteValue(name) == platform::RegResult::Success)
                continue; // the next value has moved into this place
        }
        ++index;
    }
    return true;
}
