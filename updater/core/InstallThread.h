#pragma once
#include "updater/core/InstallJournal.h"
#include "updater/core/UpdaterWorker.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// The answer of the window to the worker's close-programs request:
// -1 none yet, 0 the window is closing programs (the worker waits on), 1 go
// on, 2 cancelled.
extern std::atomic<int> ThreadStage_ReadyCode;

// One install on its worker thread: downloads the work list's modules,
// unpacks and checks them, asks the window to close the programs that hold
// files, and then goes through the stages that change the installation.
class CInstallThread : public CUpdaterWorker
{
  public:
    explicit CInstallThread(CUpdaterApp& app);
    ~CInstallThread() override;

    void SetRegisterUninstaller(bool on) { m_bRegisterUninstaller = on; }
    // Clears the run flag and waits for the thread's end.
    void KillInstallThread();
    static void SetReadyCode(int code) { ThreadStage_ReadyCode = code; }

    void Run() override;
    // Stops as after a failure, and the downloads of the work list go: a
    // run without its window leaves nothing in the temporary folder.
    void Abandon() override;
    // The stages that change the installation, once the programs are
    // closed: all of them, or (on the first that fails) none, their files
    // and records put back as they were.
    bool RunStages(const std::string& temp, bool& executeBatch);

    // The stages; each answers true to go on.
    bool ThreadStage_Download(const std::string& temp, const std::string& base);
    bool ThreadStage_Decompress(const std::string& temp);
    bool ThreadStage_Unregister();
    bool ThreadStage_RemoveObsolete(bool& executeBatch);
    bool ThreadStage_Copy(const std::string& temp);
    bool ThreadStage_Register();
    bool ThreadStage_Links();
    bool ThreadStage_RemoveTmps(const std::string& temp);
    bool ThreadStage_QueuedCopy(const std::string& temp, bool& executeBatch);
    bool RegisterUninstaller();
    // Removes the shortcuts recorded for the module (and "dummy" ones), kept
    // aside for a rollback; false when they cannot be kept.
    bool RemoveModuleLinks(const std::string& id);
    // Called at every point where an install may end (see CInstallJournal).
    void SetJournalPointHook(std::function<void()> hook)
    {
        m_journal.SetPointHook(std::move(hook));
    }

    // The worker's longest wait for the window's first answer.
    uint32_t m_nReadyWaitMs = 30000;

  private:
    // The stages' frame: logs the entry, fails without a list, then the
    // modules in order while the run flag stays set, with one progress step
    // after each when `steps`; work answers false to fail the stage.
    bool EachModule(const char* stage, bool steps, const std::function<bool(CUpdateModule&)>& work);
    // Status text id + " " + module id.
    void Status(unsigned textId, const CUpdateModule& module);
    int WaitForReadyCode();
    // False, with a log line, when one of the files that could be started
    // before the install cannot be started now.
    bool ProgramsStillStart(const std::vector<std::string>& files);

    bool m_bRegisterUninstaller = true;
    CInstallJournal m_journal;
};

// The machine's uninstall entry of the product.
constexpr const char* kUninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kUninstallKeyName = "{3C8A1F52-7D4B-4E09-9B6A-2F5D1C0E8A71}";
// Shortcuts the updater made: value name = shortcut path, data = module id.
constexpr const char* kLinksKey = "Software\\KORVX\\Dalvano\\TolviUpd";
// The installation folder the product's setup records.
std::string GetInstallationFolder();
