/*
 * Loads the hint's check box from m_bDontShowAgain and copies it back only on an OK click, so
 * other ways out leave the flag unchanged.
 */
#include "online/DlgQuickTest.h"

void CDlgQuickTest::OnInitDialog(platform::DialogView& view)
{
    m_pView = &view;
    view.SetCheck(kIdDontShowAgain, m_bDontShowAgain);
    view.SetDefaultButton(platform::kIdOk);
}

bool CDlgQuickTest::OnControl(const platform::ControlEvent& event)
{
    if (event.id == platform::kIdOk && event.action == platform::ControlAction::Click && m_pView)
        m_bDontShowAgain = m_pView->IsChecked(kIdDontShowAgain);
    return false; // the buttons end the dialog
}
