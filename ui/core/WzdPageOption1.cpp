#include "ui/core/WzdPageOption1.h"

#include "settings/Settings.h"

void CWzdPageOption1::OnInitPage()
{
    // The startup shortcut is made when the wizard finishes: a wizard
    // cancelled on its first start leaves nothing behind.
    if (m_pView)
        m_pView->SetCheck(m_pSettings && m_pSettings->GetExpertMode() ? kExpert : kStandard, true);
}

void CWzdPageOption1::OnSetActive()
{
    ShowFinish(false, false);
}

int CWzdPageOption1::OnWizardNext()
{
    if (m_pView && m_pSettings)
        m_pSettings->SetExpertMode(m_pView->IsChecked(kExpert) ? 1 : 0);
    return kNeighbour;
}
