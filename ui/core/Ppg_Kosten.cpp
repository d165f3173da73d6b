/*
 * Shows what was spent in four fixed periods and opens the bills behind those sums. OnInitPage
 * creates the cost log and reads the sort choice; OnSetActive then recomputes the sums and the
 * provider list whenever the page comes to the front. Sums and bills both take their limits from
 * GetPeriod, so a bill covers the same kind of period as the field beside it. The sort choice
 * lives in the checkbox, is copied to a member before a bill is made and is stored in the settings
 * as soon as it is clicked.
 */
#include "ui/core/Ppg_Kosten.h"

#include "connection/ActiveProvider.h"
#include "costs/DlgFreeMinutes.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "settings/Settings.h"
#include "tariffs/DateHelper.h"
#include "tariffs/TarifModel.h"
#include "tariffs/TarifProvider.h"
#include "ui/core/OptionsDialogs.h"
#include "ui/core/Psh_Sheet.h"

#include <cmath>

namespace
{
constexpr unsigned kTextShortTitle = 5104;
// Indexed by Period, so the order must follow that enumeration: kThisWeek stands at index 2
// because kPeriodThisWeek is 2.
constexpr int kSumFields[CPpg_Kosten::kPeriodCount] = {
    CPpg_Kosten::kToday, CPpg_Kosten::kYesterday, CPpg_Kosten::kThisWeek, CPpg_Kosten::kThisMonth};
// The text ids do not match the control ids on this page, hence the table of pairs.
constexpr struct
{
    int id;
    unsigned text;
} kTips[] = {{CPpg_Kosten::kBillToday, 5586}, {CPpg_Kosten::kBillYesterday, 4},
             {CPpg_Kosten::kBillThisWeek, 5}, {CPpg_Kosten::kBillThisMonth, 6},
             {CPpg_Kosten::kCustomBill, 7},   {CPpg_Kosten::kFreeMinutes, 8}};

void ShowUnreadable()
{
    platform::AskUser(CPpg_Kosten::kUnreadable, platform::ProgramString(kTextShortTitle),
                      platform::PromptButtons::Ok, platform::PromptIcon::Stop);
}
} // namespace

CPpg_Kosten::CPpg_Kosten(CPsh_Sheet& sheet) : m_sheet(sheet) {}
CPpg_Kosten::~CPpg_Kosten() = default;

// The end is now unless a case sets its own. Yesterday is the one period already over, so it
// replaces both limits. The default branch serves kPeriodThisMonth and would also take an unknown
// value.
void CPpg_Kosten::GetPeriod(Period period, double& from, double& to)
{
    const CDateHelper dates;
    to = GetCurrentDateTime();
    switch (period)
    {
    case kPeriodToday:
        from = dates.TodayAt(0, 0, 0);
        break;
    case kPeriodYesterday:
        from = dates.YesterdayStart();
        to = dates.YesterdayEnd();
        break;
    case kPeriodThisWeek:
        from = dates.StartOfWeek(1);
        break;
    default:
        from = dates.FirstOfMonth();
        break;
    }
}

std::string CPpg_Kosten::SumText(int64_t cents)
{
    return CCostLog::EuroText(cents) + " EUR";
}

void CPpg_Kosten::OnInitPage()
{
    // The log and the custom bill dialog get the settings before the view is tested, so they are
    // ready even when there is no view to fill.
    CSettings* settings = m_sheet.GetSettings();
    m_pCostLog = std::make_unique<CCostLog>();
    m_pCostLog->SetSettings(settings);
    m_dlgCustomBill.SetSettings(settings);
    if (!m_pView)
        return;
    for (const auto& tip : kTips)
        m_pView->SetToolTip(tip.id, platform::ProgramString(tip.text));
    m_bSortByProvider = settings && settings->GetRechnungsTyp() == "1";
    m_pView->SetCheck(kSortByProvider, m_bSortByProvider != 0);
}

void CPpg_Kosten::OnSetActive()
{
    if (!m_pView)
        return;
    RefreshSums();
    FillFreeMinuteProviders();
}

