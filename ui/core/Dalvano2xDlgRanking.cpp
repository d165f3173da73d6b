// The ranking list of the main window and the offer of a cheaper tariff.
#include "connection/ActiveProvider.h"
#include "online/ProviderCheckData.h"
#include "platform/base/Clock.h"
#include "platform/base/Numbers.h"
#include "platform/base/StringTable.h"
#include "platform/loop/MainWindowMessages.h"
#include "platform/loop/Prompter.h"
#include "tariffs/TarifProvider.h"
#include "tariffs/TarifRanking.h"
#include "ui/core/Dalvano2xDlg.h"
#include "ui/core/DalvanoApp.h"
#include "ui/core/MainDialogView.h"

using namespace main_ids;

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextFreeMinutesUsed = 5124;
constexpr unsigned kTextCheaperOffer = 5548;
constexpr uint32_t kSwitchPauseMs = 3000;
constexpr int kPriceColumn = 1;
} // namespace

std::string CDalvano2xDlg::RankingMarks(const CTarifProvider& provider)
{
    std::string marks = "__";
    if (provider.IsRegistrationRequired())
        marks[1] = provider.IsRegistered() ? 'R' : 'A';
    if (provider.HasFreeMinutes())
        marks[1] = 'F';
    return marks;
}

int CDalvano2xDlg::RankingImage(const CTarifProvider& provider)
{
    return provider.IsRegistrationRequired() && !provider.IsRegistered() ? 0 : 1;
}

bool CDalvano2xDlg::GiveListFocus() const
{
    if (!m_pView)
        return false;
    if (!m_pView->HasTray())
        return m_pView->HasFocusInside();
    return !m_pView->IsTrayIconShown();
}

void CDalvano2xDlg::RefreshRanking(bool useStored, bool evenWhenDisabled)
{
    if (!m_pController || m_pController->IsBusy() || !m_pView)
        return;
    if (!m_pView->IsItemEnabled(kRanking) && !evenWhenDisabled)
        return;
    m_lastRefreshMinute = MinuteOf(platform::Now());
    int offer = 0;
    CTarifRanking* ranking = nullptr;
    if (useStored)
        ranking = &m_tarifModel.GetDatabase().GetRanking();
    else
        ranking = m_tarifModel.RankProviders(offer, m_pController->GetSession().GetProvider());
    if (!ranking)
        return;
    const int row = FillRankingList(*ranking);
    m_pView->SelectRow(row, GiveListFocus());
    OnSelChange();
    if (offer != 0)
        OfferCheaperTariff(offer);
}

int CDalvano2xDlg::FillRankingList(CTarifRanking& ranking)
{
    int sortColumn = kPriceColumn;
    bool ascending = true;
    const bool sorted = m_pView->GetSort(sortColumn, ascending);
    m_pView->DeleteAllRows();

    std::string preselect = m_settings.GetDefaultConnection();
    if ((preselect.size() < 2 ||
         preselect.find("- G\xfcnstigstem Anbieter -") != std::string::npos) &&
        !ranking.GetUsableList().empty())
        preselect = ranking.GetUsableList().front()->GetId();

    CProviderCheckData::List speeds;
    const std::string speedFile = InstallPath(CProviderCheckData::kFileName);
    if (speedFile.empty() || !CProviderCheckData::LoadFile(speedFile, speeds))
        speeds.clear();

    int select = 0;
    const CTarifRanking::ProviderList& all = ranking.GetAllList();
    // one set of cells for every row: a big list has thousands
    std::vector<std::string> cells(4);
    for (size_t position = 0; position < all.size(); ++position)
    {
        CTarifProvider& provider = *all[position];
        const std::string id = provider.GetId();
        std::string& speed = cells[2];
        speed = "0 unbek.";
        for (const CProviderCheckData& result : speeds)
            if (result.m_strProviderId == id)
            {
                speed = result.m_strSpeed + " KB";
                break;
            }
        cells[0] = RankingMarks(provider);
        cells[1] = platform::FormatC("%2.2f Ct", provider.GetPrice());
        cells[3] = provider.GetName();
        if (m_app.IsBtx())
        {
            if (id != kBtxProvider)
                continue;
            select = m_pView->AddRow(cells, 1, id);
            continue;
        }
        const int row = m_pView->AddRow(cells, RankingImage(provider), id);
        if (row != static_cast<int>(position))
            break;
        if (id == preselect)
            select = row;
    }
    const std::string selectedId =
        select < m_pView->GetRowCount() ? m_pView->GetRowProviderId(select) : std::string();
    m_pView->Sort(sorted ? sortColumn : kPriceColumn, sorted ? ascending : true);
    // The row moved with the sort; find it again by its provider.
    for (int row = 0; row < m_pView->GetRowCount(); ++row)
        if (m_pView->GetRowProviderId(row) == selectedId)
            return row;
    return 0;
}

