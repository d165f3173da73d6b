/*
 * Starts and ends a run, keeps its log and texts, and guards against second runs with two named
 * mutexes. InitInstance either hands over to RunUpdate or builds the resident agent window;
 * ExitInstance takes the windows down before it gives up the mutexes. Log lines collect in m_log
 * under m_logMutex, so a log file opened later still receives the earlier ones. A run is stopped
 * in two ways: RequestEnd clicks Cancel in the open dialogs, while OnDisplayLost goes straight to
 * the registered workers because no window can be used then.
 */
#include "updater/core/UpdaterApp.h"

#include "platform/base/Clock.h"
#include "platform/base/DateTime.h"
#include "platform/base/Files.h"
#include "platform/base/WindowsVersion.h"
#include "platform/loop/DialogView.h"
#include "platform/loop/MessageLoop.h"
#include "platform/registry/Registry.h"
#include "updater/core/AgentDlg.h"
#include "updater/core/CommandMacro.h"
#include "updater/core/InstallJournal.h"
#include "updater/core/ProcessControl.h"
#include "updater/core/SilentModeFrame.h"
#include "updater/core/UpdaterFolders.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/UpdaterStrings.h"
#include "updater/core/UpdaterWindows.h"
#include "updater/core/UpdaterWorker.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Counts the time and tag in front as well as the text; LogMessage cuts a longer line here.
constexpr size_t kMaxLogLine = 512;
constexpr const char* kRunMutex = "ZetUpdMutex";
constexpr const char* kAgentMutex = "ZetUpdMutex1";
constexpr const char* kSettingsKey = "Software\\KORVX\\Dalvano\\Settings";

// One line with its break, on the disk before the call returns: a run that
// is killed the next moment leaves it.
void WriteLogLine(int fd, const std::string& line)
{
    if (platform::WriteAll(fd, line + '\n'))
        ::fdatasync(fd);
}

bool SameFile(int fd, const std::string& path)
{
    // Device and inode are compared instead of the paths, so another spelling or a link to the
    // open file also counts as the same. A file that does not exist fails in stat and answers
    // false.
    struct stat open
    {
    };
    struct stat named
    {
    };
    return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

const char* LevelTag(uint32_t level)
{
    // The mask keeps the low byte and bits 16 to 19. Combined levels match no case: LOG_PROGRESS
    // is 0x4 + 0x8 + 0x10 = 0x1C and gets the empty tag.
    switch (level & 0xF00FFu)
    {
    case LOG_ERROR:
        return " ERR!";
    case LOG_WARNING:
        return " WARN";
    case LOG_INFO1:
        return " INF1";
    case LOG_INFO2:
        return " INF2";
    case LOG_INFO3:
        return " INF3";
    case LOG_ENTRY:
        return " IN  ";
    case LOG_EXIT:
        return " OUT ";
    default:
        return "";
    }
}
} // namespace

CUpdaterWindows::~CUpdaterWindows() = default;

CUpdaterApp::CUpdaterApp() : m_nOsClass(GetOsClass()), m_strTempPath(GetUpdaterTempFolder()) {}

CUpdaterApp::~CUpdaterApp()
{
    // May run a second time here after an explicit call, which does no harm: the pointers are
    // empty by then and both mutex closers test IsOpen. The log file is closed afterwards, as the
    // windows and workers may log while they end.
    ExitInstance();
    if (m_logFd >= 0)
        ::close(m_logFd);
}

int CUpdaterApp::InitInstance()
{
    if (!m_cmdInfo.m_strLog.empty())
        OpenLogFile(m_cmdInfo.m_strLog);
    LogMessage(LOG_ENTRY, "Starting Updater: InitInstance()");
    m_nOsClass = GetOsClass();
    if (!m_cmdInfo.m_bAgent)
    {
        int result = 0;
        return RunUpdate(result);
    }
    // another agent runs for this user
    if (!m_hAgentMutex.IsOpen() && CreateAgentMutex())
        return 0;
    platform::MessageLoop* loop = platform::GetLoop();
    if (!loop || !m_pWindows)
    {
        LogMessage(LOG_ERROR, "Error: The agent needs the windows.");
        return 0;
    }
    m_dlgAgent = std::make_unique<CAgentDlg>(*this, *loop);
    // Borrowed from m_dlgAgent, which owns the window; ExitInstance clears it before the window is
    // destroyed.
    m_pMainWnd = m_dlgAgent.get();
    m_dlgAgent->OnInitDialog();
    return 1;
}

int CUpdaterApp::ExitInstance()
{
    // their workers use the lists and the log
    m_pSilentFrame.reset();
    m_pMainWnd = nullptr;
    m_dlgAgent.reset();
    CloseRunMutex();
    CloseAgentMutex();
    return 0;
}

