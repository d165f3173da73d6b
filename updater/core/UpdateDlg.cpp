/*
 * Runs the visible dialog of an install or uninstall. OnInitDialog prepares the view for the mode,
 * OnUpdate starts the matching worker on the work list, and OnMessage turns the worker's messages
 * into progress, status text and the final result. While an install worker waits for programs to
 * close, CloseRunningApps answers it through a shared ready code: 0 while closing, 1 to go on, 2
 * when the closing failed. The view and the lists have to be set before a run can start, and
 * m_bStarted keeps it from starting twice.
 */
#include "updater/core/UpdateDlg.h"

#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "updater/core/AppCloser.h"
#include "updater/core/ReportDlg.h"
#include "updater/core/UpdaterApp.h"
#include "updater/core/UpdaterMessages.h"
#include "updater/core/UpdaterRegistry.h"
#include "updater/core/UpdaterWindows.h"

#include <cstdio>

namespace
{
// Posted to itself by a dialog that starts at once, so it starts once it runs.
constexpr uint32_t UWM_STARTATONCE = platform::kMsgUser + 0x50;
constexpr const char* kNoticeKey = "Software\\KORVX\\Dalvano\\TolviUpd";

// Every two-character "\n" of a notice label becomes a line break.
std::string WithLineBreaks(const std::string& label)
{
    std::string text;
    for (size_t i = 0; i < label.size(); ++i)
    {
        // The length check lets a backslash at the very end through as ordinary text. The four
        // characters A, backslash, n, B become A, line break, B.
        if (label[i] == '\\' && i + 1 < label.size() && label[i + 1] == 'n')
        {
            text += '\n';
            ++i;
        }
        else
            text += label[i];
    }
    return text;
}
} // namespace

// The division drops the remainder: 2047 bytes give "1 kB" and 1023 bytes give "0 kB".
std::string KiloByteText(int64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld kB", static_cast<long long>(bytes / 1024));
    return text;
}

CUpdateDlg::CUpdateDlg(CUpdaterApp& app, platform::MessageLoop& loop, bool startAtOnce)
    : m_app(app), m_loop(loop), m_installThread(app), m_uninstallThread(app),
      m_bStartAtOnce(startAtOnce ? 1 : 0)
{
}

CUpdateDlg::~CUpdateDlg()
{
    // the workers report to this window: they end before it goes
    m_installThread.KillInstallThread();
    m_uninstallThread.WaitForThread();
}

// An id of -1 is never new and 0 always is. Other ids must exceed the stored number: with 5
// stored, 5 stays hidden and 6 is shown. A missing value reads as 0, so any positive id is new
// then.
bool CUpdateDlg::IsNoticeNew(int id)
{
    if (id == -1)
        return false;
    if (id == 0)
        return true;
    const uint32_t shown =
        CUpdaterRegistry::ReadDword(platform::RegRoot::CurrentUser, kNoticeKey, "HintNrLink", 0);
    // Compared in 64 bits, so a stored number above 2147483647 does not turn negative.
    return static_cast<int64_t>(shown) < id;
}

void CUpdateDlg::OnInitDialog()
{
    if (!m_pView)
        return;
    platform::DialogView& view = *m_pView;
    // From here until OnCancel the arrow keys can show or hide the details button.
    m_bKeyHook = true;
    // hidden until they are needed
    for (int id : {kIdProgress, kIdDetails, kIdNoticeLink, kIdNoticeEdit})
        view.ShowItem(id, false);
    if (m_bInstallMode)
    {
        view.SetDefaultButton(kIdUpdate);
        view.SetFocus(kIdUpdate);
        view.SetCaption("Dalvano Updater (Korvex Dalvano AutoUpdate " + m_app.m_strListVersion +
                        ")");
        view.SetItemText(kIdPrompt, m_app.LoadLangString(1000));
        view.ShowItem(kIdInstallPicture, true);
        view.ShowItem(kIdUninstallPicture, false);
        view.SetItemText(kIdUpdate, m_app.LoadLangString(1007));
    }
    else
    {
        view.SetCaption("Dalvano Uninstaller");
        view.ShowItem(kIdInstallPicture, false);
        view.ShowItem(kIdUninstallPicture, true);
        view.SetItemText(kIdPrompt, "");
        // Without this button no click can start an uninstall; the dialog starts it through the
        // message posted below when m_bStartAtOnce is set.
        view.ShowItem(kIdUpdate, false);
    }
    view.SetItemText(kIdCancel, m_app.LoadLangString(1005));
    if (m_bInstallMode && m_pWorkList)
    {
        int64_t bytes = 0;
        for (const CUpdateModule& module : *m_pWorkList)
            bytes += module.m_nFileSize;
        // A total of zero shows a text of its own instead of "0 kB".
        view.SetItemText(kIdStatus, bytes != 0
                                        ? m_app.LoadLangString(1001) + " " + KiloByteText(bytes)
                                        : m_app.LoadLangString(1023));
    }
    ShowNotice();
    if (m_bStartAtOnce)
        m_loop.Post(this, UWM_STARTATONCE, 0, 0);
}

