#pragma once
#include "platform/loop/DialogView.h"
#include "platform/loop/SheetFlow.h"

class CPsh_Sheet;

// The options page "Erweitert": buttons that open the provider selection,
// the mailbox poll and the cost protocols, and in expert mode the take-over
// of existing dial-up entries and the settings of the product's own entry.
// It stores nothing itself; the expert mark lasts from one showing to the next.
class CPpg_Erweitert : public platform::SheetPage, public platform::DialogHandler
{
  public:
    enum
    {
        IDD = 5507
    };
    enum ControlId
    {
        kProviderSelect = 1000,
        kMailCheck = 1002,
        kCostLogs = 1147,
        kExpert = 1083,
        kExpertGroup = 1080,
        kTakeOverLabel = 1081,
        kTakeOver = 1004,
        kOwnEntryLabel = 1082,
        kOwnEntry = 1001
    };
    static constexpr const char* kCostLogsTip =
        "Klicken Sie hier um zur Kostenverwaltung zu gelangen";

    explicit CPpg_Erweitert(CPsh_Sheet& sheet) : m_sheet(sheet) {}
    void SetView(platform::DialogView* view) { m_pView = view; }

    void OnInitPage() override;
    bool OnControl(const platform::ControlEvent& event) override;
    void OnExpert();

    int m_bExpert = 0;

  private:
    void ShowExpertRows(bool show);

    CPsh_Sheet& m_sheet;
    platform::DialogView* m_pView = nullptr;
};