void CUpdaterApp::RecoverInstalls()
{
    if (m_strTempPath.empty())
        return;
    // The journal gets two callbacks, one to run a command and one to log. The text is passed
    // through "%s" so that a percent sign in it is not read as a format.
    CInstallJournal::Recover(
        m_strTempPath,
        [this](const std::vector<std::string>& command) {
            return CProcessControl(*this).ExecuteInstallSubProcess(command,
                                                                   JoinCommandLine(command));
        },
        [this](bool error, const std::string& text)
        { LogMessage(error ? LOG_ERROR : LOG_PROGRESS, "%s", text.c_str()); });
}

CUpdaterApp::OpenDialog::OpenDialog(CUpdaterApp& app, platform::DialogHandler& dialog) : m_app(app)
{
    m_app.m_openDialogs.push_back(&dialog);
}

CUpdaterApp::OpenDialog::~OpenDialog()
{
    // Takes off the last entry, whichever dialog it is, so guards have to nest: the one made last
    // must end first.
    m_app.m_openDialogs.pop_back();
}

// Dialogs get the same kIdCancel click a button would send and so end by their own cancel
// handling. The loop counts down by index, which keeps the lower positions valid if the last entry
// goes during the call.
void CUpdaterApp::RequestEnd()
{
    LogMessage(LOG_WARNING, "End requested: the run stops as after a failure.");
    if (m_pSilentFrame)
        m_pSilentFrame->Stop();
    // the innermost first: an update dialog the expert dialog opened
    for (size_t i = m_openDialogs.size(); i-- > 0;)
        m_openDialogs[i]->OnControl({platform::kIdCancel, platform::ControlAction::Click, -1});
    if (m_dlgAgent)
    {
        m_pCurrentDialog = nullptr; // cancelled above
        m_dlgAgent->OnExit();
    }
}

void CUpdaterApp::OnDisplayLost()
{
    LogMessage(LOG_ERROR, "Error: The connection to the display is lost: the run stops as after "
                          "a failure.");
    m_bRunFailed = true;
    std::vector<CUpdaterWorker*> workers;
    {
        // Only the copy is made under the lock. m_workersMutex is not recursive, so a RemoveWorker
        // reached from Abandon would block if the lock were still held.
        std::lock_guard<std::mutex> lock(m_workersMutex);
        workers = m_workers;
    }
    for (CUpdaterWorker* worker : workers)
        worker->Abandon();
    LogMessage(LOG_PROGRESS, "Display lost: TolviUpd ends with exit status %d.", kExitFailed);
}

void CUpdaterApp::AddWorker(CUpdaterWorker* worker)
{
    std::lock_guard<std::mutex> lock(m_workersMutex);
    m_workers.push_back(worker);
}

void CUpdaterApp::RemoveWorker(CUpdaterWorker* worker)
{
    std::lock_guard<std::mutex> lock(m_workersMutex);
    m_workers.erase(std::remove(m_workers.begin(), m_workers.end(), worker), m_workers.end());
}

void CUpdaterApp::CancelCurrentDialog()
{
    platform::DialogHandler* dialog = m_pCurrentDialog;
    // Cleared before the click, so that a second call arriving while the dialog handles it finds
    // null and does not cancel twice.
    m_pCurrentDialog = nullptr;
    if (dialog)
        dialog->OnControl({platform::kIdCancel, platform::ControlAction::Click, -1});
}

void CUpdaterApp::LogMessage(uint32_t level, const char* format, ...)
{
    std::string message;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures and uses up args, which is why the second one formats from
    // copy.
    const int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0)
    {
        // One byte more for the terminating zero vsnprintf writes, dropped again below: "abc"
        // gives n = 3, a buffer of 4, then a length of 3.
        message.resize(static_cast<size_t>(n) + 1);
        vsnprintf(message.data(), message.size(), format, copy);
        message.resize(static_cast<size_t>(n));
    }
    va_end(copy);

    const platform::DateParts t = platform::SplitDate(platform::Now());
    char head[64];
    snprintf(head, sizeof head, "%02d:%02d:%02d,%03d [%s]%s ", t.hour, t.minute, t.second,
             t.millisecond, "TolviUpd", LevelTag(level));
    std::string line = head + message + '\n';
    if (line.size() > kMaxLogLine)
        line.resize(kMaxLogLine);
    // the line may be used as a format again by whoever shows it
    std::replace(line.begin(), line.end(), '%', '_');
    // Also removes breaks the message itself ended with; WriteLogLine adds exactly one back.
    while (!line.empty() && line.back() == '\n')
        line.pop_back();

    // File and memory are served under one lock, so both hold the lines in the same order.
    std::lock_guard<std::mutex> lock(m_logMutex);
    if (m_logFd >= 0)
        WriteLogLine(m_logFd, line);
    m_log.push_back(std::move(line));
}