void CUpdateDlg::ShowNotice()
{
    const std::string& url = m_app.m_strNoticeUrl;
    if (url.empty() || !IsNoticeNew(m_app.m_nNoticeId))
        return;
    platform::DialogView& view = *m_pView;
    const std::string& label = m_app.m_strNoticeLabel;
    if (url.compare(0, 4, "http") != 0 && !label.empty())
    {
        // a notice without a web address is shown as its text
        view.SetItemText(kIdNoticeEdit, WithLineBreaks(label));
        view.ShowItem(kIdNoticeEdit, true);
        view.ShowItem(kIdNoticeLink, false);
        return;
    }
    const bool web = url.compare(0, 4, "http") == 0;
    // The label is used only for a web address. What remains, an address without a label, gets the
    // standard text 1026.
    view.SetItemText(kIdNoticeLink, web && !label.empty() ? label : m_app.LoadLangString(1026));
    view.SetLinkAddress(kIdNoticeLink, url);
    view.ShowItem(kIdNoticeLink, true);
    view.ShowItem(kIdNoticeEdit, false);
}

void CUpdateDlg::OnUpdate()
{
    // Once a worker has been started, a second click or start message does nothing.
    if (!m_pView || !m_pWorkList || m_bStarted)
        return;
    platform::DialogView& view = *m_pView;
    view.ShowItem(kIdNoticeLink, false);
    view.ShowItem(kIdNoticeEdit, false);
    view.ShowItem(kIdProgress, true);
    const int count = static_cast<int>(m_pWorkList->GetSize());
    if (m_bInstallMode)
    {
        view.SetItemText(kIdPrompt, m_app.LoadLangString(1002));
        view.SetProgressRange(kIdProgress, 7 * count);
        view.SetProgressPos(kIdProgress, 0);
        view.ShowItem(kIdUpdate, false);
        m_bStarted = true;
        m_installThread.SetWindow(&m_loop, this);
        m_installThread.SetList(m_pWorkList);
        m_installThread.Start();
        return;
    }
    // An uninstall closes the programs here, before its worker exists; an install worker asks for
    // it later with UWM_CLOSEAPPS. When this fails, m_bStarted is still false, so the start can be
    // tried again.
    if (CloseRunningApps(false) == 2)
        return;
    // Both uninstall stages post one step per module, so 6 modules need a range of 12.
    view.SetProgressRange(kIdProgress, 2 * count);
    view.SetProgressPos(kIdProgress, 0);
    m_bStarted = true;
    m_uninstallThread.SetWindow(&m_loop, this);
    m_uninstallThread.SetList(m_pWorkList);
    m_uninstallThread.Start();
}

// Returns 1 when the work may go on and 2 when it may not. Pass answerThread only when an install
// worker is waiting, since the ready code is meant for it.
int CUpdateDlg::CloseRunningApps(bool answerThread)
{
    if (!m_pModuleList || !m_pWorkList)
        return 2;
    // the worker waits on while the programs are being closed
    if (answerThread)
        CInstallThread::SetReadyCode(0);
    CAppCloser closer(m_app, *m_pModuleList, *m_pWorkList, !m_bInstallMode);
    closer.SetQuestion(
        [this](const std::string& text)
        {
            return platform::AskUser(text, "Dalvano", platform::PromptButtons::RetryCancel,
                                     platform::PromptIcon::Warning,
                                     this) == platform::PromptAnswer::Retry;
        });
    // The code 2 has to be set before OnCancel, which ends and joins the install worker: that
    // worker may still be waiting for this answer.
    if (closer.CloseRunningApps() == 2)
    {
        if (answerThread)
            CInstallThread::SetReadyCode(2);
        if (m_bStartAtOnce)
            OnCancel();
        return 2;
    }
    if (answerThread)
        CInstallThread::SetReadyCode(1);
    return 1;
}

