/*
 * Takes the main window from the single-instance check through its start to its end, and runs the
 * commands that a second instance sends. CheckSingleInstance comes first; OnInitDialog then
 * creates the controller and connects it with mail check, cost log, online jobs and tariff model.
 * The remote handlers hang up first and then bring the app, the tariff model and the controller
 * into the same mode. OnCancel and ForceExit both close through CloseNow, while DestroyWindow
 * takes the objects apart.
 */
#include "ui/core/Dalvano2xDlg.h"

#include "connection/ActiveProvider.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/sys/WindowDirectory.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/MainDialogView.h"

#include <cmath>

using namespace main_ids;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextStillOnline = 5115;
constexpr unsigned kTextAboutItem = 101;
constexpr uint32_t kClockMs = 1000;
constexpr uint32_t kRankingTickMs = 60000;
constexpr uint32_t kAutoConnectMs = 100;
constexpr uint32_t kToTrayMs = 100;
constexpr uint32_t kRasNameWaitMs = 200;
} // namespace

CDalvano2xDlg::CDalvano2xDlg(CDalvanoApp& app) : m_app(app) {}

CDalvano2xDlg::~CDalvano2xDlg()
{
    // DestroyWindow leaves both pointers null, so it does not run a second time if it was called
    // before.
    if (m_pController || m_pView)
        DestroyWindow();
    // Also covers a window that became the host but has neither controller nor view, for which
    // DestroyWindow was not called.
    if (CDialerWatchHost::Main() == this)
    {
        CDialerWatchHost::SetMain(nullptr);
        CSettings::SetMainAutostartList(nullptr);
    }
    platform::WindowDirectory::Instance().Unregister(this);
}

platform::MessageLoop* CDalvano2xDlg::Loop() const
{
    return platform::GetLoop();
}

void CDalvano2xDlg::SetTimer(uint32_t id, uint32_t ms)
{
    // Without a loop the request is dropped silently; the same goes for KillTimer, Send and Post.
    if (platform::MessageLoop* loop = Loop())
        loop->SetTimer(this, id, ms);
}

void CDalvano2xDlg::KillTimer(uint32_t id)
{
    if (platform::MessageLoop* loop = Loop())
        loop->KillTimer(this, id);
}

void CDalvano2xDlg::Send(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (platform::MessageLoop* loop = Loop())
        loop->Send(this, msg, wParam, lParam);
}

void CDalvano2xDlg::Post(uint32_t msg, uint64_t wParam, int64_t lParam)
{
    if (platform::MessageLoop* loop = Loop())
        loop->Post(this, msg, wParam, lParam);
}

bool CDalvano2xDlg::IsConnected() const
{
    return m_pController && m_pController->IsConnected();
}

bool CDalvano2xDlg::IsBusy() const
{
    return m_pController && m_pController->IsBusy();
}

std::string CDalvano2xDlg::InstallPath(const char* name)
{
    const std::string folder = m_settings.GetPATH();
    // An unknown folder gives an empty path rather than a bare file name, which would point into
    // the current directory. Callers test for empty.
    return folder.empty() ? std::string() : platform::NativePath(platform::JoinPath(folder, name));
}

// ---- single instance ----

