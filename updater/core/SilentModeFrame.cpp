#include "updater/core/SilentModeFrame.h"

#include "platform/loop/MessageLoop.h"
#include "updater/core/AppCloser.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterMessages.h"

CSilentModeFrame::CSilentModeFrame(CUpdaterApp& app, platform::MessageLoop& loop)
    : m_app(app), m_loop(loop), m_installThread(app), m_uninstallThread(app)
{
    m_installThread.SetQuiet(true);
    m_uninstallThread.SetQuiet(true);
}

CSilentModeFrame::~CSilentModeFrame()
{
    // the workers report to this window: they end before it goes
    m_installThread.KillInstallThread();
    m_uninstallThread.WaitForThread();
}

void CSilentModeFrame::SetInstallList(const CModuleList& list)
{
    m_installList.RemoveAll();
    for (const CUpdateModule& module : list)
        m_installList.Add(module);
}

void CSilentModeFrame::StartInstall()
{
    if (!m_pModuleList)
        return;
    m_installThread.SetWindow(&m_loop, this);
    m_installThread.SetList(&m_installList);
    // a silent install writes no uninstall entry
    m_installThread.SetRegisterUninstaller(false);
    m_installThread.Start();
}

void CSilentModeFrame::StartUninstall()
{
    if (!m_pModuleList)
        return;
    m_bUninstall = true;
    CAppCloser closer(m_app, *m_pModuleList, *m_pModuleList, true);
    if (closer.CloseRunningApps() != 1)
    {
        // posted, so the loop that is about to run sees the end
        m_loop.Post(this, UWM_ENDOFTHREAD, 0, 0);
        return;
    }
    m_uninstallThread.SetWindow(&m_loop, this);
    m_uninstallThread.SetList(m_pModuleList);
    m_uninstallThread.Start();
}

void CSilentModeFrame::Stop()
{
    // each posts its end (a failure) before it is joined; the end comes next
    m_installThread.KillInstallThread();
    m_uninstallThread.WaitForThread();
}

int64_t CSilentModeFrame::OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    switch (msg)
    {
    case UWM_CLOSEAPPS:
    {
        // the worker waits while the programs are being closed
        CInstallThread::SetReadyCode(0);
        CAppCloser closer(m_app, *m_pModuleList, m_installList, false);
        CInstallThread::SetReadyCode(closer.CloseRunningApps());
        return 0;
    }
    case UWM_ENDOFTHREAD:
    {
        const int result = wParam == 1 ? 1 : 0;
        m_app.LogMessage(LOG_PROGRESS, "UWM_ENDOFTHREAD received. Thread returned %d.", result);
        if (result == 1 && !m_bUninstall)
        {
            m_app.RunModules(*m_pModuleList);
            if (lParam == 1)
                m_app.RunQueuedBatches();
        }
        End(result);
        return 0;
    }
    default:
        return 0;
    }
}

void CSilentModeFrame::End(int result)
{
    m_installThread.KillInstallThread();
    m_uninstallThread.WaitForThread();
    if (m_bUninstall && result == 1)
        m_app.LogMessage(LOG_PROGRESS, "Last Command: Selfdestruct! Bye ...");
    // the log tells what went wrong as well
    if (!m_strLogPath.empty())
        m_app.SaveLogFile(m_strLogPath);
    if (m_bUninstall && result == 1)
        m_app.DeleteSelf();
    m_loop.Quit(result);
}
