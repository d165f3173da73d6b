#pragma once
#include "platform/net/HttpSession.h"
#include "platform/sys/NamedMutex.h"
#include "updater/core/ModuleList.h"
#include "updater/core/UpdaterCommandLineInfo.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Log levels: the tag of a line comes from the level by exact match.
constexpr uint32_t LOG_ERROR = 0x1;
constexpr uint32_t LOG_WARNING = 0x2;
constexpr uint32_t LOG_INFO1 = 0x4;
constexpr uint32_t LOG_INFO2 = 0x8;
constexpr uint32_t LOG_INFO3 = 0x10;
constexpr uint32_t LOG_ENTRY = 0x10000;
constexpr uint32_t LOG_EXIT = 0x20000;
// ordinary progress: matches no tag
constexpr uint32_t LOG_PROGRESS = LOG_INFO1 | LOG_INFO2 | LOG_INFO3;

namespace platform
{
class DialogHandler;
class Window;
} // namespace platform
class CAgentDlg;
class CSilentModeFrame;
class CUpdaterWindows;
class CUpdaterWorker;

// The updater's state and what it decides, without any window: options,
// run log, texts, the two run locks, and the module list of a run with its
// local versions and selections.
class CUpdaterApp
{
  public:
    CUpdaterApp();
    ~CUpdaterApp();
    CUpdaterApp(const CUpdaterApp&) = delete;
    CUpdaterApp& operator=(const CUpdaterApp&) = delete;

    // After the command line: one update run, or with "p" the resident
    // agent; 1 when the loop is to run (the agent, a silent run), else 0.
    // The agent's mutex may have been taken before (before the windows
    // were set up); another agent of the user makes it 0 at once.
    int InitInstance();
    // The agent and the silent window go, both mutexes are given up.
    int ExitInstance();
    // The agent's exit: the dialog of the running run is cancelled.
    void CancelCurrentDialog();
    // The system asks the program to end (SIGTERM): the running install or
    // removal stops as after a failure (an install puts back what it
    // changed), its windows close, the agent ends.
    void RequestEnd();
    // The display of the windows is gone (its server ended): no window can
    // be used any more. The run stops as after a failure: its workers stop
    // and put back what they changed, its downloads go, and the log says
    // so; the program then ends with kExitFailed.
    void OnDisplayLost();
    // The install and uninstall workers while they exist, for OnDisplayLost.
    void AddWorker(CUpdaterWorker* worker);
    void RemoveWorker(CUpdaterWorker* worker);
    // A dialog shown modally, for RequestEnd, while the guard lives.
    class OpenDialog
    {
      public:
        OpenDialog(CUpdaterApp& app, platform::DialogHandler& dialog);
        ~OpenDialog();
        OpenDialog(const OpenDialog&) = delete;
        OpenDialog& operator=(const OpenDialog&) = delete;

      private:
        CUpdaterApp& m_app;
    };

    // The program's exit status after a run that showed windows, or none
    // (the silent run ends with its result): 0 when it went through or
    // had nothing to do, kExitFailed when it failed (the module list not
    // fetched or refused, the install or removal failed or was cancelled).
    static constexpr int kExitFailed = 2;
    int ExitStatus() const { return m_bRunFailed ? kExitFailed : 0; }

