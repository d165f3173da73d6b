/*
 * Runs the controller's online jobs by building a short-lived task or CServerInfo for each call
 * and handing it this object as its COnlineController. The getters at the end answer null or false
 * while no controller is set, so a job's test of the settings also covers a missing controller.
 * RequestPage needs no task and works on a web session directly.
 */
#include "online/OnlineJobs.h"

#include "connection/ActiveProvider.h"
#include "online/OnlineTask.h"
#include "online/ServerInfo.h"
#include "online/TarifUpdateTask.h"
#include "platform/base/Log.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpSession.h"

namespace
{
constexpr size_t kPageBlock = 256;
} // namespace

bool COnlineJobs::FetchServerInfo(bool force)
{
    if (!GetSettings())
        return false;
    return CServerInfo(GetSettings()).Fetch(this, force);
}

bool COnlineJobs::IsTipOfDayDue()
{
    return CServerInfo::IsTipOfDayDue();
}

bool COnlineJobs::RunProviderTest(CTarifProvider& provider)
{
    if (!GetSettings())
        return false;
    if (!m_pParent)
    {
        platform::LogLine("Anbieter-Test ausgelassen: kein Fenster f\xC3\xBCr den Download-Dialog");
        return false;
    }
    CTarifUpdateTask task(this);
    return task.RunProviderTest(m_pParent, &provider);
}

bool COnlineJobs::IsTarifUpdateDue()
{
    if (!GetSettings())
        return false;
    CTarifUpdateTask task(this);
    return task.IsDue();
}

bool COnlineJobs::RunTarifUpdate()
{
    if (!GetSettings())
        return false;
    // The task is built before the parent is tested because the log line depends on its answer;
    // without a parent the result is false either way.
    CTarifUpdateTask task(this);
    if (!m_pParent)
    {
        // asking would promise a download that cannot be shown
        if (task.IsNewTarifAvailable())
            platform::LogLine(
                "Tarif-Update ausgelassen: kein Fenster f\xC3\xBCr den Download-Dialog");
        return false;
    }
    return task.Run(m_pParent);
}

void COnlineJobs::RequestPage(const std::string& url)
{
    // This also returns when no controller is set, so the uses of m_pController below, the one in
    // the wait hook included, rest on it.
    if (!IsConnected())
        return;
    std::unique_ptr<platform::HttpSession> session =
        platform::HttpSession::Open(COnlineTask::kAgent, platform::HttpProxy::System);
    if (!session)
        return;
    // the windows go on while the page comes, and a hang-up ends it
    session->SetWaitHook(
        [this]
        {
            m_pController->PumpMessages();
            return IsConnected();
        });
    platform::HttpUrlOptions options;
    options.size = platform::HttpSize::Small; // a page: its whole time is bounded
    std::unique_ptr<platform::HttpRequest> request = session->OpenUrl(url, options);
    if (!request)
        return;
    // the answer only has to be taken; what it says does not matter
    char block[kPageBlock];
    size_t got = 0;
    // A full block means that more may follow, a shorter one ends the page. A body of 600 bytes
    // takes reads of 256, 256 and 88; one of 512 needs a third read that yields 0.
    while (request->Read(block, sizeof block, got) && got == sizeof block)
        m_pController->PumpMessages();
}

bool COnlineJobs::IsConnected()
{
    return m_pController && m_pController->IsConnected();
}

CSettings* COnlineJobs::GetSettings()
{
    return m_pController ? m_pController->GetSettings() : nullptr;
}

CTarifModel* COnlineJobs::GetTarifModel()
{
    return m_pController ? m_pController->GetTarifModel() : nullptr;
}

CAssignmentStore* COnlineJobs::GetAssignmentStore()
{
    return m_pController ? &m_pController->GetAssignmentStore() : nullptr;
}

CTarifProvider* COnlineJobs::GetProvider()
{
    return m_pController ? m_pController->GetSession().GetProvider() : nullptr;
}
