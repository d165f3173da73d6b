/*
 * Connects the number list editor to the page: it gets the view, the stored numbers and the
 * control events, and its text becomes the protected item.
 */
#include "ui/core/WzdPageOption9.h"

#include "settings/Settings.h"

void CWzdPageOption9::OnInitPage()
{
    m_numbers.SetView(m_pView);
    if (m_pView && m_pSettings)
        m_numbers.Fill(m_pSettings->GetValidRasNumbers());
}

void CWzdPageOption9::OnSetActive()
{
    ShowFinish(false, true);
}

bool CWzdPageOption9::OnControl(const platform::ControlEvent& event)
{
    return m_pView && m_numbers.OnControl(event);
}

void CWzdPageOption9::Store(CSettings& settings) const
{
    settings.StoreProtectedItem(CSettings::kValidRasNumbers, m_numbers.MakeValueText());
}
