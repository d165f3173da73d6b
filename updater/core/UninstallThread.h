#pragma once
#include "updater/core/UpdaterWorker.h"

#include <vector>

// The removal of the product on its worker thread: the recorded uninstall
// commands, the installed files with their records, the outside updater
// component, the uninstall entry and the shortcuts the updater made.
class CUninstallThread : public CUpdaterWorker
{
  public:
    explicit CUninstallThread(CUpdaterApp& app) : CUpdaterWorker(app) {}
    ~CUninstallThread() override;

    // Clears the run flag and waits for the thread's end.
    void WaitForThread();

    void Run() override;

    bool ThreadStage_Unregister(std::vector<int>& flags);
    bool ThreadStage_RemoveFiles(std::vector<int>& flags);
    void RemoveZetOcx();
    void UnregisterUninstaller();
    void RemoveAllLinks();
};
