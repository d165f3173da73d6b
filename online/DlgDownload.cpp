/*
 * Runs the tariff download behind a small modal window, from the first text shown to the closing
 * code. OnInitDialog takes the view and sets a timer, whose tick leads to Work; without a loop
 * Work runs straight away. Work loads into a side file, measures and checks it, renames it over
 * the file in use, reports a failure and ends the dialog. m_bWorking and m_bEnded are shared by
 * these steps and decide what a close or a late tick may still do. The task must be set
 * beforehand, or Work has nothing to load from.
 */
#include "online/DlgDownload.h"

#include "connection/OnlineController.h"
#include "online/OnlineTaskParent.h"
#include "online/ServerInfo.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "platform/net/HttpSession.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifScramble.h"

namespace
{
// Split after \xDC because the b that follows would be read as part of the hex escape.
constexpr const char* kTestCaption = "Test der \xDC"
                                     "bertragungsgeschwindigkeit";
constexpr const char* kDownloadError =
    "Datei konnte nicht erfolgreich heruntergeladen werden oder\r\n"
    "Sie besitzen nicht die notwendigen Berechtigungen zum Schreiben\r\n"
    "der Tarifdatei in das Dalvano Programmverzeichnis!";
constexpr const char* kUpdateError = "Tarifdaten konnten nicht erfolgreich\naktualisiert werden!";
constexpr const char* kLoadedNextStart = "Tarifdatei wurde erfolgreich geladen!\nDie neuen Tarife "
                                         "stehen beim n\xE4"
                                         "chsten Programmstart zur Verf\xFCgung";

// CTarifModel::CheckTarifFile
constexpr int kUsable = 0;
// Such a file is put in place but not loaded into the running model; the user is told that it
// counts from the next program start.
constexpr int kUsableWithoutProvider = 1;
// Also the value Work starts from, so a download that failed can't reach the rename.
constexpr int kUnusable = 2;
} // namespace

void CDlgDownload::OnInitDialog(CDlgDownloadView* view)
{
    m_pView = view;
    // Cleared here so that the same object can be shown again after an earlier run.
    m_bEnded = false;
    if (m_pTask)
        m_pTask->ClearCancel();
    m_pView->SetItemText(kIdLowerLine, "");
    if (m_bTestMode)
    {
        m_pView->SetCaption(kTestCaption);
        m_pView->SetItemText(kIdUpperLine, "Download der Testdaten ...");
    }
    else
    {
        m_pView->SetItemText(kIdUpperLine, "Download der Tarifdaten ...");
    }
    platform::MessageLoop* loop = platform::GetLoop();
    if (!loop || !loop->SetTimer(this, kStartTimer, kStartDelayMs))
        Work(); // no loop to wait in: at once
}

void CDlgDownload::OnTimer(uint32_t id)
{
    if (id != kStartTimer)
        return;
    // Killed before Work, because the loop goes on during the download and another tick would
    // start a second Work inside the first.
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->KillTimer(this, kStartTimer);
    if (!m_bEnded)
        Work();
}

void CDlgDownload::OnCancel()
{
    // During the work this asks the task to stop and leaves the window open. Work still uses the
    // view when the download returns, and it ends the dialog itself.
    if (m_bWorking)
    {
        if (m_pTask)
            m_pTask->Cancel();
        return;
    }
    if (m_bEnded || !m_pView)
        return;
    // Set before the dialog ends, so that a tick still under way finds nothing to start.
    m_bEnded = true;
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->KillTimer(this, kStartTimer);
    m_pView->EndDialog(COnlineTaskParent::kIdCancel);
}

void CDlgDownload::TellDownloadFailed(bool connectedBefore)
{
    COnlineController* controller = m_pTask ? m_pTask->GetController() : nullptr;
    // Two ways count as ended by the user: a cancelled task, or a connection that was up before
    // the download and is down now. If there was no connection to begin with, the box does appear.
    const bool endedByUser =
        m_pTask &&
        (m_pTask->IsCancelled() || (connectedBefore && controller && !controller->IsConnected()));
    if (endedByUser)
        return;
    std::string text = kDownloadError;
    // A missed deadline gets its own text, with the time limit taken from the task, in place of
    // the general one about access rights.
    if (m_pTask && m_pTask->GetLastFailure() == platform::HttpFailure::Deadline)
        text =
            std::string(m_bTestMode ? "Der Download der Testdaten"
                                    : "Der Download der Tarifdaten") +
            " wurde abgebrochen, weil der Server die Datei nicht rechtzeitig geliefert hat.\r\n" +
            platform::HttpDeadlineText(m_pTask->GetLastWholeMs());
    platform::AskUser(text, "Fehler", platform::PromptButtons::Ok, platform::PromptIcon::Warning,
                      this);
}

