/*
 * Copies three option values between public members and the page's controls. OnInitPage fills the
 * view from the members, and TakeControls reads them back on leaving, applying or clicking the
 * activation box. Without a view the members keep their values.
 */
#include "ui/core/DlgProvidercheck.h"

#include "ui/core/OptionsOwner.h"
#include "ui/core/Psh_Sheet.h"

#include <algorithm>

void CDlgProvidercheck::OnInitPage()
{
    if (!m_pView)
        return;
    m_pView->DeleteAllRows(kWhen);
    // m_nWhen is the row index, so this order gives 0 for every dial-in and 1 for the first of the
    // day.
    m_pView->AddRow(kWhen, {kEveryDialIn});
    m_pView->AddRow(kWhen, {kFirstOfDay});
    m_pView->SelectRow(kWhen, m_nWhen);
    m_pView->SetCheck(kActivate, m_bActivate != 0);
    m_pView->SetCheck(kQuickTestHint, m_bQuickTestHint != 0);
    m_pView->EnableItem(kShowResults, m_bActivate != 0);
}

void CDlgProvidercheck::TakeControls()
{
    if (!m_pView)
        return;
    m_bActivate = m_pView->IsChecked(kActivate);
    m_bQuickTestHint = m_pView->IsChecked(kQuickTestHint);
    // A negative row, as with no selection, is kept as 0.
    m_nWhen = std::max(0, m_pView->GetSelectedRow(kWhen));
}

bool CDlgProvidercheck::OnKillActive()
{
    TakeControls();
    return true;
}

bool CDlgProvidercheck::OnApply()
{
    TakeControls();
    return true;
}

bool CDlgProvidercheck::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click || !m_pView)
        return false;
    if (event.id == kActivate)
    {
        TakeControls();
        m_pView->EnableItem(kShowResults, m_bActivate != 0);
        return true;
    }
    if (event.id == kShowResults)
    {
        if (COptionsOwner* owner = m_sheet.GetOwner())
            owner->ShowProviderCheckResults();
        return true;
    }
    return false;
}