int CDalvano2xDlg::CheckSingleInstance()
{
    // Returns 1 when this process should go on starting and 0 when another instance is there. The
    // connected mutex is created without being owned; TakeConnectedMutex acquires it later.
    m_hConnectedMutex.Create(kConnectedMutex, false);
    bool existed = false;
    // If the mutex can't be created at all, the program starts as though it were the first
    // instance.
    if (!m_instanceMutex.Create(kInstanceMutex, false, &existed) || !existed)
        return 1;
    // This process is about to end and must not hold on to the name that marks the running
    // instance.
    m_instanceMutex.Close();
    platform::WindowDirectory& windows = platform::WindowDirectory::Instance();
    platform::WindowRef running;
    // The running window is found by the caption it registers in OnInitDialog. If it isn't found,
    // the command is lost, but this instance still doesn't start.
    if (!windows.Find(kCaption, running))
        return 0;
    // The commands go to the main window itself: a popup may be gone by the
    // time they arrive, and the main window runs them whatever is open.
    windows.Post(running, platform::kMsgBringToFront, 0, 0);
    // At most one command is sent; with several switches set, exit wins over the entry to dial,
    // then connect, then cut.
    if (m_app.IsExit())
        windows.Post(running, MYWM_REMOTE_EXIT, kRemoteGuardW, kRemoteGuardL);
    else if (m_app.IsBtx())
    {
        // The entry name travels in a file, as the message carries just the guard values. It must
        // be written before the post, because OnRemoteDialEntry reads it on arrival.
        const std::string path = InstallPath("rasname.etc");
        if (!path.empty())
            platform::AtomicReplace(path, m_app.GetRasEntryName());
        platform::SleepMs(kRasNameWaitMs);
        windows.Post(running, MYWM_REMOTE_DIAL_ENTRY, kRemoteGuardW, kRemoteGuardL);
    }
    else if (m_app.IsConnect())
        windows.Post(running, MYWM_REMOTE_CONNECT, kRemoteGuardW, kRemoteGuardL);
    else if (m_app.IsCut())
        windows.Post(running, MYWM_REMOTE_HANGUP, kRemoteGuardW, kRemoteGuardL);
    return 0;
}

void CDalvano2xDlg::WriteStatusFile()
{
    const std::string path = InstallPath("status.etc");
    if (path.empty())
        return;
    // a text file: every line ends in CR LF, also the one inside the message
    std::string text;
    // "OK" with the message "Dalvano ist beendet." becomes "OK\r\nDalvano ist beendet.\r\n". A
    // line break that already has its CR does not get a second one.
    for (char c : m_strStatus + "\n" + m_strStatusMessage + "\n")
    {
        if (c == '\n' && (text.empty() || text.back() != '\r'))
            text += '\r';
        text += c;
    }
    platform::AtomicReplace(path, text);
}

void CDalvano2xDlg::SetStatus(const char* word, const std::string& message)
{
    // Only remembered here; nothing reaches the file until WriteStatusFile is called.
    m_strStatus = word;
    m_strStatusMessage = message;
}

void CDalvano2xDlg::OnRemoteConnect()
{
    // The old connection is ended before the mode changes, so that it is hung up under the mode it
    // was made in.
    OnDisconnect();
    m_app.SetConnect(true);
    m_app.SetBtx(false);
    m_tarifModel.SetBtx(false);
    if (m_pController)
        m_pController->SetBtxEntry(false, m_app.GetRasEntryName());
    RefreshRanking(false, true);
    // Unlike OnRemoteDialEntry, which dials in any case, this one dials only when automatic
    // dialling is set.
    if (m_settings.GetAutomatic() == "1")
        OnConnect();
}

void CDalvano2xDlg::OnRemoteDialEntry()
{
    OnDisconnect();
    const std::string path = InstallPath("rasname.etc");
    std::string text;
    if (!path.empty() && platform::ReadWholeFile(path, text, 4096))
    {
        // Only the first line counts: "Buero\r\n" gives "Buero", and a text without a line end is
        // taken whole. The file is then removed, so a name is used once; if it can't be read, the
        // app keeps its former name.
        m_app.SetRasEntryName(text.substr(0, text.find_first_of("\r\n")));
        platform::RemoveFile(path);
    }
    m_app.SetBtx(true);
    m_tarifModel.SetBtx(true);
    if (m_pController)
        m_pController->SetBtxEntry(true, m_app.GetRasEntryName());
    RefreshRanking(false, true);
    OnConnect();
}

void CDalvano2xDlg::OnRemoteHangup()
{
    OnDisconnect();
    m_app.SetBtx(false);
    m_app.SetConnect(false);
    m_tarifModel.SetBtx(false);
    // Written last, so that the file holds the status after hanging up.
    WriteStatusFile();
}

void CDalvano2xDlg::OnRemoteExit()
{
    // Set before OnCancel, so that CloseNow leaves the status at "OK" and does not report a close
    // by the user. The file is written here instead.
    m_app.SetExit(true);
    OnCancel();
    WriteStatusFile();
}

// ---- initialisation ----

