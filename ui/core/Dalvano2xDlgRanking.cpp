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

#include <charconv>

using namespace main_ids;

namespace
{
// Ranks the tariffs, fills the list with them and keeps the controller's provider in step with the
// selected row. A refresh builds the rows, sorts them, finds the wanted provider again and passes
// the selection on through OnSelChange, which shows the prices. Providers are carried across these
// steps by id, since rows move with a sort and records may be reloaded. When a new ranking reports
// an offer, the last step may prompt the user, hang up, wait and connect again with the cheaper
// provider.
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextFreeMinutesUsed = 5124;
constexpr unsigned kTextCheaperOffer = 5548;
constexpr uint32_t kSwitchPauseMs = 3000;
// Must match the place of the price among the texts given to rows.Add: marks 0, price 1, speed 2,
// name 3.
constexpr int kPriceColumn = 1;
} // namespace

// Only the second of the two marks changes. Free minutes are tested last and win over the
// registration: a registered provider with free minutes gives "_F", not "_R".
std::string CDalvano2xDlg::RankingMarks(const CTarifProvider& provider)
{
    std::string marks = "__";
    if (provider.IsRegistrationRequired())
        marks[1] = provider.IsRegistered() ? 'R' : 'A';
    if (provider.HasFreeMinutes())
        marks[1] = 'F';
    return marks;
}

std::string CDalvano2xDlg::CentsText(float cents)
{
    // as "%2.2f Ct" writes it (to_chars rounds as printf does), at a tenth
    // of its cost: a big ranking has thousands of rows
    char digits[64];
    const auto [end, error] = std::to_chars(
        digits, digits + sizeof digits, static_cast<double>(cents), std::chars_format::fixed, 2);
    if (error != std::errc())
        return platform::FormatC("%2.2f Ct", cents);
    return std::string(digits, end) + " Ct";
}

int CDalvano2xDlg::RankingImage(const CTarifProvider& provider)
{
    return provider.IsRegistrationRequired() && !provider.IsRegistered() ? 0 : 1;
}

// With a tray the list may take the focus as long as the icon is not shown. Without one it may do
// so only if the focus is already inside the window, so a timed refresh does not pull it away from
// another program.
bool CDalvano2xDlg::GiveListFocus() const
{
    if (!m_pView)
        return false;
    if (!m_pView->HasTray())
        return m_pView->HasFocusInside();
    return !m_pView->IsTrayIconShown();
}

// A stored ranking is shown as it stands and leaves the offer at 0; only a new ranking can raise
// one. A busy controller turns the call away before the minute is noted, so the timers that
// compare this minute ask again.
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
    // Comes last because it may prompt, hang up and connect again; the list and the selection must
    // be settled by then.
    if (offer != 0)
        OfferCheaperTariff(offer);
}

