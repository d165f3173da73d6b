#pragma once
#include "costs/CostLog.h"
#include "costs/DlgCustomBill.h"
#include "platform/loop/DialogView.h"
#include "platform/loop/SheetFlow.h"

#include <memory>
#include <string>

class CPsh_Sheet;

// The options page "Kosten": the costs of today, yesterday, this week and
// this month from the cost log, their bills, the bill of a period the user
// types, the grouping of bills by provider, and the free minutes of the
// providers that grant them.
class CPpg_Kosten : public platform::SheetPage, public platform::DialogHandler
{
  public:
    enum
    {
        IDD = 5511
    };
    enum ControlId
    {
        kToday = 1009,
        kYesterday = 1010,
        kThisWeek = 1011,
        kThisMonth = 1012,
        kBillToday = 1002,
        kBillYesterday = 1004,
        kBillThisWeek = 1006,
        kBillThisMonth = 1007,
        kCustomBill = 1000,
        kSortByProvider = 1018,
        kFreeMinutesProvider = 1015,
        kFreeMinutes = 1016
    };
    enum Period
    {
        kPeriodToday,
        kPeriodYesterday,
        kPeriodThisWeek,
        kPeriodThisMonth,
        kPeriodCount
    };
    static constexpr const char* kUnreadable =
        "Ihre Rechnungsdaten konnten nicht korrekt gelesen werden!";

    explicit CPpg_Kosten(CPsh_Sheet& sheet);
    ~CPpg_Kosten() override;
    void SetView(platform::DialogView* view) { m_pView = view; }

    void OnInitPage() override;
    void OnSetActive() override;
    bool OnControl(const platform::ControlEvent& event) override;

    // The period's first and last moment, on the local clock now.
    static void GetPeriod(Period period, double& from, double& to);
    // Whole cents as the fields show them: "1.23 EUR".
    static std::string SumText(int64_t cents);

    CDlgCustomBill m_dlgCustomBill;
    int m_bSortByProvider = 0;

  private:
    void RefreshSums();
    void FillFreeMinuteProviders();
    void ShowBill(Period period);
    void OnCustomBill();
    void OnSortByProvider();
    void OnFreeMinutes();

    CPsh_Sheet& m_sheet;
    platform::DialogView* m_pView = nullptr;
    std::unique_ptr<CCostLog> m_pCostLog;
};
