/*
 * Connects the prefix list editor to the page: it gets the view, the stored prefixes and the
 * control events, and its text becomes the protected item.
 */
#include "ui/core/WzdPageOption7.h"

#include "settings/Settings.h"

void CWzdPageOption7::OnInitPage()
{
    m_prefixes.SetView(m_pView);
    if (m_pView && m_pSettings)
        m_prefixes.Fill(m_pSettings->GetDialerPreselection());
}

void CWzdPageOption7::OnSetActive()
{
    ShowFinish(false, true);
}

bool CWzdPageOption7::OnControl(const platform::ControlEvent& event)
{
    return m_pView && m_prefixes.OnControl(event);
}

void CWzdPageOption7::Store(CSettings& settings) const
{
    settings.StoreProtectedItem(CSettings::kDialerPreselection, m_prefixes.MakeValueText());
}
