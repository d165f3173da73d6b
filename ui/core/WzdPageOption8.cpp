/*
 * Connects the list of allowed phonebook entries to the page's view, the settings and the
 * controller's dial-up session.
 */
#include "ui/core/WzdPageOption8.h"

#include "connection/ActiveProvider.h"
#include "settings/Settings.h"

void CWzdPageOption8::SetActiveProvider(CActiveProvider* controller)
{
    // A null controller also takes the session away from the list, so no pointer to an earlier one
    // stays behind.
    m_entries.SetRas(controller ? &controller->GetSession() : nullptr);
}

void CWzdPageOption8::OnInitPage()
{
    m_entries.SetView(m_pView);
    if (m_pView && m_pSettings)
        m_entries.Fill(m_pSettings->GetValidRasEntries());
}

void CWzdPageOption8::OnSetActive()
{
    ShowFinish(false, true);
}

bool CWzdPageOption8::OnControl(const platform::ControlEvent& event)
{
    return m_pView && m_entries.OnControl(event);
}

void CWzdPageOption8::Store(CSettings& settings) const
{
    settings.StoreProtectedItem(CSettings::kValidRasEntries, m_entries.MakeValueText());
}
