/*
 * Runs a derived worker's Run on one thread of its own and reports to a window through messages.
 * Start gives the thread a WorkerTask, which stores the thread's context for Sleep and then calls
 * Run; Stop clears the run flag, requests the stop and joins. The constructor registers the worker
 * with the app and the destructor removes it. Window, list and quiet flag are plain fields without
 * a lock, so they are to be set before Start.
 */
#include "updater/core/UpdaterWorker.h"

#include "platform/base/UserMessage.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Window.h"
#include "platform/loop/WorkerThread.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterMessages.h"

#include <chrono>
#include <thread>

namespace
{
class WorkerTask : public platform::WorkerTask
{
  public:
    WorkerTask(CUpdaterWorker& worker, platform::WorkerContext** context)
        : m_worker(worker), m_context(context)
    {
    }
    int Run(platform::WorkerContext& context) override
    {
        *m_context = &context;
        m_worker.Run();
        return 0;
    }

  private:
    // the worker outlives its thread: Stop joins before the worker goes
    CUpdaterWorker& m_worker;
    platform::WorkerContext** m_context;
};
} // namespace

CUpdaterWorker::CUpdaterWorker(CUpdaterApp& app) : m_app(app)
{
    m_app.AddWorker(this);
}

// A derived destructor has to call Stop itself, because its members are already destroyed when
// this body runs.
CUpdaterWorker::~CUpdaterWorker()
{
    m_app.RemoveWorker(this);
    // a derived worker stops its thread in its own destructor; this one is
    // only the last guard
    Stop(platform::WorkerThread::kDefaultStopMs);
}

void CUpdaterWorker::SetWindow(platform::MessageLoop* loop, platform::Window* window)
{
    m_loop = loop;
    m_window = window;
}

bool CUpdaterWorker::Start()
{
    if (m_bStarted)
        return false;
    // Nothing resets this flag, so an object serves for one run, even after Stop or a failed
    // start.
    m_bStarted = true;
    m_pThread = std::make_unique<platform::WorkerThread>("updater worker");
    return m_pThread->Start(std::make_unique<WorkerTask>(*this, &m_context));
}

bool CUpdaterWorker::Stop(uint32_t timeoutMs)
{
    m_bRun = false;
    if (!m_pThread)
        return true;
    m_pThread->RequestStop();
    // the worker may wait for a sent status text: Join answers those sends
    for (;;)
    {
        // The timeout is the interval between warnings, not a limit on the wait: the loop ends
        // only when Join succeeds.
        if (m_pThread->Join(timeoutMs))
            break;
        // never leave it running past its owner: it reads the owner's list
        m_app.LogMessage(LOG_WARNING, "Worker still running, waiting for it.");
    }
    m_pThread.reset();
    return true;
}

bool CUpdaterWorker::IsRunning() const
{
    return m_pThread && m_pThread->IsRunning();
}

void CUpdaterWorker::Sleep(uint32_t ms)
{
    // Without a context, as when Run is called directly and not through Start, the plain sleep
    // lasts its full time.
    if (m_context)
        m_context->Sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void CUpdaterWorker::Post(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    // Without a loop or window the message is dropped, so a worker can also run with nobody
    // listening.
    if (m_loop && m_window)
        m_loop->Post(m_window, msg, wParam, lParam);
}

void CUpdaterWorker::SendStatus(const std::string& text)
{
    // The message carries only an address, so the text is kept in a member and not in a local.
    m_strStatus = text;
    if (m_loop && m_window)
        m_loop->Send(m_window, UWM_STATUSTEXT, 0, reinterpret_cast<int64_t>(&m_strStatus));
}

void CUpdaterWorker::PostStatus()
{
    Post(UWM_STATUSTEXT, 0, reinterpret_cast<int64_t>(&m_strStatus));
}

void CUpdaterWorker::PostStep()
{
    Post(UWM_PROGRESSSTEP, 0, 0);
}

void CUpdaterWorker::PostEnd(bool success, bool executeBatch)
{
    Post(UWM_ENDOFTHREAD, success ? 1 : 0, executeBatch ? 1 : 0);
}

void CUpdaterWorker::PostCloseApps()
{
    Post(UWM_CLOSEAPPS, 0, 0);
}

void CUpdaterWorker::ShowError(const std::string& text)
{
    // The text goes in as an argument to "%s", so a percent sign in it is not read as a format.
    m_app.LogMessage(LOG_ERROR, "%s", text.c_str());
    if (!m_bQuiet)
        platform::ShowUserMessage(text, "Dalvano", platform::MessageIcon::Error);
}