void CDalvano2xDlg::ShowProviderPrices(CTarifProvider* provider)
{
    if (!provider || !m_pView)
        return;
    m_pView->SetItemText(kPrice, platform::FormatC("%2.2f Ct", provider->GetPrice()));
    m_pView->SetItemText(kTakt, platform::FormatC("%2d ", provider->GetTakt()));
    m_pView->SetItemText(kDialInFee, platform::FormatC("%2.2f Ct", provider->GetDialInFee()));
    m_pView->EnableItem(kChangeLogin, provider->IsRegistrationRequired());
}

void CDalvano2xDlg::OnSelChange()
{
    if (!m_pController || m_pController->IsBusy() || !m_pView)
        return;
    const int row = m_pView->GetSelectedRow();
    if (row < 0 || m_tarifModel.GetProviderList().empty())
        return;
    CTarifProvider* provider = m_tarifModel.FindProvider(m_pView->GetRowProviderId(row));
    if (!provider)
        return;
    m_pController->SetProvider(provider);
    ShowProviderPrices(provider);
    if (!IsConnected())
        m_pView->EnableItem(kQuickTest,
                            !provider->IsRegistrationRequired() || provider->IsRegistered());
}

void CDalvano2xDlg::SelectProviderById(const std::string& id, bool focus)
{
    if (!m_pView)
        return;
    int select = 0;
    for (int row = 0; row < m_pView->GetRowCount(); ++row)
        if (m_pView->GetRowProviderId(row) == id)
        {
            select = row;
            break;
        }
    if (m_pView->GetRowCount() > 0)
        m_pView->SelectRow(select, focus);
}

void CDalvano2xDlg::OfferCheaperTariff(int mode)
{
    if (!IsConnected() || m_pController->IsJobConnection())
        return;
    if (mode == 1 || mode == 3)
    {
        OnTimer(IDT_BILLING_UNIT);
        platform::AskUser(platform::ProgramString(kTextFreeMinutesUsed),
                          platform::ProgramString(kTextProgramTitle), platform::PromptButtons::Ok,
                          platform::PromptIcon::Information, this, true);
        if (mode == 1)
            return;
    }
    if (mode != 2 && mode != 3)
        return;
    const CTarifDatabase::ProviderList& usable = m_tarifModel.GetUsableList();
    if (usable.empty())
        return;
    CTarifProvider* cheapest = usable.front();
    const std::string id = cheapest->GetId();
    const std::string text = platform::ProgramString(kTextCheaperOffer) + "\n(" +
                             platform::FormatC("%2.2f", cheapest->GetPrice()) + " Ct/min  " +
                             cheapest->GetName() + ")";
    if (platform::AskUser(text, platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo, platform::PromptIcon::Question, this,
                          true) != platform::PromptAnswer::Yes)
        return;
    OnDisconnect();
    if (platform::MessageLoop* loop = Loop())
        loop->Wait(kSwitchPauseMs);
    // The wait may have reloaded the tariff data: take the provider by id.
    if (CTarifProvider* provider = m_tarifModel.FindProvider(id))
    {
        m_pController->SetProvider(provider);
        SelectProviderById(id, false);
        OnConnect();
    }
}
