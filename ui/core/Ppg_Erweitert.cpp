/*
 * Runs an options page whose buttons open further dialogs and whose expert mark uncovers extra
 * rows. Showing the page sets the tips, locks the expert part while a connection is up and
 * restores the mark from the last showing. A click goes through OnControl, which fetches settings,
 * tariff model and controller from the sheet and hands them to the dialog runner. Any of these
 * pointers may be null, so a dialog is run only when all it takes by reference is there.
 */
#include "ui/core/Ppg_Erweitert.h"

#include "connection/ActiveProvider.h"
#include "platform/base/StringTable.h"
#include "platform/loop/Prompter.h"
#include "ui/core/DlgProviderSelect.h"
#include "ui/core/OptionsDialogs.h"
#include "ui/core/Psh_Sheet.h"

namespace
{
constexpr unsigned kTextProgramTitle = 138;
constexpr unsigned kTextExpertWarning = 5122;
// OnInitPage enables and ShowExpertRows shows the rows from this one list, so a new expert control
// belongs here to follow both.
constexpr int kExpertRows[] = {CPpg_Erweitert::kExpertGroup, CPpg_Erweitert::kOwnEntryLabel,
                               CPpg_Erweitert::kTakeOverLabel, CPpg_Erweitert::kTakeOver,
                               CPpg_Erweitert::kOwnEntry};
} // namespace

void CPpg_Erweitert::OnInitPage()
{
    if (!m_pView)
        return;
    for (int id : {kProviderSelect, kMailCheck, kCostLogs, kExpert, kExpertGroup, kTakeOverLabel,
                   kTakeOver, kOwnEntryLabel, kOwnEntry})
    {
        // The text id is the control id itself, so renumbering a control also changes which text
        // becomes its tip.
        const std::string tip = platform::ProgramString(static_cast<unsigned>(id));
        if (!tip.empty())
            m_pView->SetToolTip(id, tip);
    }
    m_pView->SetToolTip(kCostLogs, kCostLogsTip);
    CActiveProvider* controller = m_sheet.GetActiveProvider();
    // A missing controller counts as offline and leaves the expert part enabled.
    const bool online = controller && controller->IsConnected();
    m_pView->EnableItem(kExpert, !online);
    for (int id : kExpertRows)
        m_pView->EnableItem(id, !online);
    m_pView->SetCheck(kExpert, m_bExpert != 0);
    ShowExpertRows(m_bExpert != 0);
}

void CPpg_Erweitert::ShowExpertRows(bool show)
{
    for (int id : kExpertRows)
        m_pView->ShowItem(id, show);
}

void CPpg_Erweitert::OnExpert()
{
    m_bExpert = m_pView->IsChecked(kExpert);
    if (!m_bExpert)
    {
        ShowExpertRows(false);
        return;
    }
    // Only Yes uncovers the rows. Any other answer takes the mark back in the member and in the
    // checkbox, as the next OnInitPage shows the rows by the member alone.
    if (platform::AskUser(platform::ProgramString(kTextExpertWarning),
                          platform::ProgramString(kTextProgramTitle),
                          platform::PromptButtons::YesNo,
                          platform::PromptIcon::Question) == platform::PromptAnswer::Yes)
        ShowExpertRows(true);
    else
    {
        m_bExpert = 0;
        m_pView->SetCheck(kExpert, false);
    }
}

bool CPpg_Erweitert::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click || !m_pView)
        return false;
    COptionsDialogs* dialogs = m_sheet.GetDialogs();
    CSettings* settings = m_sheet.GetSettings();
    CTarifModel* model = m_sheet.GetTarifModel();
    CActiveProvider* controller = m_sheet.GetActiveProvider();
    switch (event.id)
    {
    case kExpert:
        OnExpert();
        return true;
    case kProviderSelect:
        if (dialogs && settings && model)
        {
            CDlgProviderSelect dialog(*settings, *model);
            dialogs->RunProviderSelect(dialog);
        }
        return true;
    case kMailCheck:
        if (dialogs && settings)
            dialogs->RunMailCheck(*settings);
        return true;
    case kCostLogs:
        if (dialogs && settings && model)
            dialogs->RunCostLogs(*settings, *model);
        return true;
    case kTakeOver:
        if (dialogs && controller)
            dialogs->RunTakeOverEntries(*controller);
        return true;
    // The controller goes on as a pointer and may be null here, while the take-over needs it by
    // reference and does nothing without it.
    case kOwnEntry:
        if (dialogs && settings && model)
            dialogs->RunOwnEntrySettings(*model, *settings, controller);
        return true;
    default:
        return false;
    }
}