bool CUpdaterApp::OpenLogFile(const std::string& path)
{
    const std::string file = platform::NativePath(path);
    std::lock_guard<std::mutex> lock(m_logMutex);
    // A lockf lock belongs to the process and is lost when any descriptor of the file is closed.
    // Opening the same file again and closing the old descriptor would give up this run's hold on
    // it.
    if (m_logFd >= 0 && SameFile(m_logFd, file))
        return true;
    // Opened without O_TRUNC: the file is emptied only once the lock is held, so a log another
    // process is writing survives.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // one held by somebody else is left as it is rather than waited for
    if (::lockf(fd, F_TLOCK, 0) != 0 || ::ftruncate(fd, 0) != 0)
    {
        ::close(fd);
        return false;
    }
    // m_logMutex is held from here until m_logFd is set, so no line logged by another thread can
    // fall between the old lines and the new ones.
    for (const std::string& line : m_log)
        WriteLogLine(fd, line);
    if (m_logFd >= 0)
        ::close(m_logFd);
    m_logFd = fd;
    return true;
}

std::vector<std::string> CUpdaterApp::GetLogLines() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_log;
}

bool CUpdaterApp::SaveLogFile(const std::string& path) const
{
    const std::string file = platform::NativePath(path);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_logMutex);
        if (m_logFd >= 0 && SameFile(m_logFd, file))
            return true;
        // The text is gathered under the lock but written after it, so threads that log do not
        // wait for the disk.
        for (const std::string& line : m_log)
            text += line + '\n';
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // the file is ours alone while we write; one held by somebody else is
    // left as it is rather than waited for. The new log goes beside it and is
    // renamed over it, so a run that ends meanwhile leaves the old one whole.
    const bool ok = ::lockf(fd, F_TLOCK, 0) == 0 && platform::AtomicReplace(file, text, 0600);
    ::close(fd);
    return ok;
}

std::string CUpdaterApp::LoadLangString(unsigned id) const
{
    // Text 20 becomes 520 or 1020; any other language uses the id unchanged.
    if (m_nLanguage == 7)
        id += 500;
    else if (m_nLanguage == 12)
        id += 1000;
    return LoadUpdaterString(id);
}

void CUpdaterApp::ReadLanguageId()
{
    const uint32_t id = CUpdaterRegistry::ReadDword(platform::RegRoot::CurrentUser, kSettingsKey,
                                                    "LocalID", 0x10407);
    // The low ten bits of a Windows language id are the primary language: the default 0x10407
    // gives 7, and 0x409 would give 9.
    m_nLanguage = static_cast<uint16_t>(id & 0x3FF);
}

// Answers whether somebody holds the mutex, so true means "do not start". False also covers a
// mutex that could not be created.
bool CUpdaterApp::CreateOwnedMutex(platform::NamedMutex& mutex, const char* name)
{
    // this run holds it already: a nested run is kept out like any other
    if (mutex.IsOpen())
        return true;
    bool existed = false;
    if (!mutex.Create(name, true, &existed))
        return false;
    if (existed)
    {
        // a handle kept open would keep the mutex alive after its owner ended
        mutex.Close();
        return true;
    }
    return false;
}

bool CUpdaterApp::CreateRunMutex()
{
    return CreateOwnedMutex(m_hRunMutex, kRunMutex);
}

bool CUpdaterApp::CreateAgentMutex()
{
    // A handle this process already holds gives true as well, which is why InitInstance tests
    // IsOpen first: otherwise its own mutex would look like another agent.
    return CreateOwnedMutex(m_hAgentMutex, kAgentMutex);
}

void CUpdaterApp::CloseRunMutex()
{
    if (m_hRunMutex.IsOpen())
    {
        m_hRunMutex.Release();
        m_hRunMutex.Close();
    }
}

void CUpdaterApp::CloseAgentMutex()
{
    if (m_hAgentMutex.IsOpen())
    {
        m_hAgentMutex.Release();
        m_hAgentMutex.Close();
    }
}

// The classes are single bits that NeedsUpdate tests against a module's winver. The default winver
// 7 admits 1, 2 and 4; winver 4 refuses class 2, since 4 & 2 is 0; class 0 passes every winver.
int CUpdaterApp::GetOsClass()
{
    const platform::WindowsVersion v = platform::GetWindowsVersion();
    if (v.platformId == platform::WindowsVersion::kPlatformWindows)
        return 1;
    if (v.platformId == platform::WindowsVersion::kPlatformNt)
        return v.major < 5 ? 2 : 4;
    return 0;
}
