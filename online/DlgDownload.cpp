#include "online/DlgDownload.h"

#include "connection/OnlineController.h"
#include "online/OnlineTaskParent.h"
#include "online/ServerInfo.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Clock.h"
#include "platform/base/Files.h"
#include "platform/loop/MessageLoop.h"
#include "platform/loop/Prompter.h"
#include "settings/Settings.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifScramble.h"

namespace
{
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
constexpr int kUsableWithoutProvider = 1;
constexpr int kUnusable = 2;
} // namespace

void CDlgDownload::OnInitDialog(CDlgDownloadView* view)
{
    m_pView = view;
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
    if (platform::MessageLoop* loop = platform::GetLoop())
        loop->KillTimer(this, kStartTimer);
    Work();
}

void CDlgDownload::Work()
{
    m_bMeasured = false;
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
    if (settings && model && !folder.empty())
    {
        std::string url = settings->GetTarifUrl();
        if (settings->GetTracking())
            url = CServerInfo::AddUrlParameter(url, settings->GetDefaultKey());
        const std::string fresh = platform::NativePath(platform::JoinPath(folder, "tarif.sic"));
        const std::string inUse = platform::NativePath(platform::JoinPath(folder, "tarif.dat"));
        platform::RemoveFile(fresh);
        const bool connected = controller->IsConnected();
        const uint64_t start = platform::TickMs();
        // no larger than the tariff reader takes, in both modes
        const bool downloaded = m_pTask->DownloadSecureFile(url, fresh, kMaxTarifFileBytes);
        const int64_t size = platform::FileSize(fresh);
        if (downloaded && connected && size > kMinBytes)
        {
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
    if (!m_bMeasured || swapFailed)
        platform::AskUser(kDownloadError, "Fehler", platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning, this);
    else if (check == kUnusable && !m_bTestMode)
        platform::AskUser(kUpdateError, "Fehler", platform::PromptButtons::Ok,
                          platform::PromptIcon::Warning, this);
    m_pView->EndDialog(installed ? COnlineTaskParent::kIdOk : COnlineTaskParent::kIdCancel);
}