bool CDalvano2xDlg::OnInitDialog()
{
    // From here on a second instance can find this window. The loop must already exist.
    platform::WindowDirectory::Instance().Register(this, *Loop(), kCaption);
    LoadWatchSettings();
    if (m_pView)
    {
        if (const std::string about = platform::ProgramString(kTextAboutItem); !about.empty())
            m_pView->AddSystemMenuItem(kCmdAbout, about);
        m_pView->SetItemText(kStatusLine, "");
        // The control ids double as string ids for the tips; a control without a string gets no
        // tip.
        for (int id : {kRanking, kQuickTest, kDetails, kChangeLogin, kInfoLine, kStatusLine,
                       kConnect, kDisconnect, kOptions, kCosts, kCancel, kHelp, kProviderTest})
        {
            const std::string tip = platform::ProgramString(static_cast<unsigned>(id));
            if (!tip.empty())
                m_pView->SetToolTip(id, tip);
        }
        SetProviderTestTip();
    }
    m_messageHelper.SetParent(this);
    // The controller must exist before the helpers below are attached to it, and all of them are
    // attached before Initialize runs.
    m_pController = std::make_unique<CActiveProvider>(&m_settings, m_settings.GetDefaultProvider(),
                                                      &m_messageHelper, &m_report, this);
    m_pController->SetClockThreadFactory(&m_clockFactory);
    // no window for the download dialog yet: the jobs leave out the
    // tariff update and the speed test
    m_onlineJobs.SetController(m_pController.get());
    m_pController->SetOnlineTasks(&m_onlineJobs);
    m_pMailCheck = std::make_unique<CMailCheck>(&m_settings, this);
    m_pController->SetMailPoll(m_pMailCheck.get());
    m_costLog.SetSettings(&m_settings);
    // Comes after SetSettings, from which the cost log gets its settings.
    m_costLog.BuildPaths();
    m_pController->SetCostLog(&m_costLog);
    m_pController->SetBtxEntry(m_app.IsBtx(), m_app.GetRasEntryName());
    m_tarifModel.SetBtx(m_app.IsBtx());
    m_tarifModel.Load(&m_settings, &m_pController->GetSession());
    m_pController->SetTarifModel(&m_tarifModel);
    m_actualTime = m_previousTime = platform::Now();
    SetTimer(IDT_CLOCK, kClockMs);
    // A failure ends the start here: no entries are loaded, no ranking is made and no ranking
    // timer is set.
    if (!m_pController->Initialize())
    {
        m_bInitComplete = 0;
        return false;
    }
    LoadRasEntries();
    m_bInitComplete = 1;
    m_pController->SetAfterDll(m_bAfterDll);
    uint64_t splashShown = 0;
    if (!m_bAfterDll && m_pView)
    {
        m_pView->ShowSplash(true);
        m_bSplashShown = true;
        splashShown = platform::TickMs();
    }
    // Runs while the splash is up, so its time counts towards the splash time. If it takes 400 ms,
    // only the rest of kSplashSeconds is waited for below.
    m_pController->GetAssignmentStore().Reload();
    if (m_bSplashShown)
    {
        // Measured on the monotonic clock: a wall clock set back would stall the start.
        const uint64_t until = splashShown + kSplashSeconds * 1000u;
        // The time is read again after each sleep, in case one ends early. The condition keeps
        // until - now above zero, so the unsigned difference can't wrap.
        for (uint64_t now = platform::TickMs(); now < until; now = platform::TickMs())
            platform::SleepMs(static_cast<uint32_t>(until - now));
        m_pView->ShowSplash(false);
        m_bSplashShown = false;
    }
    Send(MYWM_REFRESH_RANKING, 0, 0);
    SetTimer(IDT_RANKING_TICK, kRankingTickMs);
    // Started by a timer, so that dialling begins from the message loop and not inside this
    // method.
    if (m_settings.GetAutomatic() == "1" || m_app.IsBtx())
        SetTimer(IDT_AUTO_CONNECT, kAutoConnectMs);
    UpdateProviderTestButton();
    if (m_app.IsMinimized())
        SetTimer(IDT_TO_TRAY, kToTrayMs);
    return true;
}

// ---- closing ----