    // One line of the run log; safe from any thread. With the log file
    // open, the line is on the disk when the call returns.
    void LogMessage(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    std::vector<std::string> GetLogLines() const;
    // Opens the run's log file ("log:"): it is emptied, gets the lines so
    // far and then every line as it is logged, so a run that is killed or
    // crashes leaves what it did. The file is this run's alone until the
    // program ends; false (and no file written) when another process holds
    // it or it cannot be opened. A second call for the open file does nothing.
    bool OpenLogFile(const std::string& path);
    // Writes every line of the log, each followed by a line break, in place
    // of the file's old text at once (never a part of it); false when another
    // process holds the file or it cannot be written. The open log file
    // holds them already: it is left as it is.
    bool SaveLogFile(const std::string& path) const;

    // Text id in the user's language: +500 German, +1000 French.
    std::string LoadLangString(unsigned id) const;
    void ReadLanguageId();
    static int GetOsClass();

    // Each creates its mutex owned and keeps the handle; true when the mutex
    // existed already (another run or agent holds it), and then the handle
    // is given up again.
    bool CreateRunMutex();
    bool CreateAgentMutex();
    void CloseRunMutex();
    void CloseAgentMutex();

    bool ReadModuleList(const std::string& path);
    // The same over the bytes of a list.
    bool ParseModuleList(std::string data);
    bool ExpandPathMacros(std::string& text, const CUpdateModule& module);
    void ScanLocalVersions();
    void SelectModules(CModuleList& list);
    void SelectComponent(const std::string& comp, CModuleList& list);
    int BuildUninstallList(CModuleList& list);

    // One update or uninstall run; 1 when it left the silent window running
    // on the process's loop (its Run answers the result), else 0. result: 1
    // a dialog ended with success, -1 without, 0 no dialog ran.
    int RunUpdate(int& result);
    // Starts every module whose run flag is set.
    void RunModules(CModuleList& list);
    // Carries out the deferred file operations the run left.
    void RunQueuedBatches();
    void StoreNoticeId(int id);
    // Marks which modules' files running programs hold (m_nPid,
    // m_bDllInUse); programs, when given, receives their names.
    void FindModulesInUse(CModuleList& list, std::vector<std::string>* programs);
    // After an uninstall: removes the last module list, and the running
    // updater with its folder, but only when it is the updater the product
    // installed.
    void DeleteSelf();
    // Removes what installs killed before their end left beside the files
    // of the run's modules (each run does at its start).
    void SweepInstallLeftovers();
    // Puts back (or finishes) the installs that ended before they were
    // through, files and component records alike, as each run does first.
    void RecoverInstalls();

    // Supplied by the windows layer; without it only the silent mode runs.
    CUpdaterWindows* m_pWindows = nullptr;
    // The silent run's window while it runs.
    std::unique_ptr<CSilentModeFrame> m_pSilentFrame;
    // The hidden agent window, with "p" only.
    std::unique_ptr<CAgentDlg> m_dlgAgent;
    // The agent's, else the dialog of the run while it runs.
    platform::Window* m_pMainWnd = nullptr;
    // With "p": the dialog of the running run, so the agent can cancel it.
    platform::DialogHandler* m_pCurrentDialog = nullptr;

    std::string m_strListVersion;
    std::string m_strNoticeUrl;
    int32_t m_nNoticeId = -1;
    std::string m_strNoticeLabel;
    int32_t m_nOsClass = 0;
    CUpdaterCommandLineInfo m_cmdInfo;
    int32_t m_bExecuteBatch = 0;
    // The updater's private temporary folder with one trailing "/"; empty
    // when it cannot be made.
    std::string m_strTempPath;
    std::string m_strBaseUrl;
    platform::NamedMutex m_hRunMutex;
    platform::NamedMutex m_hAgentMutex;
    CModuleList m_modules;
    uint16_t m_nLanguage = 7;
    // The time-outs and speed floor of the run's downloads.
    platform::HttpTimeouts m_httpTimeouts;
    // A run failed (ExitStatus).
    bool m_bRunFailed = false;

  private:
    bool CreateOwnedMutex(platform::NamedMutex& mutex, const char* name);
    // The bytes of a module list file and its signature's check; logged.
    bool ReadTrustedList(const std::string& listPath, const std::string& sigPath,
                         std::string& data);
    int RunUninstall(int& result);
    int RunInstall(int& result);
    // Runs the dialog modally, registered as the current dialog (agent) or
    // the main window for its time.
    template <class Dialog> int RunDialog(Dialog& dialog);
    void AddUninstallEntries(const std::string& base, CModuleList& list);

    std::vector<platform::DialogHandler*> m_openDialogs;
    std::mutex m_workersMutex;
    std::vector<CUpdaterWorker*> m_workers;
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
    // The open log file, -1 without.
    int m_logFd = -1;
};