int CDalvano2xDlg::FillRankingList(CTarifRanking& ranking)
{
    int sortColumn = kPriceColumn;
    bool ascending = true;
    const bool sorted = m_pView->GetSort(sortColumn, ascending);

    std::string preselect = m_settings.GetDefaultConnection();
    // A stored id shorter than two characters, or the entry that stands for the cheapest provider,
    // is replaced by the first usable one. With no usable provider it stays, and if no row matches
    // it the first row is selected.
    if ((preselect.size() < 2 ||
         preselect.find("- G\xfcnstigstem Anbieter -") != std::string::npos) &&
        !ranking.GetUsableList().empty())
        preselect = ranking.GetUsableList().front()->GetId();

    CProviderCheckData::List speeds;
    const std::string speedFile = InstallPath(CProviderCheckData::kFileName);
    // After a failed load no result is used, so all rows show the speed as unknown instead of some
    // of them.
    if (speedFile.empty() || !CProviderCheckData::LoadFile(speedFile, speeds))
        speeds.clear();

    int select = 0;
    const CTarifRanking::ProviderList& all = ranking.GetAllList();
    CMainDialogView::RankingRows rows;
    rows.ids.reserve(all.size());
    rows.images.reserve(all.size());
    rows.ends.reserve(all.size() * 4);
    // a row's texts take some 30 bytes: one buffer grown seldom
    rows.texts.reserve(all.size() * 32);
    std::string speed;
    for (size_t at = 0; at < all.size(); ++at)
    {
        // in the ranking's order the records lie all over the memory: each
        // is asked for ahead, then its texts
        if (at + 16 < all.size())
            all[at + 16]->PrefetchRecord();
        // Half as far ahead as the record, so that the record has had time to arrive: row 20 has
        // its record asked for at row 4 and its texts at row 12.
        if (at + 8 < all.size())
            all[at + 8]->PrefetchTexts();
        const CTarifProvider& provider = *all[at];
        const std::string id = provider.GetId();
        if (m_app.IsBtx() && id != kBtxProvider)
            continue;
        speed = "0 unbek.";
        for (const CProviderCheckData& result : speeds)
            if (result.m_strProviderId == id)
            {
                speed = result.m_strSpeed + " KB";
                break;
            }
        // Count() before Add is the index this row will get. The loop index would be too high once
        // providers have been skipped.
        if (m_app.IsBtx() || id == preselect)
            select = static_cast<int>(rows.Count());
        rows.Add(
            {RankingMarks(provider), CentsText(provider.GetPrice()), speed, provider.GetName()},
            m_app.IsBtx() ? 1 : RankingImage(provider), id);
    }
    m_pView->SetRankingRows(std::move(rows));
    // Read from the view before the sort, while the index still fits. An empty list gives an empty
    // id, and the method returns 0.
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
    m_pView->SetItemText(kPrice, CentsText(provider->GetPrice()));
    m_pView->SetItemText(kTakt, platform::FormatC("%2d ", provider->GetTakt()));
    m_pView->SetItemText(kDialInFee, CentsText(provider->GetDialInFee()));
    m_pView->EnableItem(kChangeLogin, provider->IsRegistrationRequired());
}

void CDalvano2xDlg::OnSelChange()
{
    if (!m_pController || m_pController->IsBusy() || !m_pView)
        return;
    const int row = m_pView->GetSelectedRow();
    if (row < 0 || m_tarifModel.GetProviderList().empty())
        return;
    // The row holds only an id; the model may no longer know it, and then the controller keeps its
    // provider.
    CTarifProvider* provider = m_tarifModel.FindProvider(m_pView->GetRowProviderId(row));
    if (!provider)
        return;
    m_pController->SetProvider(provider);
    ShowProviderPrices(provider);
    if (!IsConnected())
        m_pView->EnableItem(kQuickTest,
                            !provider->IsRegistrationRequired() || provider->IsRegistered());
}

// Falls back to the first row when the id is not in the list. It does not tell the controller:
// callers set the provider themselves or call OnSelChange afterwards.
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

// Mode 1 only reports the used free minutes, 2 only makes the offer, and 3 does both in turn.
// Other modes do nothing.
void CDalvano2xDlg::OfferCheaperTariff(int mode)
{
    if (!IsConnected() || m_pController->IsJobConnection())
        return;
    if (mode == 1 || mode == 3)
    {
        // Runs the billing step at once instead of waiting for its timer, so it is done before the
        // message appears.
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
    // Kept as a copy, because the record behind the pointer may be gone after the prompt and the
    // wait.
    const std::string id = cheapest->GetId();
    const std::string text = platform::ProgramString(kTextCheaperOffer) + "\n(" +
                             platform::FormatC("%2.2f", cheapest->GetPrice()) + " Ct/min  " +
                             cheapest->GetName() + ")";
    if (platform::AskUser(text, platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo, platform::PromptIcon::Question, this,
                          true) != platform::PromptAnswer::Yes)
        return;
    // The old line goes down first and gets a pause before the next dial. If the id is no longer
    // known afterwards, nothing is dialled.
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
