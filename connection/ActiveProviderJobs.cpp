/*
 * Runs the jobs that follow once a connection is up, started by OnConnected after its busy phase
 * has ended. The jobs go out one after another, and JobPause between them handles waiting messages
 * and ends the run when the line is gone. The price read before the provider test or tariff update
 * is what CheckPriceChange later compares against.
 */
#include "connection/ActiveProvider.h"

#include "connection/ControllerDialogs.h"
#include "connection/ControllerMessages.h"
#include "connection/MailPoll.h"
#include "connection/OnlineTasks.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/MessageLoop.h"
#include "settings/Settings.h"
#include "tariffs/TarifProvider.h"

namespace
{
constexpr uint32_t kStartUpdaterMs = 60000;
constexpr uint32_t kMailPollMs = 1200000;
constexpr uint32_t kToTrayMs = 1000;
// A provider that costs more than this many steps of 0.0001 cent above the
// price before the update is offered a cheaper tariff.
constexpr long long kPriceRiseSteps = 1;
constexpr const char* kFirstPageObject = "flubber";
} // namespace

bool CActiveProvider::JobPause()
{
    PumpMessagesFor100ms();
    return IsConnected();
}

void CActiveProvider::RunOnlineJobs()
{
    m_bServerInfoFetched = false;
    if (!IsConnected() || !JobPause())
        return;
    CTarifProvider* provider = m_session.GetProvider();
    if (provider && provider->GetSkipFirstPage())
        SkipFirstPage();
    const bool tipDue = m_pTasks && m_pTasks->IsTipOfDayDue();
    if (tipDue && m_pTasks->FetchServerInfo(true))
        m_bServerInfoFetched = true;
    // A job connection ends here, before the provider test, the mail check and the timers.
    if (!JobPause() || m_bJobConnection)
        return;

    // Read again because messages handled in the pauses can change it: HangUp sets the session's
    // provider to null.
    provider = m_session.GetProvider();
    const float oldPrice = provider ? provider->GetPrice() : 0.0f;
    const int mode = m_pSettings ? m_pSettings->GetProviderCheck() : 0;
    bool tariffChanged = false;
    // The flag holds for one run and also passes over the tariff update, which sits in the same
    // else chain.
    if (m_bSkipProviderTest)
        m_bSkipProviderTest = false;
    else if (m_pTasks && m_pProvider && (mode == 1 || (mode == 2 && tipDue)))
    {
        if (m_pTasks->RunProviderTest(*m_pProvider))
            tariffChanged = true;
        else
        {
            // Done here because the block further down runs only when tariffChanged is set.
            RefreshRanking(1);
            CheckPriceChange(oldPrice);
        }
    }
    else if (m_pTasks && m_pTasks->IsTarifUpdateDue() && m_pTasks->RunTarifUpdate())
        tariffChanged = true;
    if (!JobPause())
        return;

    if (tariffChanged)
    {
        if (m_pDialogs && m_pSettings)
            m_pDialogs->ShowRichInfo(m_pSettings->GetTarifUpdateTip());
        RefreshRanking(1);
        CheckPriceChange(oldPrice);
    }
    SetMainTimer(IDT_START_UPDATER, kStartUpdaterMs);
    if (!JobPause())
        return;

    if (m_pSettings && m_pSettings->GetPOP3() != "0")
    {
        // the status line tells of a request only once one goes out: a
        // cancelled password prompt sends none
        if (StartMailCheck() && m_pMessageHelper)
            m_pMessageHelper->SendToParent(MYWM_DIAL_STATUS, kDialStatusMailRequest, 0);
        // Set even when no check started, so a cancelled prompt does not end polling; the next try
        // comes after 20 minutes. HangUp kills this timer.
        SetMainTimer(IDT_MAIL_POLL, kMailPollMs);
    }
    if (!m_bAfterDll)
        SetMainTimer(IDT_URL_OF_DAY, 1);
    else if (m_bServerInfoFetched && m_pDialogs && m_pSettings)
        m_pDialogs->ShowRichInfo(m_pSettings->GetDailyTip());
    if (!JobPause())
        return;
    SetMainTimer(IDT_TO_TRAY, kToTrayMs);
}

void CActiveProvider::SkipFirstPage()
{
    if (!m_pTasks)
        return;
    const platform::ServerEndpoint server = CSettings::GetServer(platform::servers::kFirstPage);
    m_pTasks->RequestPage(server.Url() + kFirstPageObject);
}

// Compares whole steps, so float noise below a step does not count as a rise: one step more is let
// pass, two send the offer.
void CActiveProvider::CheckPriceChange(float oldPrice)
{
    const CTarifProvider* provider = m_session.GetProvider();
    if (!provider ||
        COnlineSession::PriceSteps(provider->GetPrice()) - COnlineSession::PriceSteps(oldPrice) <=
            kPriceRiseSteps)
        return;
    if (platform::MessageLoop* loop = platform::GetLoop(); loop && m_pMainDlg)
        loop->Send(m_pMainDlg, MYWM_CHEAPER_TARIFF, kCheaperTariffOffer, 0);
}

bool CActiveProvider::StartMailCheck()
{
    return m_pMail && m_pMail->Start();
}