void CDlgDownload::Work()
{
    // Clears the flag on every way out of Work. It stays set through the message boxes and
    // EndDialog, so a close in that time goes to the task and does not end the dialog a second
    // time.
    struct WorkingMark
    {
        bool& working;
        explicit WorkingMark(bool& flag) : working(flag) { working = true; }
        ~WorkingMark() { working = false; }
    } mark(m_bWorking);
    // An earlier run's measurement must not pass for this one's if the download fails.
    m_bMeasured = false;
    bool connected = false;
    int check = kUnusable;
    if (m_bTestMode)
    {
        m_pView->SetItemText(kIdUpperLine, "Download der Testdaten ... Bitte warten.");
        m_pView->SetItemText(kIdLowerLine, "In wenigen Augenblicken erhalten Sie die Auswertung "
                                           "der \xDC"
                                           "bertragungsgeschwindigkeiten.");
    }
    else
    {
        m_pView->SetItemText(kIdUpperLine, "Download der Tarifdaten ... Bitte warten.");
        m_pView->SetItemText(kIdLowerLine, "");
    }
    CSettings* settings = m_pTask ? m_pTask->GetSettings() : nullptr;
    COnlineController* controller = m_pTask ? m_pTask->GetController() : nullptr;
    CTarifModel* model = controller ? controller->GetTarifModel() : nullptr;
    const std::string folder = m_pTask ? m_pTask->GetInstallFolder() : std::string();
    bool installed = false;
    bool swapFailed = false;
    // If one of these is missing nothing is loaded, m_bMeasured stays false, and the run is
    // reported as a failed download.
    if (settings && model && !folder.empty())
    {
        std::string url = settings->GetTarifUrl();
        if (settings->GetTracking())
            url = CServerInfo::AddUrlParameter(url, settings->GetDefaultKey());
        // The side file lies in the same folder as "tarif.dat", so the later step is a plain
        // rename and not a copy.
        const std::string fresh = platform::NativePath(platform::JoinPath(folder, "tarif.sic"));
        const std::string inUse = platform::NativePath(platform::JoinPath(folder, "tarif.dat"));
        // A leftover from an earlier run would otherwise be measured by FileSize below.
        platform::RemoveFile(fresh);
        // Read before the download, since TellDownloadFailed compares it with the state afterwards
        // to recognise a hang-up.
        connected = controller->IsConnected();
        const uint64_t start = platform::TickMs();
        // no larger than the tariff reader takes, in both modes
        const bool downloaded = m_pTask->DownloadSecureFile(url, fresh, kMaxTarifFileBytes);
        const int64_t size = platform::FileSize(fresh);
        // The limit itself is too small: 30000 bytes fail, 30001 pass.
        if (downloaded && connected && size > kMinBytes)
        {
            // Taken before CheckTarifFile, so the time for checking does not lower the measured
            // speed.
            m_dMilliseconds = static_cast<double>(platform::TickMs() - start);
            m_dBytes = static_cast<double>(size);
            m_bMeasured = true;
            check = model->CheckTarifFile(fresh);
        }
        if (check == kUsable || check == kUsableWithoutProvider)
        {
            // one step: "tarif.dat" is the old file or the new one, never none
            installed = platform::RenameFile(fresh, inUse);
            swapFailed = !installed;
        }
        if (!installed)
            platform::RemoveFile(fresh); // what did not pass its check is of no use
        // A test download that yields a usable file renews the tariffs as well, just without the
        // line in the window.
        if (installed && check == kUsable)
        {
            if (!m_bTestMode)
                m_pView->SetItemText(kIdUpperLine,
                                     "Tarifmodell wird neu berechnet ... Bitte warten");
            model->ReloadTarif();
        }
        else if (installed && !m_bTestMode)
        {
            platform::AskUser(kLoadedNextStart, "Hinweis", platform::PromptButtons::Ok,
                              platform::PromptIcon::Warning, this);
        }
    }
    // At most one of these boxes appears, the earliest cause first. An unusable file passes in
    // silence in test mode, because the measurement still stands.
    if (!m_bMeasured)
        TellDownloadFailed(connected);
    else if (swapFailed)
        platform::AskUser(kDownloadError, "Fehler", platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning, this);
    else if (check == kUnusable && !m_bTestMode)
        platform::AskUser(kUpdateError, "Fehler", platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning, this);
    m_bEnded = true;
    // The code tells whether a file was installed, not whether a speed was measured: a test can
    // end with kIdCancel and still have m_bMeasured set.
    m_pView->EndDialog(installed ? COnlineTaskParent::kIdOk : COnlineTaskParent::kIdCancel);
}
