#pragma once
#include "platform/loop/Window.h"
#include "updater/core/InstallThread.h"
#include "updater/core/ModuleList.h"
#include "updater/core/UninstallThread.h"

#include <string>

namespace platform
{
class MessageLoop;
}
class CUpdaterApp;

// The window of a silent run: never shown, it receives the worker's
// messages, closes the programs that hold files without asking anybody,
// and when the worker has ended starts the modules marked to run, carries
// out the deferred file operations, writes the log and ends the loop with
// the run's result (1 success, 0 failure).
class CSilentModeFrame : public platform::Window
{
  public:
    CSilentModeFrame(CUpdaterApp& app, platform::MessageLoop& loop);
    ~CSilentModeFrame() override;

    void SetModuleList(CModuleList* list) { m_pModuleList = list; }
    void SetInstallList(const CModuleList& list);
    void SetLogPath(const std::string& path) { m_strLogPath = path; }

    void StartInstall();
    // The removal of the product: the programs are closed first, then the
    // uninstall worker runs over the module list.
    void StartUninstall();
    // Stops the running worker: the run ends as after a failure.
    void Stop();

    int64_t OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam) override;

    // The install worker, for tests that shorten its waits.
    CInstallThread& InstallThread() { return m_installThread; }

  private:
    void End(int result);

    CUpdaterApp& m_app;
    platform::MessageLoop& m_loop;
    std::string m_strLogPath;
    CModuleList m_installList;
    CModuleList* m_pModuleList = nullptr;
    CInstallThread m_installThread;
    CUninstallThread m_uninstallThread;
    bool m_bUninstall = false;
};
