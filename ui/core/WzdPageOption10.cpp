/*
 * Connects a wizard page to the autostart list, which does the filling and the control handling,
 * and has the sheet save the settings on finish.
 */
#include "ui/core/WzdPageOption10.h"

#include "ui/core/WzdSheetOption.h"

void CWzdPageOption10::OnInitPage()
{
    m_autostart.SetView(m_pView);
    if (!m_pView || !m_pSettings)
        return;
    // Static, so the empty list outlives this call.
    static const CAutostartList kNone;
    m_autostart.Fill(m_pItems ? *m_pItems : kNone, *m_pSettings);
    // the list's own page: its two buttons always show
    m_autostart.ShowDeleteButtons(true);
}

void CWzdPageOption10::OnSetActive()
{
    ShowFinish(true, true);
}

bool CWzdPageOption10::OnWizardFinish()
{
    m_sheet.SaveSettings();
    return true;
}

bool CWzdPageOption10::OnControl(const platform::ControlEvent& event)
{
    return m_pView && m_autostart.OnControl(event);
}
