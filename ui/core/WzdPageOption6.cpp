#include "ui/core/WzdPageOption6.h"

#include "settings/Settings.h"
#include "ui/core/WatchLevelCombos.h"

void CWzdPageOption6::OnInitPage()
{
    // The wizard makes the startup shortcut as it finishes; until then the
    // box shows that it will, as the shortcut is meant to be there.
    m_bAutostart = true;
    m_bProtection = m_pSettings && m_pSettings->GetProviderTyp();
    if (!m_pView)
        return;
    m_pView->SetCheck(kAutostart, m_bAutostart);
    m_pView->SetCheck(kProtection, m_bProtection);
    if (m_pSettings)
        CWatchLevelCombos::Fill(*m_pView, *m_pSettings);
}

void CWzdPageOption6::OnSetActive()
{
    ShowFinish(false, true);
}

bool CWzdPageOption6::OnKillActive()
{
    if (m_pView)
    {
        m_bAutostart = m_pView->IsChecked(kAutostart);
        m_bProtection = m_pView->IsChecked(kProtection);
    }
    return true;
}

void CWzdPageOption6::Store(CSettings& settings) const
{
    settings.SetProviderTyp(m_bProtection);
    if (m_pView)
        CWatchLevelCombos::Store(*m_pView, settings);
}
