#pragma once
#include "updater/core/ModuleList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform
{
class MessageLoop;
class Window;
class WorkerContext;
class WorkerThread;
} // namespace platform
class CUpdaterApp;

// What the install and uninstall workers share: the window they report to,
// the work list, the run flag the window clears to stop them, and their one
// worker thread, which is stopped by request and joined, never left behind.
class CUpdaterWorker
{
  public:
    explicit CUpdaterWorker(CUpdaterApp& app);
    virtual ~CUpdaterWorker();
    CUpdaterWorker(const CUpdaterWorker&) = delete;
    CUpdaterWorker& operator=(const CUpdaterWorker&) = delete;

    void SetWindow(platform::MessageLoop* loop, platform::Window* window);
    void SetList(CModuleList* list) { m_pList = list; }
    // Failures that would show a message box are only logged.
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }

    // Starts the procedure on its thread once; a second call does nothing.
    bool Start();
    // Clears the run flag, wakes the thread and waits up to timeoutMs for it.
    bool Stop(uint32_t timeoutMs = 5000);
    bool IsRunning() const;

    // The whole procedure on the calling thread (the thread runs just this).
    virtual void Run() = 0;
    // The run ends without its window (its display is gone): the worker
    // stops as after a failure and is joined.
    virtual void Abandon() { Stop(); }

  protected:
    // The stages' common frame: no list fails, an empty list succeeds.
    bool HasList() const { return m_pList != nullptr; }
    bool Running() const { return m_bRun.load(); }
    // Sleeps up to ms; woken early when the run flag is cleared.
    void Sleep(uint32_t ms);
    void SendStatus(const std::string& text);
    void PostStatus();
    void PostStep();
    void PostEnd(bool success, bool executeBatch);
    void PostCloseApps();
    void ShowError(const std::string& text);

    CUpdaterApp& m_app;
    CModuleList* m_pList = nullptr;
    std::atomic<bool> m_bRun{true};
    bool m_bQuiet = false;

  private:
    void Post(uint32_t msg, uint64_t wParam, int64_t lParam);

    platform::MessageLoop* m_loop = nullptr;
    platform::Window* m_window = nullptr;
    std::unique_ptr<platform::WorkerThread> m_pThread;
    platform::WorkerContext* m_context = nullptr;
    std::string m_strStatus;
    bool m_bStarted = false;
};