void CDalvano2xDlg::OnCancel()
{
    // The lists are saved even when the close is then refused, because the controller is busy or
    // the user wants to stay online.
    SaveWatchLists();
    if (!m_pController || m_pController->IsBusy())
        return;
    if (IsConnected() &&
        platform::AskUser(platform::ProgramString(kTextStillOnline),
                          platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo, platform::PromptIcon::Question,
                          this) != platform::PromptAnswer::Yes)
        return;
    CloseNow();
}

void CDalvano2xDlg::ForceExit()
{
    if (!m_pController)
        return;
    // Neither a busy controller nor an open connection holds this up, and no question is asked.
    SaveWatchLists();
    CloseNow();
}

void CDalvano2xDlg::CloseNow()
{
    // The controller must not be null here; both callers check it.
    ReleaseConnectedMutex();
    // Both flags are set before the dial is cancelled and the line hung up, so that whatever these
    // calls trigger already sees them.
    m_bHungUpByProgram = 1;
    m_bClosing = true;
    m_pController->CancelDial();
    m_pController->HangUp();
    if (m_pView)
        m_pView->EndDialog(kCancel);
    ResetWindowAfterClose();
    SetStatus("OK", "Dalvano ist beendet.");
    // A program that drives this one by commands must learn that the user closed it, so "OK" is
    // replaced and written at once. After an exit command "OK" stands and OnRemoteExit writes it.
    if (m_app.IsCommandDriven() && !m_app.IsExit())
    {
        SetStatus("ERROR", "User hat den Dalvano beendet.");
        WriteStatusFile();
    }
}

void CDalvano2xDlg::ResetWindowAfterClose()
{
    if (!m_pView)
        return;
    m_pView->SetItemText(kInfoLine, "");
    m_pView->SetItemText(kStatusLine, "");
    m_pView->SetItemText(kConnectionGroup, "Aktuelle Verbindung");
    ShowOnlineLabels(false);
    // Without a controller the prices are shown for no provider.
    ShowProviderPrices(m_pController ? m_pController->GetProvider() : nullptr);
    m_pView->Repaint();
    Post(MYWM_REFRESH_RANKING, 0, 0);
}

void CDalvano2xDlg::DestroyWindow()
{
    // the warnings still open reach nothing of this window from now on
    if (CDialerWatchHost::Main() == this)
    {
        // Host and autostart list are withdrawn together, and before the list is freed, so that
        // nobody reaches freed items through them.
        CDialerWatchHost::SetMain(nullptr);
        CSettings::SetMainAutostartList(nullptr);
    }
    FreeAutostartItems(m_arrAutostart);
    // Goes before the mail check, to which it was given a pointer in OnInitDialog.
    m_pController.reset();
    m_onlineJobs.SetController(nullptr);
    m_pMailCheck.reset();
    if (m_hConnectedMutex.IsOpen())
        m_bConnectedMutexOwned = m_hConnectedMutex.Wait(5) != platform::WaitResult::Timeout;
    // The timers are stopped before the loop is told to forget the window.
    KillTimer(IDT_RANKING_TICK);
    KillTimer(IDT_CLOCK);
    if (platform::MessageLoop* loop = Loop())
        loop->Forget(this);
    platform::WindowDirectory::Instance().Unregister(this);
    m_pView = nullptr;
}

void CDalvano2xDlg::TakeConnectedMutex()
{
    // The flag keeps a second call from waiting again for a mutex that is already held.
    if (m_hConnectedMutex.IsOpen() && !m_bConnectedMutexOwned)
    {
        const platform::WaitResult r = m_hConnectedMutex.Wait(5);
        // Abandoned counts as owned, since the wait hands over the mutex when its last owner ended
        // without releasing it. After a timeout the flag stays false and a later call tries again.
        m_bConnectedMutexOwned =
            r == platform::WaitResult::Acquired || r == platform::WaitResult::Abandoned;
    }
}

void CDalvano2xDlg::ReleaseConnectedMutex()
{
    // Only an owner may release the mutex. Clearing the flag makes a second call do nothing.
    if (m_bConnectedMutexOwned)
        m_hConnectedMutex.Release();
    m_bConnectedMutexOwned = false;
}
