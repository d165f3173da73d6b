/*
 * Asks before a quick test whether to go on, and hands back the answer as the dialog's result and
 * the box's state in m_bDontShowAgain.
 */
#include "ui/core/DlgQuickTest.h"

void CDlgQuickTest::OnInitDialog(platform::DialogView* view)
{
    m_pView = view;
    if (m_pView)
        m_pView->SetCheck(kDontShowAgain, m_bDontShowAgain != 0);
}

bool CDlgQuickTest::OnControl(const platform::ControlEvent& event)
{
    if (event.action != platform::ControlAction::Click || !m_pView)
        return false;
    if (event.id == platform::kIdOk || event.id == platform::kIdCancel)
    {
        // Read before EndDialog and for both buttons.
        m_bDontShowAgain = m_pView->IsChecked(kDontShowAgain);
        m_pView->EndDialog(event.id);
        return true;
    }
    return false;
}