void CUpdateDlg::OnDetails()
{
    if (!m_app.m_pWindows)
        return;
    CReportDlg report(m_app);
    // The report holds its own copy of the lines, so entries logged while it is open do not appear
    // in it.
    report.SetLog(m_app.GetLogLines());
    m_app.m_pWindows->DoModal(report);
}

// The worker is ended before the dialog closes. An uninstall stops between two modules only, so
// this can block for as long as the current command runs.
void CUpdateDlg::OnCancel()
{
    m_bKeyHook = false;
    if (m_bInstallMode)
    {
        if (m_installThread.IsRunning())
            m_installThread.KillInstallThread();
    }
    else
        m_uninstallThread.WaitForThread();
    if (m_pView)
        m_pView->EndDialog(kIdCancel);
}

// The message goes to the application's main window, not necessarily to this dialog. Up sends 1,
// which shows the details button, and down sends 0, which hides it.
void CUpdateDlg::OnArrowKey(bool up)
{
    if (m_bKeyHook && m_app.m_pMainWnd)
        m_loop.Post(m_app.m_pMainWnd, UWM_SHOWDETAILS, up ? 1 : 0, 0);
}

// The button gets a new text but keeps its id, so a click on it still goes through OnCancel and
// closes the dialog.
void CUpdateDlg::Finish()
{
    platform::DialogView& view = *m_pView;
    view.SetItemText(kIdCancel, m_app.LoadLangString(1006));
    view.ShowItem(kIdProgress, false);
    view.SetItemText(kIdStatus, "");
    view.SetDefaultButton(kIdCancel);
    view.SetFocus(kIdCancel);
}

int64_t CUpdateDlg::OnMessage(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (!m_pView)
        return 0;
    platform::DialogView& view = *m_pView;
    switch (msg)
    {
    case UWM_STARTATONCE:
        OnUpdate();
        return 0;
    case UWM_SETPROGRESS:
        view.SetProgressPos(kIdProgress, static_cast<int>(wParam));
        return 0;
    case UWM_PROGRESSSTEP:
        view.SetProgressPos(kIdProgress, view.GetProgressPos(kIdProgress) + 1);
        return 0;
    case UWM_STATUSTEXT:
        // lParam carries the address of a std::string, so the sender has to keep that string alive
        // until this message has been handled.
        if (lParam)
            view.SetItemText(kIdStatus, *reinterpret_cast<const std::string*>(lParam));
        return 0;
    case UWM_ENDOFTHREAD:
        m_bSuccess = wParam == 1 ? 1 : 0;
        m_app.LogMessage(LOG_PROGRESS, "UWM_ENDOFTHREAD received. Thread returned %d.", m_bSuccess);
        if (m_bInstallMode)
        {
            if (m_bSuccess)
            {
                view.SetItemText(kIdPrompt, m_app.LoadLangString(1008));
                if (m_pModuleList)
                    m_app.RunModules(*m_pModuleList);
                // Only noted here, whereas the silent window runs the queued batches at once.
                if (lParam == 1)
                    m_app.m_bExecuteBatch = 1;
            }
            else
                view.SetItemText(kIdPrompt, m_app.LoadLangString(1009));
            // The end message is posted by the thread itself, which may still be finishing, so it
            // is joined before the dialog shows its final state.
            m_installThread.KillInstallThread();
        }
        else
        {
            if (m_bSuccess)
                view.SetItemText(kIdPrompt, m_app.LoadLangString(1017));
            else
            {
                view.SetItemText(kIdPrompt, m_app.LoadLangString(1018));
                // Only a failed uninstall brings up the details button by itself; after a failed
                // install it takes UWM_SHOWDETAILS.
                view.ShowItem(kIdDetails, true);
            }
            m_uninstallThread.WaitForThread();
        }
        Finish();
        return 0;
    case UWM_SHOWDETAILS:
        view.ShowItem(kIdDetails, wParam == 1);
        return 0;
    case UWM_CLOSEAPPS:
        CloseRunningApps(true);
        return 1;
    default:
        return 0;
    }
}

bool CUpdateDlg::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click)
        return false;
    switch (event.id)
    {
    case kIdUpdate:
        OnUpdate();
        return true;
    case kIdDetails:
        OnDetails();
        return true;
    case kIdCancel:
        OnCancel();
        return true;
    default:
        return false;
    }
}
