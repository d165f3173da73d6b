/*
 * Keeps the resident agent going on the program's message loop: a timer armed anew for each run
 * starts an update, and the run's result picks the delay until the next. Commands arrive at
 * OnCommand, which opens the options, starts an extra run or ends the agent. Both ways of ending
 * go through DestroyWindow, which acts once: m_bStop then keeps a run still in progress from
 * arming the timer again.
 */
#include "updater/core/AgentDlg.h"

#include "platform/loop/MessageLoop.h"
#include "updater/core/AgentTray.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterSettingsDlg.h"
#include "updater/core/UpdaterStrings.h"
#include "updater/core/UpdaterWindows.h"

CAgentTray::~CAgentTray() = default;

CAgentDlg::CAgentDlg(CUpdaterApp& app, platform::MessageLoop& loop) : m_app(app), m_loop(loop) {}

CAgentDlg::~CAgentDlg()
{
    if (m_pTray)
        m_pTray->RemoveIcon();
}

void CAgentDlg::OnInitDialog()
{
    CreateTrayIcon();
    m_loop.SetTimer(this, kTimerRun, kFirstRunMs);
}

void CAgentDlg::CreateTrayIcon()
{
    m_pTray.reset();
    // Without a window factory, or when it yields no icon, the agent carries on with its timer
    // alone.
    if (!m_app.m_pWindows)
        return;
    m_pTray = m_app.m_pWindows->NewTrayIcon();
    if (!m_pTray)
        return;
    // the picked command comes from the loop, never from inside the menu
    m_pTray->Create([this](int command) { OnCommand(command); }, "", 0, kMenuTray);
    m_pTray->ShowIcon();
    m_pTray->SetIcon(kIconTray);
    m_pTray->SetTooltipText(LoadUpdaterString(2021));
    m_pTray->SetMenuDefaultItem(2, true);
}

int CAgentDlg::RunUpdate(int& result)
{
    return m_app.RunUpdate(result);
}

void CAgentDlg::OnTimer(uint32_t id)
{
    // Disarmed before the run, so that no second tick starts another run while this one's dialog
    // is open.
    m_loop.KillTimer(this, id);
    if (id != kTimerRun)
        return;
    int result = 0;
    RunUpdate(result);
    // the agent may have ended while the run's dialog was open
    if (m_bStop)
        return;
    // The result alone decides, as RunUpdate's return value is dropped: -1 waits 1800000 ms, 0 or
    // another value 18000000 ms.
    m_loop.SetTimer(this, kTimerRun, result == -1 ? kRetryMs : kNextRunMs);
}

void CAgentDlg::OnCommand(int id)
{
    switch (id)
    {
    case kIdOk:
    case kIdCancel:
        DestroyWindow();
        break;
    case kIdTest:
        OnTest();
        break;
    case kCmdOptions:
        OnOptions();
        break;
    case kCmdExit:
        OnExit();
        break;
    default:
        break;
    }
}

void CAgentDlg::OnTest()
{
    int result = 0;
    RunUpdate(result);
}

void CAgentDlg::OnOptions()
{
    if (!m_app.m_pWindows)
        return;
    CUpdaterSettingsDlg dialog(m_app);
    m_app.m_pWindows->DoModal(dialog);
}

void CAgentDlg::OnExit()
{
    // A dialog may still be open when the exit command comes, so it is cancelled before the loop
    // is told to quit.
    m_app.CancelCurrentDialog();
    DestroyWindow();
}

void CAgentDlg::DestroyWindow()
{
    if (m_bStop)
        return;
    OnDestroy();
}

void CAgentDlg::OnDestroy()
{
    m_bStop = true;
    m_loop.KillTimer(this, kTimerRun);
    // the object goes with the agent: its menu's command may be what ends it
    if (m_pTray)
        m_pTray->RemoveIcon();
    m_loop.Quit(0);
}
