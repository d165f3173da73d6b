/*
 * Turns a check box and a two-row list into the number 0, 1 or 2, read when the page is left.
 */
#include "ui/core/WzdPageOption5.h"

#include <algorithm>

void CWzdPageOption5::OnInitPage()
{
    m_nProviderCheck = 0;
    if (!m_pView)
        return;
    // the stored mode is not shown: the wizard asks afresh
    m_pView->SetCheck(kActive, false);
    m_pView->DeleteAllRows(kInterval);
    m_pView->AddRow(kInterval, {kEveryDialIn});
    m_pView->AddRow(kInterval, {kFirstOfDay});
    m_pView->SelectRow(kInterval, 0);
}

void CWzdPageOption5::OnSetActive()
{
    ShowFinish(m_bUpdateMode, true);
}

bool CWzdPageOption5::OnKillActive()
{
    if (!m_pView)
        return true;
    // The value is the row plus one: row 1 gives 2, and no selection (-1) counts as row 0 and
    // gives 1.
    if (!m_pView->IsChecked(kActive))
        m_nProviderCheck = 0;
    else
        m_nProviderCheck = std::max(m_pView->GetSelectedRow(kInterval), 0) + 1;
    return true;
}
