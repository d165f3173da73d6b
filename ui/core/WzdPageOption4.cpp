/*
 * Starts the take-over of existing dial-up entries through the window layer and, on finish, has
 * the sheet write the wizard's answers.
 */
#include "ui/core/WzdPageOption4.h"

#include "settings/Settings.h"
#include "ui/core/WizardWindows.h"
#include "ui/core/WzdSheetOption.h"

void CWzdPageOption4::OnSetActive()
{
    // the hint names the button the mode shows
    const bool expert = m_pSettings && m_pSettings->GetExpertMode();
    // Without settings the page behaves as in the standard mode.
    ShowFinish(!expert, true);
}

bool CWzdPageOption4::OnWizardFinish()
{
    m_sheet.SaveSettings();
    return true;
}

bool CWzdPageOption4::OnControl(const platform::ControlEvent& event)
{
    if (event.id != kTakeover || event.action != platform::ControlAction::Click)
        return false;
    OnTakeover();
    return true;
}

void CWzdPageOption4::OnTakeover()
{
    CWizardWindows* windows = m_sheet.GetWindows();
    CActiveProvider* controller = m_sheet.GetActiveProvider();
    // The take-over needs both the window layer and the controller; if either is missing the click
    // does nothing.
    if (windows && controller)
        windows->RunRasTakeover(*controller);
}