// Needs a view, which OnSetActive has tested. A missing log is treated like one that cannot be
// read.
void CPpg_Kosten::RefreshSums()
{
    m_pView->SetWaitCursor(true);
    for (int period = 0; period < kPeriodCount; ++period)
    {
        double from = 0.0, to = 0.0;
        GetPeriod(static_cast<Period>(period), from, to);
        double cents = m_pCostLog ? m_pCostLog->SumCosts(from, to) : -1.0;
        // SumCosts reports failure as exactly -1.0, which a double holds without rounding, so the
        // plain comparison works. The field then shows a sum of zero.
        if (cents == -1.0)
        {
            // The loop meets an unreadable log once per period; speaking up only for the first
            // gives one message instead of four.
            if (period == kPeriodToday)
                ShowUnreadable();
            cents = 0.0;
        }
        // The sum may hold fractions of a cent. They are rounded to the nearest whole cent, halves
        // away from zero: 122.5 becomes 123.
        m_pView->SetItemText(kSumFields[period], SumText(std::llround(cents)));
    }
    m_pView->SetWaitCursor(false);
}

// Lists a provider with free minutes if the user is registered there or no registration is needed.
// The list is rebuilt at every activation, which puts the selection back on the first row. With no
// row nothing is selected and the button is disabled.
void CPpg_Kosten::FillFreeMinuteProviders()
{
    m_pView->DeleteAllRows(kFreeMinutesProvider);
    if (CTarifModel* model = m_sheet.GetTarifModel())
        for (CTarifProvider* provider : model->GetProviderList())
            if (provider->HasFreeMinutes() &&
                (provider->IsRegistered() || !provider->IsRegistrationRequired()))
            {
                const int row = m_pView->AddRow(kFreeMinutesProvider, {provider->GetName()});
                // The row key carries the provider id, which OnFreeMinutes reads back; the name is
                // for display only.
                m_pView->SetRowKey(kFreeMinutesProvider, row, provider->GetId());
            }
    const bool any = m_pView->GetRowCount(kFreeMinutesProvider) > 0;
    m_pView->SelectRow(kFreeMinutesProvider, any ? 0 : -1);
    m_pView->EnableItem(kFreeMinutes, any);
}

bool CPpg_Kosten::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click || !m_pView)
        return false;
    switch (event.id)
    {
    case kBillToday:
        ShowBill(kPeriodToday);
        return true;
    case kBillYesterday:
        ShowBill(kPeriodYesterday);
        return true;
    case kBillThisWeek:
        ShowBill(kPeriodThisWeek);
        return true;
    case kBillThisMonth:
        ShowBill(kPeriodThisMonth);
        return true;
    case kCustomBill:
        OnCustomBill();
        return true;
    case kSortByProvider:
        OnSortByProvider();
        return true;
    case kFreeMinutes:
        OnFreeMinutes();
        return true;
    default:
        return false;
    }
}

void CPpg_Kosten::ShowBill(Period period)
{
    // The checkbox is read again here, and the log must have the choice before ShowBill makes the
    // bill.
    m_bSortByProvider = m_pView->IsChecked(kSortByProvider);
    if (!m_pCostLog)
        return;
    m_pCostLog->SetSortByProvider(m_bSortByProvider != 0);
    double from = 0.0, to = 0.0;
    GetPeriod(period, from, to);
    if (!m_pCostLog->ShowBill(from, to))
        ShowUnreadable();
}

void CPpg_Kosten::OnCustomBill()
{
    m_bSortByProvider = m_pView->IsChecked(kSortByProvider);
    // The dialog is a member and got its settings in OnInitPage, so only the sort choice has to be
    // brought up to date before it runs.
    m_dlgCustomBill.SetSortByProvider(m_bSortByProvider != 0);
    if (COptionsDialogs* dialogs = m_sheet.GetDialogs())
        dialogs->RunCustomBill(m_dlgCustomBill);
}

void CPpg_Kosten::OnSortByProvider()
{
    m_bSortByProvider = m_pView->IsChecked(kSortByProvider);
    // Stored at once, without waiting for the sheet's OK. OnInitPage compares with the same "1".
    if (CSettings* settings = m_sheet.GetSettings())
        settings->SetRechnungsTyp(m_bSortByProvider ? "1" : "0");
}

void CPpg_Kosten::OnFreeMinutes()
{
    const int row = m_pView->GetSelectedRow(kFreeMinutesProvider);
    COptionsDialogs* dialogs = m_sheet.GetDialogs();
    if (row < 0 || !dialogs)
        return;
    CDlgFreeMinutes dialog;
    dialog.SetProviderId(m_pView->GetRowKey(kFreeMinutesProvider, row));
    dialog.SetActivationDate(std::string());
    dialog.SetConnection(m_sheet.GetTarifModel(), m_sheet.GetActiveProvider() != nullptr);
    dialogs->RunFreeMinutes(dialog);
}
